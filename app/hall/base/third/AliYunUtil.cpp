/*
 * Keeps the phone's native store client supplied with temporary credentials and runs file
 * transfers through it. Requests go out as an upload and download pair; a usable reply is handed
 * to the host and starts or refreshes one countdown, whose end sends the next pair. Both kinds of
 * reply share that countdown, so the latest one sets it. Uploads first ask the host whether it is
 * ready and otherwise retry on a doubling delay, while downloads go straight to the host.
 */
#include "app/hall/base/third/AliYunUtil.h"

#include <charconv>
#include <cmath>

#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/util/HostAnswer.h"
#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"
#include "native/HostApi.h"

namespace hall {

namespace host = native::host;
using engine::Value;

// Products 102, 247 and 249 form one group, 103 and 248 a second. On NC both get the same folders;
// on WW each has its own, ww or vqww. What is left takes the last line: product 103 on WC, an
// unlisted product such as 555, or no product, which counts as 0. NC and that fallback differ only
// in the share image folder.
AliYunUtil::Folders AliYunUtil::foldersFor(std::optional<std::int64_t> productId, int serverType) {
  const Folders test{"newPlatform/image/head/wc/", "newPlatform/voice/wc/",
                     "newPlatform/zxrgamemobile/image/shareimage/wc/"};
  const std::int64_t p = productId.value_or(0);
  const bool first = p == 102 || p == 247 || p == 249, second = p == 103 || p == 248;
  if ((first || second) && serverType == GlobalConf::NC) return test;
  if (first && serverType == GlobalConf::WW)
    return {"newPlatform/image/head/ww/", "newPlatform/voice/ww/", "newPlatform/zxrgamemobile/image/shareimage/ww/"};
  if (second && serverType == GlobalConf::WW)
    return {"newPlatform/image/head/vqww/", "newPlatform/voice/vqww/",
            "newPlatform/zxrgamemobile/image/shareimage/vqww/"};
  return {"newPlatform/image/head/wc/", "newPlatform/voice/wc/", "newPlatform/palvogamemobile/image/shareimage/wc/"};
}

AliYunUtil::AliYunUtil(Deps deps) : deps_(std::move(deps)), generator_(std::random_device{}()) {}

// Timers capture this, so they must go with the object; callbacks still waiting on one are then
// not called. The scheduler is held by reference and has to outlive it.
AliYunUtil::~AliYunUtil() { deps_.scheduler.unscheduleAllFor(this); }

bool AliYunUtil::android() const { return deps_.bridge.targetPlatform() == native::TargetPlatform::Android; }
bool AliYunUtil::ios() const { return native::isIos(deps_.bridge.targetPlatform()); }

void AliYunUtil::later(double seconds, std::function<void()> fn) {
  deps_.scheduler.add(engine::Scheduler::Request{
      .fn = [fn = std::move(fn)](float) { fn(); }, .interval = 0, .delay = seconds, .count = 1, .target = this});
}

int AliYunUtil::draw(int lo, int hi) {
  if (deps_.random) return deps_.random(lo, hi);
  return std::uniform_int_distribution<int>(lo, hi)(generator_);
}

// ---- Credentials -------------------------------------------------------

void AliYunUtil::askAliyunKey() {
  engine::log::print("AliYunUtil: asking for store credentials");
  if (deps_.sendKeyRequest) deps_.sendKeyRequest(kUpload);
  later(kSecondRequestDelay, [this] { uploadAliyunDownKey(); });
  // Later needs wait for this pair, but never longer than the wait.
  deps_.scheduler.unschedule(pairWait_);
  // The wait clears its own handle when it fires, because askUnlessWaiting tests nothing else;
  // from then on an unready upload may ask again.
  pairWait_ = deps_.scheduler.add(engine::Scheduler::Request{
      .fn = [this](float) { pairWait_ = {}; }, .interval = 0, .delay = kPairWait, .count = 1, .target = this});
}

void AliYunUtil::uploadAliyunDownKey() {
  if (deps_.sendKeyRequest) deps_.sendKeyRequest(kDownload);
}

void AliYunUtil::askUnlessWaiting() {
  if (!pairWait_) askAliyunKey();
}

void AliYunUtil::updateAliyunInfo(const Value& reply) {
  // All three fields are checked before anything changes, so an ignored reply leaves the countdown
  // and the pair wait as they were.
  for (std::string_view field : {"m_strRequestId", "m_strRequestKey", "m_strRequestToken"}) {
    if (reply.getString(field).empty()) {
      engine::log::error("AliYunUtil: credential reply without", field, "; ignored");
      return;
    }
  }
  const bool isUpload = reply.getInt("m_nReqType") == kUpload;
  totalExpireSecond_ = reply.getInt("m_nExpireSecond");
  setAliyunExpireSecond(totalExpireSecond_);
  // Arrival time and full validity together let updateAliyunExpireSecond work out the remainder
  // without relying on counted ticks.
  initTime_ = static_cast<std::int64_t>(std::floor(deps_.clock.unixTime()));
  deps_.scheduler.unschedule(pairWait_);
  pairWait_ = {};
  engine::log::print("AliYunUtil: credentials for", isUpload ? "upload" : "download", "valid for", totalExpireSecond_,
                     "s");
  const std::string id = reply.getString("m_strRequestId"), secret = reply.getString("m_strRequestKey"),
                    token = reply.getString("m_strRequestToken");
  native::BridgeResult r;
  if (android()) {
    r = deps_.bridge.callAndroidStatic(host::android::AliYunClient, host::method::updateOSS,
                                       {Value(id), Value(secret), Value(token), Value(isUpload)},
                                       host::sig::TextTextTextBoolToNone);
  } else if (ios()) {
    r = deps_.bridge.callIosStatic(
        host::ios::AliyunHelp, host::method::updateOSS,
        Value::record({{"id", id}, {"secret", secret}, {"token", token}, {"key", isUpload}}));
  } else {
    return;  // no store client on a desktop
  }
  if (!r.ok)
    engine::log::error("AliYunUtil: credentials not taken by the host,", native::bridgeErrorName(r.error));
}

void AliYunUtil::setAliyunExpireSecond(std::int64_t seconds) {
  expireSecond_ = seconds;
  // A running timer keeps the threshold it drew and only its count is replaced: with threshold 250
  // and a new validity of 1000, the next pair goes out after 750 ticks.
  if (timer_) return;
  threshold_ = 100 + draw(1, 200);
  timer_ = deps_.scheduler.add(
      engine::Scheduler::Request{.fn = [this](float) { tick(); }, .interval = 1.0, .delay = 1.0, .target = this});
}

void AliYunUtil::tick() {
  --expireSecond_;
  // With 3600 s and a draw of 200 the threshold is 300, reached after 3300 ticks. The timer is
  // removed before asking, so the next reply starts a new one with a fresh draw.
  if (expireSecond_ > threshold_) return;
  deps_.scheduler.unschedule(timer_);
  timer_ = {};
  askAliyunKey();
}

void AliYunUtil::updateAliyunExpireSecond() {
  const auto now = static_cast<std::int64_t>(std::floor(deps_.clock.unixTime()));
  // A reply valid for 3600 s that came 3000 s ago leaves 600. The result may be negative, and then
  // the next tick asks.
  setAliyunExpireSecond(totalExpireSecond_ - (now - initTime_));
}

bool AliYunUtil::getAliyunState(bool isUpload) {
  if (android()) {
    native::BridgeResult r = deps_.bridge.callAndroidStatic(host::android::AliYunClient, host::method::getAliyunState,
                                                            {Value(isUpload)}, host::sig::BoolToBool);
    // A failed call or an answer of another type counts as not ready.
    return r.ok && r.value.isBool() && r.value.asBool();
  }
  if (ios()) {
    native::BridgeResult r = deps_.bridge.callIosStatic(host::ios::AliyunHelp, host::method::getAliyunState,
                                                        Value::record({{"isUpload", isUpload}}));
    // iOS answers with text, and only the exact YES means ready.
    return r.ok && r.value.isString() && r.value.asString() == "YES";
  }
  return false;
}

// ---- Transfers -----------------------------------------------------------

int AliYunUtil::outcomeOf(const Value& answer, bool ios) {
  std::string text = hostText(answer);
  // Without a semicolon find gives npos and the whole text stays. "1;etag;42" becomes 1; text that
  // is no whole number becomes 0, the same as a failure.
  if (ios) text = text.substr(0, text.find(';'));
  return engine::parseWholeNumber<int>(text).value_or(0);
}

void AliYunUtil::answerNotReady(Done callback) {
  later(kAnswerDelay, [callback = std::move(callback)] {
    engine::log::error(kNotReadyLine);
    callback(0);
  });
}

void AliYunUtil::uploadFile(const std::string& remoteKey, const std::string& localPath, Done callback) {
  upload(remoteKey, localPath, std::move(callback), false, 0);
}

void AliYunUtil::uploadFileEx(const std::string& remoteKey, const std::string& localPath, Done callback) {
  upload(remoteKey, localPath, std::move(callback), true, 0);
}

void AliYunUtil::uploadFile(const std::string& remoteKey, const std::string& localPath,
                            std::function<void(bool stored)> done) {
  // Calling an empty done would throw once the result came; the no-op lets such an upload run
  // unheard.
  if (!done) done = [](bool) {};
  upload(
      remoteKey, localPath, [done = std::move(done)](int result) { done(result == 1); }, false, 0);
}

void AliYunUtil::upload(std::string remoteKey, std::string localPath, Done callback, bool ex, int attempt) {
  // A refused upload is only logged: a callback that was passed is not called.
  if (remoteKey.empty() || localPath.empty() || !callback) {
    engine::log::error("AliYunUtil: upload without a remote key, a local file or a callback");
    return;
  }
  if (!android() && !ios()) {
    answerNotReady(std::move(callback));
    return;
  }
  if (!getAliyunState(true)) {
    askUnlessWaiting();
    if (attempt >= kRetries) {
      engine::log::error(kNotReadyLine);
      callback(0);
      return;
    }
    // Attempts 0 to 3 wait 3, 6, 12 and 24 s, so attempt 4 gives up 45 s after the first.
    const double wait = kFirstRetry * static_cast<double>(1 << attempt);
    later(wait, [this, remoteKey = std::move(remoteKey), localPath = std::move(localPath),
                 callback = std::move(callback), ex, attempt]() mutable {
      upload(std::move(remoteKey), std::move(localPath), std::move(callback), ex, attempt + 1);
    });
    return;
  }
  const bool onIos = ios();
  // The host may answer after this object is gone (the end of the run).
  std::weak_ptr<int> alive = alive_;
  int handle = deps_.bridge.addCallback([this, alive, callback, onIos](const Value& answer) {
    // This check must come before later, which works through this. Only the object owns alive_, so
    // the weak pointer expires with it.
    if (alive.expired()) return;
    const int result = outcomeOf(answer, onIos);
    later(kAnswerDelay, [callback, result] { callback(result); });
  });
  native::BridgeResult r;
  if (!onIos) {
    r = deps_.bridge.callAndroidStatic(host::android::AliYunClient, host::method::upload,
                                       {Value(remoteKey), Value(localPath), Value(handle)},
                                       host::sig::TextTextCallback);
  } else if (ex) {
    // The two iOS methods take the handle under different keys, fuctionId here and callback below.
    r = deps_.bridge.callIosStatic(
        host::ios::AliyunHelp, host::method::uploadFileEx,
        Value::record({{"id", 1}, {"dis", remoteKey}, {"loc", localPath}, {"fuctionId", handle}}));
  } else {
    r = deps_.bridge.callIosStatic(host::ios::AliyunHelp, host::method::uploadFile,
                                   Value::record({{"dis", remoteKey}, {"loc", localPath}, {"callback", handle}}));
  }
  if (!r.ok) {
    deps_.bridge.dropCallback(handle);
    engine::log::error("AliYunUtil: upload not started by the host,", native::bridgeErrorName(r.error));
  }
}

void AliYunUtil::downloadFile(const std::string& remoteKey, const std::string& localPath, Done callback) {
  download(remoteKey, localPath, std::move(callback), false);
}

void AliYunUtil::downloadFileEx(const std::string& remoteKey, const std::string& localPath, Done callback) {
  download(remoteKey, localPath, std::move(callback), true);
}

// Unlike an upload, a download neither checks readiness nor retries. An empty callback is allowed:
// the transfer still runs and its outcome is dropped.
void AliYunUtil::download(const std::string& remoteKey, const std::string& localPath, Done callback, bool ex) {
  if (!android() && !ios()) {
    if (callback) answerNotReady(std::move(callback));
    return;
  }
  const bool onIos = ios();
  // Nothing of this object is captured, so no alive check is needed. The callback runs directly
  // inside the host's answer, without the 0.1 s delay of uploads.
  int handle = deps_.bridge.addCallback([callback, onIos](const Value& answer) {
    if (callback) callback(outcomeOf(answer, onIos));
  });
  native::BridgeResult r;
  if (!onIos) {
    r = deps_.bridge.callAndroidStatic(host::android::AliYunClient, host::method::download,
                                       {Value(remoteKey), Value(localPath), Value(handle)},
                                       host::sig::TextTextCallback);
  } else {
    Value args = Value::record({{"dis", remoteKey}, {"loc", localPath}, {"callback", handle}});
    if (ex) args["id"] = 1;
    r = deps_.bridge.callIosStatic(host::ios::AliyunHelp,
                                   ex ? host::method::downloadFileEx : host::method::downloadFile, args);
  }
  if (!r.ok) {
    deps_.bridge.dropCallback(handle);
    engine::log::error("AliYunUtil: download not started by the host,", native::bridgeErrorName(r.error));
  }
}

}  // namespace hall
