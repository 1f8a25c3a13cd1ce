/*
 * Takes a push-to-talk clip from the start of recording through the host's recorder to the upload,
 * and plays clips back. startRecord mutes the client, gives the host a callback and sets the
 * auto-stop timer; stopRecord and cancelRecord only note in recordOK_ whether the clip is wanted
 * and ask the host to stop. The decision falls later, in onFinished, when the host reports the
 * file complete. recording_ numbers the recordings so that only the latest one's report counts,
 * and the host's report and the button listener check alive_ before they touch the object.
 */
#include "app/hall/base/voice/VoiceRecordUtil.h"

#include <openssl/rand.h>

#include <filesystem>

#include "app/hall/base/third/AliYunUtil.h"
#include "app/hall/base/util/HostAnswer.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/ui/Widget.h"
#include "native/HostApi.h"

namespace hall {

namespace host = native::host;
using engine::Value;

// Slashes, dots and zero bytes are all outside the allowed set, so a name can't leave the clip
// folder. ".spx" fails on its empty stem and "a..spx" on the dot left in the stem "a.".
bool VoiceRecordUtil::acceptableName(std::string_view fileName) {
  if (!fileName.ends_with(kExtension)) return false;
  // The subtraction can't wrap, because the extension was found just above: "a.spx" has 5
  // characters and leaves a stem of 1.
  std::string_view stem = fileName.substr(0, fileName.size() - kExtension.size());
  if (stem.empty() || stem.size() > 64) return false;
  for (char c : stem) {
    // Plain ASCII ranges keep the result independent of the locale.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Sixteen random bytes become 32 digits, high half first: 0x3f gives "3" and then "f". If the
// random source fails the result is empty, the file name becomes ".spx", and startRecord refuses
// it.
std::string VoiceRecordUtil::randomClipId() {
  unsigned char raw[16];
  if (RAND_bytes(raw, sizeof raw) != 1) return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

VoiceRecordUtil::VoiceRecordUtil(Deps deps) : deps_(std::move(deps)) {
  std::string root = deps_.writablePath;
  // The slash is added only when missing, since names are later joined by plain appending. An
  // empty path stays empty and gives the relative folder "phrase/".
  if (!root.empty() && root.back() != '/') root.push_back('/');
  talkPath_ = root + std::string(kFolder);
  serverTalkPath_ = deps_.store.voicePath();
  // The error_code form reports a failure without throwing, so a folder that can't be made costs a
  // log line and construction goes on.
  std::error_code ec;
  std::filesystem::create_directories(talkPath_, ec);
  if (ec) engine::log::warn("VoiceRecordUtil: clip folder not created", talkPath_, ec.message());
  recordCallback_ = [this](const Result& r) { defaultCallback(r); };
}

// The timers hold this object's address and must go before it does. Unmuting gives the sounds back
// when a recording is still open.
VoiceRecordUtil::~VoiceRecordUtil() {
  deps_.director.scheduler().unscheduleAllFor(this);
  unmute();
}

bool VoiceRecordUtil::android() const { return deps_.bridge.targetPlatform() == native::TargetPlatform::Android; }
bool VoiceRecordUtil::ios() const { return native::isIos(deps_.bridge.targetPlatform()); }

// A delayed unmute left from an earlier stop is removed first, even when already muted; otherwise
// it would bring the sounds back in the middle of the new recording. muted_ keeps muteAll from
// being told twice.
void VoiceRecordUtil::mute() {
  deps_.director.scheduler().unschedule(unmuteLater_);
  unmuteLater_ = {};
  if (muted_) return;
  muted_ = true;
  if (deps_.muteAll) deps_.muteAll(true);
}

// Reached from the host's report, the delayed timer, a failed start and the destructor. Whichever
// comes first restores the sounds, and the others find muted_ false and do nothing.
void VoiceRecordUtil::unmute() {
  deps_.director.scheduler().unschedule(unmuteLater_);
  unmuteLater_ = {};
  if (!muted_) return;
  muted_ = false;
  if (deps_.muteAll) deps_.muteAll(false);
}

// The checks run from permission to platform to clip name, and all of them come before mute(), so
// these refusals have no sound to restore. Without a callback of its own a call uses the one from
// setCallback or the constructor.
std::optional<std::string> VoiceRecordUtil::startRecord(RecordCallback callback) {
  if (!callback) callback = recordCallback_;
  auto refuse = [&callback] {
    if (callback) callback(Result{});
    return std::nullopt;
  };
  // An unset permission check counts as granted.
  if (deps_.recordPermission && !deps_.recordPermission()) {
    if (deps_.showTip) deps_.showTip(kNoPermissionTip);
    return refuse();
  }
  if (!android() && !ios()) {
    if (deps_.toast) deps_.toast(kDesktopToast);
    return refuse();
  }
  const std::string clipId = deps_.newClipId ? deps_.newClipId() : randomClipId();
  const std::string fileName = clipId + std::string(kExtension);
  // Catches both an empty id from a failed random source and an unsuitable one from newClipId,
  // before either can reach a path.
  if (!acceptableName(fileName)) {
    engine::log::error("VoiceRecordUtil: no clip id could be made; nothing recorded");
    return refuse();
  }
  mute();
  beginTime_ = deps_.director.clock().now();
  // Stays false until stopRecord, so a report that comes without any stop sends nothing.
  recordOK_ = false;
  // From here on a report that carries an earlier number is ignored by onFinished.
  const std::uint64_t recording = ++recording_;
  std::weak_ptr<int> alive = alive_;
  // The id, the name and the callback are captured by value, because the report comes after this
  // call has returned.
  int report = deps_.bridge.addCallback([this, alive, recording, clipId, fileName, callback](const Value&) {
    if (!alive.expired()) onFinished(recording, clipId, fileName, callback);
  });
  // Android takes the folder and the file name as separate values in a fixed order; iOS takes one
  // record with the two joined into a path.
  native::BridgeResult r =
      android()
          ? deps_.bridge.callAndroidStatic(host::android::VoiceHelper, host::method::startRecordingWriteFile,
                                           {Value(clipId), Value(talkPath_), Value(fileName), Value(report)},
                                           host::sig::TextTextTextCallback)
          : deps_.bridge.callIosStatic(
                host::ios::VoiceManager, host::method::startRecording,
                Value::record({{"spxFile", talkPath_ + fileName}, {"uuid", clipId}, {"callBackFutionId", report}}));
  if (!r.ok) {
    // With the start failed no report is expected, so the callback is taken back and the sounds
    // return at once.
    deps_.bridge.dropCallback(report);
    engine::log::error("VoiceRecordUtil: recording not started by the host,",
                       native::bridgeErrorName(r.error));
    unmute();
    return refuse();
  }
  // A timer left from an earlier start would cut this recording short: started at 0 s and again at
  // 10 s, the old one would stop the second clip after 19 s.
  deps_.director.scheduler().unschedule(scheduler2stop_);
  scheduler2stop_ = deps_.director.scheduler().add(engine::Scheduler::Request{.fn =
                                                                                  [this](float) {
                                                                                    scheduler2stop_ = {};
                                                                                    stopRecord();
                                                                                  },
                                                                              .interval = 0,
                                                                              .delay = kAutoStop,
                                                                              .count = 1,
                                                                              .target = this});
  // The name is returned while the clip is still being recorded; a cancel or a bad length can
  // still mean that it is never uploaded.
  return fileName;
}

void VoiceRecordUtil::stopRecord() { endRecording(true); }
void VoiceRecordUtil::cancelRecord() { endRecording(false); }

// keep is stored before the host is called, so a report that comes during the call already finds
// the right value.
void VoiceRecordUtil::endRecording(bool keep) {
  recordOK_ = keep;
  engine::Scheduler& scheduler = deps_.director.scheduler();
  scheduler.unschedule(scheduler2stop_);
  scheduler2stop_ = {};
  if (!android() && !ios()) return;
  native::BridgeResult r = android() ? deps_.bridge.callAndroidStatic(host::android::VoiceHelper,
                                                                      host::method::stopRecording, {}, host::sig::None)
                                     : deps_.bridge.callIosStatic(host::ios::VoiceManager, host::method::stopRecording);
  // A failed stop is only logged, since the delayed unmute below still brings the sounds back.
  if (!r.ok) engine::log::warn("VoiceRecordUtil: stop not taken by the host,", native::bridgeErrorName(r.error));
  // A host that never reports must not leave the client silent.
  if (muted_ && !unmuteLater_) {
    // Set once only: a second stop within the 2 s does not push the moment further away.
    unmuteLater_ = scheduler.add(engine::Scheduler::Request{.fn =
                                                                [this](float) {
                                                                  unmuteLater_ = {};
                                                                  unmute();
                                                                },
                                                            .interval = 0,
                                                            .delay = kUnmuteWithoutReport,
                                                            .count = 1,
                                                            .target = this});
  }
}

void VoiceRecordUtil::onFinished(std::uint64_t recording, const std::string& clipId, const std::string& fileName,
                                 const RecordCallback& callback) {
  // A late report of an earlier recording must not unmute the current one.
  if (recording != recording_) return;
  unmute();
  // The length runs from the start to the host's report, not to the stop. Stopped at 29 s and
  // reported at 29.8 s, a clip counts as 29.8 s long and passes; reported after 30 s it is
  // dropped.
  voiceTime_ = deps_.director.clock().now() - beginTime_;
  const bool acceptable = voiceTime_ >= MIN_RECORD_TIME && voiceTime_ <= MAX_RECORD_TIME;
  // A cancelled clip or one of the wrong length ends here with a log line, and the caller's
  // callback is not run.
  if (!acceptable || !recordOK_) {
    engine::log::print("VoiceRecordUtil: clip not sent,", acceptable ? "cancelled" : "length out of range", voiceTime_);
    return;
  }
  // Copied, because a new recording may change voiceTime_ before the upload ends.
  const double seconds = voiceTime_;
  std::weak_ptr<int> alive = alive_;
  deps_.store.uploadFileEx(serverTalkPath_ + fileName, talkPath_ + fileName,
                           [this, alive, callback, clipId, fileName, seconds](int result) {
                             if (callback) callback(Result{result, clipId, fileName, seconds});
                             // A failed upload makes the store ask for new keys; the clip itself
                             // is not sent again from here.
                             if (result == 0 && !alive.expired()) deps_.store.askAliyunKey();
                           });
}

// Used when the caller gave no callback: the clip is fetched back from the store under its own
// name and played once the download answers 1.
void VoiceRecordUtil::defaultCallback(const Result& r) {
  if (!r.fileName) return;  // a refused start brings no clip
  // Copied, because the result may be gone by the time the download ends.
  const std::string fileName = *r.fileName;
  if (!acceptableName(fileName)) return;
  std::weak_ptr<int> alive = alive_;
  deps_.store.downloadFile(serverTalkPath_ + fileName, talkPath_ + fileName, [this, alive, fileName](int result) {
    if (result == 1 && !alive.expired()) playRecord(fileName);
  });
}

// done also runs on the paths where nothing is played, so a caller that waits for the end before
// the next clip does not get stuck.
void VoiceRecordUtil::playRecord(const std::string& fileName, std::function<void()> done) {
  if (!acceptableName(fileName)) {
    // Names come from other players, so no more than 80 characters of one go into the log.
    engine::log::error("VoiceRecordUtil: clip name refused:", "\"" + fileName.substr(0, 80) + "\"");
    if (done) done();
    return;
  }
  if (!android() && !ios()) {
    // Waiting for the next frame keeps done from running inside the caller's own call.
    if (done) deps_.director.scheduler().nextFrame(std::move(done));
    return;
  }
  const std::string path = talkPath_ + fileName;
  native::NativeBridge::Callback end;
  // On iOS the end is passed on through the director, so done runs after the host's callback has
  // returned. On Android it runs directly inside it.
  if (ios()) {
    end = passedOnLater(deps_.director, [done](const std::string&) {
      if (done) done();
    });
  } else {
    end = [done](const Value&) {
      if (done) done();
    };
  }
  int report = deps_.bridge.addCallback(std::move(end));
  native::BridgeResult r =
      android() ? deps_.bridge.callAndroidStatic(host::android::VoiceHelper, host::method::playVoiceFile,
                                                 {Value(path), Value(report)}, host::sig::TextCallback)
                : deps_.bridge.callIosStatic(host::ios::VoiceManager, host::method::playVoice,
                                             Value::record({{"spxFile", path}, {"callBackFutionId", report}}));
  if (!r.ok) {
    // Taking the callback back first means that done can't be run a second time by the host.
    deps_.bridge.dropCallback(report);
    engine::log::error("VoiceRecordUtil: playback not started by the host,", native::bridgeErrorName(r.error));
    if (done) done();
  }
}

// Nothing is called back from here; a host that does not take the stop leaves only a log line, and
// a desktop has nothing to stop.
void VoiceRecordUtil::stopPlayRecord() {
  native::BridgeResult r;
  if (android())
    r = deps_.bridge.callAndroidStatic(host::android::VoiceHelper, host::method::stopPlayRecording, {},
                                       host::sig::None);
  else if (ios())
    r = deps_.bridge.callIosStatic(host::ios::VoiceManager, host::method::stopPlayVoice);
  else
    return;
  if (!r.ok)
    engine::log::warn("VoiceRecordUtil: playback stop not taken by the host,", native::bridgeErrorName(r.error));
}

// The touch callback is kept once per object, not per button: adding a second button replaces it
// for the first one too.
void VoiceRecordUtil::addVoiceRecordTouchCallback(engine::Widget& button, TouchCallback callback) {
  myTouchCallback_ = std::move(callback);
  std::weak_ptr<int> alive = alive_;
  button.addTouchEventListener([this, alive](engine::Widget& sender, engine::TouchEventType type) {
    // The button may outlive this object, and its listener stays attached.
    if (alive.expired()) return;
    // A press reads recordCallback_ at that moment, so a callback set after the button was added
    // is used.
    switch (type) {
      case engine::TouchEventType::Began:
        (void)startRecord(recordCallback_);
        break;
      case engine::TouchEventType::Ended:
        stopRecord();
        break;
      case engine::TouchEventType::Canceled:
        cancelRecord();
        break;
      case engine::TouchEventType::Moved:
        break;
    }
    // The caller hears every touch type, moves included, after the recording step is done and also
    // when the start was refused.
    if (myTouchCallback_) myTouchCallback_(sender, type);
  });
}

}  // namespace hall
