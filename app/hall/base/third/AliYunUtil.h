#pragma once
// AliYunUtil: file transfer to and from the operator's object store through
// the phone's native store client. The hall server hands out temporary
// credentials (upload and download apart); this asks for them, passes them
// to the host and nowhere else (no copy is kept, nothing is logged), asks
// again 101-300 s before they run out, and uploads or downloads one file
// under a remote key. Replies reach updateAliyunInfo through whoever
// handles CS_H2C_GetAliAccessKey_Ack.
//
// An upload that finds the host without upload credentials asks for them
// and tries again after 3, 6, 12 and 24 s, then answers 0; waiting uploads
// share one request pair, which a usable reply or 10 s clears. A desktop has
// no store client: it is never ready and every transfer answers 0 after
// 0.1 s.
//
// Everything runs on the frame loop; the timers are this object's own.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "app/hall/base/log/CloudFileUploader.h"
#include "engine/base/Clock.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Value.h"
#include "native/NativeBridge.h"

namespace hall {

class AliYunUtil final : public CloudFileUploader {
 public:
  static constexpr std::string_view kModule = "app.hall.base.third.ImgUpload";
  static constexpr std::string_view kKeyReq = "CS_C2H_GetAliAccessKey_Req";
  static constexpr std::string_view kKeyAck = "CS_H2C_GetAliAccessKey_Ack";
  static constexpr std::string_view kNotReadyLine = "[ERROR]: upload file failed, aliyun oss is nil !";
  static constexpr int kUpload = 1, kDownload = 2;
  static constexpr double kSecondRequestDelay = 0.1;
  static constexpr double kAnswerDelay = 0.1;
  static constexpr double kFirstRetry = 3;
  static constexpr int kRetries = 4;  // after 3, 6, 12 and 24 s
  static constexpr double kPairWait = 10;

  // 1 the transfer succeeded, 0 it failed (downloads: anything but 1 failed).
  using Done = std::function<void(int result)>;

  struct Folders {
    std::string headPath, voicePath, shareImage;
  };
  // The remote folders of a product on a server type (GlobalConf::NC/WC/WW).
  static Folders foldersFor(std::optional<std::int64_t> productId, int serverType);

  struct Deps {
    native::NativeBridge& bridge;
    engine::Scheduler& scheduler;
    const engine::Clock& clock;  // Unix time of a reply's arrival
    // Sends CS_C2H_GetAliAccessKey_Req {reqType} on the hall connection.
    std::function<void(int reqType)> sendKeyRequest;
    Folders folders;
    // A whole number drawn uniformly from [lo, hi]; unset: a seeded generator.
    std::function<int(int lo, int hi)> random;
  };

  explicit AliYunUtil(Deps deps);
  ~AliYunUtil() override;
  AliYunUtil(const AliYunUtil&) = delete;
  AliYunUtil& operator=(const AliYunUtil&) = delete;

  // Both kinds: upload now, download 0.1 s later.
  void askAliyunKey();
  void uploadAliyunDownKey();
  // A CS_H2C_GetAliAccessKey_Ack with m_nRetCode 0.
  void updateAliyunInfo(const engine::Value& reply);

  void setAliyunExpireSecond(std::int64_t seconds);
  std::int64_t getAliyunExpireSecond() const { return expireSecond_; }
  // Back in the foreground: the countdown again from the wall clock.
  void updateAliyunExpireSecond();
  bool timerRunning() const { return static_cast<bool>(timer_); }
  std::int64_t threshold() const { return threshold_; }

  bool getAliyunState(bool isUpload);

  void uploadFile(const std::string& remoteKey, const std::string& localPath, Done callback);
  void uploadFileEx(const std::string& remoteKey, const std::string& localPath, Done callback);
  void downloadFile(const std::string& remoteKey, const std::string& localPath, Done callback);
  void downloadFileEx(const std::string& remoteKey, const std::string& localPath, Done callback);

  const std::string& headPathFolder() const { return deps_.folders.headPath; }
  const std::string& voicePath() const { return deps_.folders.voicePath; }
  const std::string& shareImage() const { return deps_.folders.shareImage; }

  // The log uploader's view of the store.
  std::string headPath() const override { return deps_.folders.headPath; }
  void uploadFile(const std::string& remoteKey, const std::string& localPath,
                  std::function<void(bool stored)> done) override;

  // The host's outcome text as a transfer result ("1;..." on iOS counts as 1).
  static int outcomeOf(const engine::Value& answer, bool ios);

 private:
  bool android() const;
  bool ios() const;
  void upload(std::string remoteKey, std::string localPath, Done callback, bool ex, int attempt);
  void download(const std::string& remoteKey, const std::string& localPath, Done callback, bool ex);
  // Answers 0 after the answer delay (no store client, or retries spent).
  void answerNotReady(Done callback);
  void askUnlessWaiting();
  void tick();
  void later(double seconds, std::function<void()> fn);
  int draw(int lo, int hi);

  Deps deps_;
  std::int64_t expireSecond_ = 0;
  std::int64_t totalExpireSecond_ = 0;
  std::int64_t initTime_ = 0;
  std::int64_t threshold_ = 0;
  engine::TimerHandle timer_;
  engine::TimerHandle pairWait_;
  std::mt19937 generator_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace hall
