#pragma once
// VoiceRecordUtil: push-to-talk voice clips for the sub-games. The phone
// records a Speex clip into "phrase/" under the writable path while every
// client sound is muted; a clip between 0.5 and 30 s that was stopped (not
// cancelled) goes up to the store's voice folder, and the caller hears
// (result, clip id, file name, seconds). Recording stops itself at 29 s.
//
// Clip names are the only outside input that becomes a path or a remote
// key (other players' clips arrive by name): only [A-Za-z0-9_-]{1,64} +
// ".spx" is used, anything else is refused with a log line. Clip ids are
// 32 random hex digits, so nothing about the device is published.
//
// Muted sounds always come back: at the host's finish report, at once when
// the start fails, or 2 s after a stop or cancel that brings no report.
// A desktop records nothing: starting toasts and answers 0 alone.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Scheduler.h"
#include "native/NativeBridge.h"

namespace engine {
class Director;
class Widget;
enum class TouchEventType;
}  // namespace engine

namespace hall {

class AliYunUtil;

class VoiceRecordUtil {
 public:
  static constexpr std::string_view kModule = "app.hall.base.voice.VoiceRecordUtil";
  static constexpr std::string_view kFolder = "phrase/";
  static constexpr std::string_view kExtension = ".spx";
  static constexpr double MIN_RECORD_TIME = 0.5;
  static constexpr double MAX_RECORD_TIME = 30.0;
  static constexpr double kAutoStop = MAX_RECORD_TIME - 1;
  static constexpr double kUnmuteWithoutReport = 2.0;
  static constexpr std::int64_t kNoPermissionTip = 234;
  static constexpr std::string_view kDesktopToast = "对不起，请用真机录音！";

  // What a recording's callback hears; a refused start carries the result alone.
  struct Result {
    int result = 0;  // the upload's result: 1 stored, 0 not
    std::optional<std::string> clipId, fileName;
    std::optional<double> seconds;
  };
  using RecordCallback = std::function<void(const Result&)>;
  using TouchCallback = std::function<void(engine::Widget& button, engine::TouchEventType type)>;

  struct Deps {
    native::NativeBridge& bridge;
    engine::Director& director;  // the scheduler, the clock and the running scene
    AliYunUtil& store;
    std::string writablePath;
    std::function<void(bool mute)> muteAll;  // the sound manager's museAll / resumeAll
    std::function<bool()> recordPermission;
    std::function<void(std::int64_t tipId)> showTip;
    std::function<void(std::string_view text)> toast;
    // 32 hex digits; unset: from the system's cryptographic source.
    std::function<std::string()> newClipId;
  };

  // A clip file name this client reads, writes or asks the store for.
  static bool acceptableName(std::string_view fileName);
  static std::string randomClipId();

  explicit VoiceRecordUtil(Deps deps);
  ~VoiceRecordUtil();
  VoiceRecordUtil(const VoiceRecordUtil&) = delete;
  VoiceRecordUtil& operator=(const VoiceRecordUtil&) = delete;

  void setCallback(RecordCallback callback) { recordCallback_ = std::move(callback); }
  // The clip file name, or nothing when no recording started.
  std::optional<std::string> startRecord(RecordCallback callback = {});
  void stopRecord();
  void cancelRecord();
  // Plays "phrase/" + fileName; done runs when playback ends (at once for a
  // refused name or a failed start, on the next frame on a desktop).
  void playRecord(const std::string& fileName, std::function<void()> done = {});
  void stopPlayRecord();
  void addVoiceRecordTouchCallback(engine::Widget& button, TouchCallback callback);

  const std::string& talkPath() const { return talkPath_; }
  const std::string& serverTalkPath() const { return serverTalkPath_; }
  double voiceTime() const { return voiceTime_; }
  bool recordOK() const { return recordOK_; }
  bool muted() const { return muted_; }
  bool autoStopPending() const { return static_cast<bool>(scheduler2stop_); }

 private:
  bool android() const;
  bool ios() const;
  void mute();
  void unmute();
  void endRecording(bool keep);
  void onFinished(std::uint64_t recording, const std::string& clipId, const std::string& fileName,
                  const RecordCallback& callback);
  void defaultCallback(const Result& result);

  Deps deps_;
  std::string talkPath_, serverTalkPath_;
  RecordCallback recordCallback_;
  TouchCallback myTouchCallback_;
  double voiceTime_ = 0;
  double beginTime_ = 0;
  bool recordOK_ = false;
  bool muted_ = false;
  std::uint64_t recording_ = 0;  // the latest recording's number
  engine::TimerHandle scheduler2stop_;
  engine::TimerHandle unmuteLater_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace hall
