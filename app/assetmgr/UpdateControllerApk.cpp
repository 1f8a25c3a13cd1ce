// The Android installer step of a lobby run. Only Android builds with the
// installer update on take it; desktop builds never do.
#include "app/assetmgr/UpdateController.h"
#include "app/assetmgr/util/UpdateFunctions.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/MsgNames.h"
#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"
#include "engine/platform/FileUtils.h"
#include "native/HostApi.h"

namespace hall {
namespace {

using Status = UpdateConfig::UpdateStatus;
constexpr std::int64_t kMiB = 1024 * 1024;
constexpr const char* kApkLoading = "正在更新,请稍后...";
constexpr const char* kApkProgress = "正在更新,请稍后......";

}  // namespace

std::string UpdateController::downloadApkText(std::int64_t apkSize) {
  std::string text = "检测到有新版本, 是否更新?\n";
  // Whole MiB by integer division, so the fraction is dropped: 157286400 bytes read as 150M, and
  // anything under 1 MiB as 0M. A size of zero or less leaves the line out, and the question
  // stands alone.
  if (apkSize > 0) text += "(更新大小: " + std::to_string(apkSize / kMiB) + "M)";
  return text;
}

std::int64_t UpdateController::getAndroidSDAvailableBytes() {
  // The fixed answer lies above the 100 MiB mark that apkStep() tests, so its low-space warning
  // stays quiet off Android.
  if (ctx_.updateFunctions.platform() != "android") return 1000 * kMiB;
  namespace host = native::host;
  auto r = ctx_.bridge->callAndroidStatic(host::android::PalvoPublicUtil, host::method::getSDFreeSize, {},
                                          host::sig::Text);
  // The host may answer with a number or with text. A failed call, another type or text that is no
  // whole number all become 0, which reads as no space.
  if (!r.ok) return 0;
  if (r.value.isNumber()) return r.value.asInt();
  if (!r.value.isString()) return 0;
  return engine::parseWholeNumber(r.value.asString()).value_or(0);
}

void UpdateController::apkStep() {
  phase_ = Phase::Installer;
  const std::string& path = ctx_.conf.APK_PATH;
  // An installer left by an earlier run is reused when its own version equals the one in the
  // description. With any other version the step goes on to fetch again, to the same path.
  if (engine::FileUtils::isFile(path) && ctx_.updateFunctions.device().getApkVersion(path) == updateInfo_->apkVersion)
    return showInstallApkDlg();
  // Low space is logged and does not stop the run. A host that could not answer counts as 0 bytes
  // and lands here too.
  if (getAndroidSDAvailableBytes() < 100 * kMiB)
    engine::log::warn("UpdateController: under 100 MiB free for the installer; downloading anyway");
  // The forced case is settled before the network is looked at, so a forced run may fetch over any
  // connection. forceUpdate_ must hold a value by now.
  if (*forceUpdate_) return showDownloadApkDlg();
  // An unforced run fetches on wifi alone. An unknown network type turns into the empty string and
  // so ends the run like mobile data does.
  if (ctx_.updateFunctions.device().getNetType().value_or("") != "wifi")
    return end("installer not fetched: not on wifi");
  downloadApk();
}

void UpdateController::showInstallApkDlg() {
  installOffered_ = true;
  // A copy, because the button's callback carries the path with it and may run long after this
  // method has returned.
  const std::string path = ctx_.conf.APK_PATH;
  auto s = screen();
  if (!startupForced() || !s) {
    // Outside a forced run the hall offers it.
    if (!isIntime_) onApkFinished(path);
    return end("installer waits on the card");
  }
  // The callbacks hold the run weakly: the alert belongs to the screen and must not keep the run
  // alive. A press after the run is gone does nothing.
  std::weak_ptr<UpdateController> weak = weak_from_this();
  UpdateAlert a;
  a.content = "新版本已经下好了, 是否安装?";
  a.btnText1 = "安装";
  a.btnText2 = "取消";
  a.callback1 = [weak, path] {
    if (auto self = weak.lock()) self->onApkFinished(path);
  };
  a.callback2 = [weak] {
    if (auto self = weak.lock()) self->quitApp();
  };
  // The run stays in the Installer phase while the alert is up; the chosen button moves it on.
  s->showAlertDlg(a);
}

void UpdateController::showDownloadApkDlg() {
  auto s = screen();
  if (!s) return downloadApk();  // an in-app forced run has no one to ask
  std::weak_ptr<UpdateController> weak = weak_from_this();
  UpdateAlert a;
  a.content = downloadApkText(updateInfo_->apkSize);
  a.btnText1 = "下载安装";
  a.btnText2 = "取消";
  a.callback1 = [weak] {
    // A press counts while the run still waits in this step and has no download yet. A second
    // press would otherwise replace download_ while its request is running.
    if (auto self = weak.lock(); self && self->phase_ == Phase::Installer && !self->download_) self->downloadApk();
  };
  a.callback2 = [weak] {
    if (auto self = weak.lock()) self->quitApp();
  };
  s->showAlertDlg(a);
}

void UpdateController::downloadApk() {
  if (startupForced())
    if (auto s = screen()) s->showLoadingBar({kApkLoading, std::nullopt});
  Updater::Params p;
  p.tag.kind = Updater::RequestType::APK;
  p.url = updateInfo_->downloadapkUrl.mainUrl;
  p.backurl = updateInfo_->downloadapkUrl.reserveUrl;
  // The installer goes to its fixed path and not into the run's stage, so that apkStep() of a
  // later run can find it there.
  p.path = ctx_.conf.APK_PATH;
  p.resType = Updater::RequestType::APK;
  p.maxBytes = kMaxPackageBytes;
  std::weak_ptr<UpdateController> weak = weak_from_this();
  p.callback = [weak](Updater& u, Status status, double progress) {
    if (auto self = weak.lock()) self->onDownloadApk(u, status, progress);
  };
  download_ = makeUpdater(std::move(p));
  if (!download_->doUpdate()) updateFail(Ret::NETWORK_ERROR, "the installer request did not start");
}

void UpdateController::onDownloadApk(Updater& updater, Status status, double progress) {
  // A callback that arrives after the run has ended or moved on is dropped here, before it can
  // touch the screen or report a second failure.
  if (phase_ != Phase::Installer) return;
  if (status == Status::PROGRESS) {
    if (startupForced())
      if (auto s = screen()) s->updateLoadingBar(progress, kApkProgress);
    return;
  }
  if (status == Status::FAILED) return updateFail(Ret::NETWORK_ERROR, "the installer did not download");
  onApkFinished(updater.path());
  // In a forced start-up run onApkFinished() goes on to installApk(), which ends the run itself.
  // The other runs have no such step and are ended here.
  if (!startupForced()) end(isIntime_ ? "installer on the card" : "installer downloaded for the hall");
}

void UpdateController::onApkFinished(const std::string& path) {
  if (startupForced()) {
    // The bar is filled and the update folder deleted before the host is called, since
    // installApk() ends the run.
    if (auto s = screen()) s->updateLoadingBar(100, std::nullopt);
    removeCache();
    installApk(path);
    return;
  }
  if (isIntime_) return;  // the next lobby run finds it on the card
  // Arguments travel as values: the listener makes its own controller to
  // install. With nobody listening yet, the hall offers it when it opens.
  if (ctx_.bus.listenerCount(UPDATE_APK_FINISHED) == 0) {
    // The flag stands in for the message, which would be lost with no listener registered.
    ctx_.showInstallDlg = true;
    return;
  }
  ctx_.bus.sendMsg(UPDATE_APK_FINISHED, path);
}

void UpdateController::installApk(const std::string& path) {
  if (ctx_.updateFunctions.platform() != "android") return;
  namespace host = native::host;
  // The callback captures the context and not the run: the run ends a few lines below, while the
  // host may call back later.
  AppContext* ctx = &ctx_;
  const int handle = ctx_.bridge->addCallback([ctx](const engine::Value&) { exitApplication(*ctx); });
  // The signature must match the two arguments in order: the path as a Java String, then the
  // callback handle as an int.
  auto r = ctx_.bridge->callAndroidStatic(host::android::AppActivity, host::method::installApk,
                                          {engine::Value(path), engine::Value(handle)}, "(Ljava/lang/String;I)V");
  if (!r.ok) engine::log::error("UpdateController: installApk failed", r.error);
  end("installer handed to the system");
}

}  // namespace hall
