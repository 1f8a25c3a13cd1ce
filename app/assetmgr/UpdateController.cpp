/*
 * Takes an update run from the question whether there is an update to the choice between installer
 * and file lists. A run enters by startPointUpdate, which asks the check service, or by start,
 * which asks an address server; both reach updatePlatform with updateInfoServer_ set. A start-up
 * run then commits stages left by earlier runs before it fetches the description; an in-app run
 * fetches at once. phase_ says which reply is awaited, and a reply that finds another phase is
 * dropped. Network callbacks hold weak pointers, while the context's updateRuns keeps the run
 * alive until the frame after end().
 */
#include "app/assetmgr/UpdateController.h"

#include <algorithm>
#include <utility>

#include "app/assetmgr/PackageChain.h"
#include "app/assetmgr/UpdateFiles.h"
#include "app/assetmgr/UpdateJournal.h"
#include "app/assetmgr/util/UpdateFunctions.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/HttpUrl.h"
#include "app/hall/base/network/HttpUtil.h"
#include "app/hall/base/toolkit/ToolKitProduct.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/PointUpdateUtil.h"
#include "app/hall/base/util/ZxrPhoneInfoUtil.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Director.h"
#include "native/Text.h"

namespace hall {
namespace {

using engine::FileUtils;
using Status = UpdateConfig::UpdateStatus;

bool isWebAddress(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }

// Null stands for nobody logged in; the point records are then made without a player.
const Player* loggedIn(const AppContext& ctx) { return ctx.player.isLogin() ? &ctx.player : nullptr; }

}  // namespace

// The constructor asks for a value of this type because std::make_shared must be able to call it;
// create() supplies the value and also enters the run in the context's list.
struct UpdateController::Private {};

std::shared_ptr<UpdateController> UpdateController::create(AppContext& ctx, std::weak_ptr<UpdateScreen> screen,
                                                           AppStarter* starter) {
  auto run = std::make_shared<UpdateController>(ctx, std::move(screen), starter, Private{});
  // This reference keeps the run alive between callbacks, which hold weak pointers and would
  // otherwise find it gone. end() arranges its removal.
  ctx.updateRuns.push_back(run);
  return run;
}

UpdateController::UpdateController(AppContext& ctx, std::weak_ptr<UpdateScreen> screen, AppStarter* starter,
                                   const Private&)
    : ctx_(ctx), screen_(std::move(screen)), starter_(starter) {}

UpdateController::~UpdateController() {
  // The timers are taken off the scheduler here because the end timer compares a raw pointer to
  // this run, which must not be matched against a later object at the same address.
  if (ctx_.director) {
    auto& s = ctx_.director->scheduler();
    s.unschedule(commitTimer_);
    s.unschedule(commitStepTimer_);
    s.unschedule(addressTimer_);
    s.unschedule(retireTimer_);
    s.unschedule(endTimer_);
  }
  if (addressRequest_) ctx_.http.cancel(addressRequest_);
}

engine::Scheduler& UpdateController::scheduler() { return ctx_.director->scheduler(); }

// Null for an in-app run, and also once the screen is gone or startApp has let it go, so callers
// must test the result.
std::shared_ptr<UpdateScreen> UpdateController::screen() const { return isIntime_ ? nullptr : screen_.lock(); }

// Before getChannelInfo has set forceUpdate_ the answer is false, so an undecided run does not
// count as forced.
bool UpdateController::startupForced() const { return updateLobby_ && !isIntime_ && forceUpdate_.value_or(false); }

// ---------------------------------------------------------------------------
// The check

void UpdateController::startPointUpdate(bool isIntime) {
  // A call in any other phase is ignored, so a run under way cannot be restarted through either
  // entry.
  if (phase_ != Phase::Idle) return;
  updateLobby_ = true;
  isIntime_ = isIntime;
  phase_ = Phase::Check;
  engine::log::print("UpdateController: lobby run,", isIntime ? "in-app" : "start-up");
  const GlobalConf& conf = ctx_.conf;
  std::optional<std::string> url;
  // This case is tested first and leaves firstAtMain_ unset, so such a build asks CHECK_UPDATE
  // only and has no backup address.
  if (conf.IS_IOS_TS) {
    reviewBuild_ = true;
    url = conf.CHECK_UPDATE;
  } else if (conf.POINT_URL_MAIN) {
    firstAtMain_ = true;
    url = conf.POINT_URL_MAIN;
  } else {
    url = conf.POINT_URL;
  }
  // A missing address is passed on as an empty string, which doStart turns into a failed reply
  // instead of a special case here.
  doStart(url.value_or(""));
}

void UpdateController::doStart(const std::string& url) {
  // The count lets pointUpdateCallback tell the first request from the retry.
  ++checkRequests_;
  PointUpdateUtil record(*ctx_.userDefault, ctx_.conf.CHANNEL_ID, loggedIn(ctx_));
  record.setImei(ctx_.updateFunctions.device().getDeviceId());
  const engine::Value body = record.getData();
  check_ = std::make_unique<HttpUtil>(ctx_.http, url, HttpSettings::fromValue(HttpUrl::loadSettings(ctx_.files)));
  std::weak_ptr<UpdateController> weak = weak_from_this();
  // An empty address skips the post altogether and takes the same failure path as a post that
  // could not be sent.
  const bool sent = !url.empty() && check_->post(body, [weak](std::int64_t, const HttpEvent& event) {
    if (auto self = weak.lock()) self->pointUpdateCallback(event);
  });
  if (!sent) {
    HttpEvent failed;
    failed.name = HttpEvent::kFailed;
    // Any code other than 0 would do for checkFailed; a request that was never sent has none of
    // its own.
    failed.errorCode = -1;
    // Delivered like a reply: never from inside the call that asked.
    scheduler().nextFrame([weak, failed] {
      if (auto self = weak.lock()) self->pointUpdateCallback(failed);
    });
  }
}

void UpdateController::pointUpdateCallback(const HttpEvent& event) {
  if (phase_ != Phase::Check || event.name == HttpEvent::kProgress) return;
  if (!event.ok()) {
    // If the main address fails, checkRequests_ is 1 and the backup is asked; if that fails too,
    // the count is 2 and the run goes to checkFailed. Without this test a dead backup would be
    // asked for ever.
    const bool again = !reviewBuild_ && checkRequests_ == 1 && firstAtMain_;
    if (again) {
      engine::log::warn("UpdateController: the check failed at the main address; trying the backup");
      doStart(ctx_.conf.POINT_URL.value_or(""));
      return;
    }
    return checkFailed(event);
  }
  auto reply = engine::Value::parseJson(event.text);
  const bool object = reply && reply->isRecord();
  const engine::Value* ret = object ? reply->find("ret") : nullptr;
  // Only a numeric 0 offers an update. A missing ret, a text "0" or an answer that is not JSON all
  // count as no update, and at start-up the application simply starts.
  if (!ret || !ret->isNumber() || ret->asInt() != 0) {
    engine::log::print("UpdateController: the check answers no update:", event.text.substr(0, 200));
    end(object ? "no update offered" : "no update offered (the check's answer is not an object)");
    if (!isIntime_) startApp();
    return;
  }
  // The fixed address replaces only return_info; the check must still have answered ret 0 to get
  // this far.
  if (ctx_.conf.fixedUpdateInfoUrl) {
    updateInfoServer_ = *ctx_.conf.fixedUpdateInfoUrl;
  } else {
    const engine::Value* info = reply->find("return_info");
    updateInfoServer_ = info && info->isString() ? info->asString() : std::string();
  }
  if (!isWebAddress(updateInfoServer_)) {
    engine::log::error("UpdateController: the description address is not http(s):", updateInfoServer_);
    end("no update (no usable description address)");
    if (!isIntime_) startApp();
    return;
  }
  const engine::Value* clear = reply->find("return_clear");
  if (clear && clear->isNumber() && clear->asInt() == 1) {
    if (isIntime_) {
      // Not under the running hall: the next start clears the folder first.
      if (!UpdateJournal(ctx_.updateFolder).requestClear())
        engine::log::error("UpdateController: cannot record the clear for the next start");
      return end("update folder cleared at the next start");
    }
    // At start-up the folder is cleared before updatePlatform, so no stored description or
    // deferred stage from before the clear is read afterwards.
    removeCache();
  }
  updatePlatform();
}

// Reports the failure and ends the run without calling startApp: at start-up the alert's button
// leaves the application. An in-app run has no screen, so it ends without an alert.
void UpdateController::checkFailed(const HttpEvent& event) {
  // A completed reply carries no error code of the client's.
  const int code = event.errorCode ? event.errorCode : -1;
  std::string alert;
  // A completed reply shows its HTTP status as RC, for example RC:500, while a request without an
  // answer shows the client's error code as EC.
  if (event.completed()) {
    ctx_.bugly.reportException("checkUpdateFail", "ec: " + std::to_string(code) + "\nip:" + ctx_.phoneInfo.getPhoneIP());
    alert = "检查更新失败(RC:" + std::to_string(event.status) + "), 如有问题请联系客服";
  } else {
    alert = "检查更新失败(EC:" + std::to_string(code) + "), 如有问题请联系客服";
  }
  showQuitAlert(alert);
  end(event.completed() ? "check failed (status " + std::to_string(event.status) + ")"
                        : "check failed (no answer, code " + std::to_string(code) + ")");
}

void UpdateController::showQuitAlert(const std::string& content) {
  auto s = screen();
  if (!s) return;
  UpdateAlert a;
  a.content = content;
  a.btnText1 = "确定";
  // The button may be pressed long after the run has ended and been destroyed, so the callback
  // captures the context and not this.
  AppContext* ctx = &ctx_;
  a.callback1 = [ctx] { exitApplication(*ctx); };
  s->showAlertDlg(a);
}

// ---------------------------------------------------------------------------
// The address servers

void UpdateController::start(bool forced) {
  if (phase_ != Phase::Idle) return;
  updateLobby_ = true;
  isIntime_ = false;
  // Used only if both address servers fail: onAddress then starts the application instead of
  // showing the quit alert.
  forcedByCaller_ = forced;
  phase_ = Phase::Address;
  engine::log::print("UpdateController: lobby run, start-up, the description's address from the address server");
  askAddress(ctx_.conf.UPDATE_SERVER_MAIN);
}

void UpdateController::askAddress(const std::optional<std::string>& url) {
  ++addressRequests_;
  const bool send = url && isWebAddress(*url);
  std::weak_ptr<UpdateController> weak = weak_from_this();
  // The limit runs on the frame clock; without an address the failure comes
  // on the next frame, never from inside the call that asked.
  const double limit = send ? kAddressTimeout : 0;
  // The timer and the reply both lead to onAddress, and whichever comes first disarms the other. A
  // null response tells onAddress that the time ran out or that nothing was sent.
  addressTimer_ = scheduler().add({.fn = [weak](float) {
                                     if (auto self = weak.lock()) self->onAddress(nullptr);
                                   },
                                   .interval = limit,
                                   .delay = limit,
                                   .count = 1,
                                   .owner = weak});
  if (!send) {
    engine::log::warn("UpdateController: no usable address server:", url.value_or("(none)"));
    return;
  }
  const HttpSettings settings = HttpSettings::fromValue(HttpUrl::loadSettings(ctx_.files));
  engine::HttpRequest request;
  request.url = *url;
  request.connectTimeout = settings.connectTimeout;
  request.totalTimeout = settings.totalTimeout;
  request.caFile = settings.caFile;
  request.maxBodyBytes = 64 * 1024;  // an address, not a page
  engine::HttpCallbacks callbacks;
  callbacks.onComplete = [weak](const engine::HttpResponse& response) {
    if (auto self = weak.lock()) {
      // The id is cleared first, so that onAddress does not cancel the request whose completion is
      // being delivered.
      self->addressRequest_ = 0;
      self->onAddress(&response);
    }
  };
  addressRequest_ = ctx_.http.start(std::move(request), std::move(callbacks));
}

// Handles success, failure and timeout of either address server; the phase test drops whatever
// arrives after the address is settled or the run has ended.
void UpdateController::onAddress(const engine::HttpResponse* response) {
  if (phase_ != Phase::Address) return;
  scheduler().unschedule(addressTimer_);
  // After a timeout the request may still be open. Its id is set to 0 as it is cancelled, so that
  // neither end() nor the destructor cancels it again.
  if (addressRequest_) ctx_.http.cancel(std::exchange(addressRequest_, 0));
  const bool ok = response && response->completed() && response->status == 200;
  // The body is trimmed, so an address followed by a newline is accepted. Any status but 200 gives
  // an empty string, which fails the test below.
  const std::string address = ok ? native::text::trim(response->body) : std::string();
  if (isWebAddress(address)) {
    updateInfoServer_ = address;
    return updatePlatform();
  }
  if (!response)
    engine::log::warn("UpdateController: the address server gave no answer");
  else if (!response->completed())
    engine::log::warn("UpdateController: the address server failed:", response->curlCode, response->error);
  else
    engine::log::warn("UpdateController: the address server answers no http(s) address, status", response->status);
  // The first failure finds a count of 1 and asks the second server; that one's failure finds 2
  // and falls through to the end of the run.
  if (addressRequests_ == 1) return askAddress(ctx_.conf.UPDATE_SERVER);
  end("no description address (both address servers failed)");
  if (forcedByCaller_) return startApp();
  showQuitAlert("您的网络不正常, 更新失败, 如有问题请联系客服");
}

// ---------------------------------------------------------------------------
// The description

void UpdateController::updatePlatform() {
  // Both entries meet here. The folder must exist and hold no unfinished commit before anything is
  // compared, so these tests precede every later step.
  phase_ = Phase::Description;
  UpdateFolder& folder = ctx_.updateFolder;
  if (!folder.createTopFolders()) return updateFail(Ret::OTHER_ERROR, "cannot make the update folder");
  // Nothing is compared with, or committed over, a half-done commit.
  if (UpdateJournal(folder).unfinished())
    return updateFail(Ret::OTHER_ERROR, "an earlier commit is unfinished; the next start finishes it");
  oldVersion_ = ctx_.updateFunctions.device().getAppVersionCode();
  // Only a start-up run commits deferred stages; an in-app run leaves them where they are.
  if (!isIntime_) return initOldAppVersion();  // goes on with fetchDescription()
  fetchDescription();
}

void UpdateController::fetchDescription() {
  // commitNextDeferred arrives here even after one of its stages has failed, so a run that has
  // failed or ended must stop before asking for anything.
  if (failed_ || phase_ == Phase::Ended) return;
  UpdateFolder& folder = ctx_.updateFolder;
  phase_ = Phase::Description;
  // The stage is made when something is to be fetched into it; most starts
  // have nothing to update and make none.
  Updater::Params p;
  p.tag.kind = Updater::RequestType::UPDATEINFO;
  p.url = updateInfoServer_;
  // The download goes to a file of its own, so a broken transfer or a text that does not load
  // leaves the stored description as it was.
  p.path = folder.root() + std::string(kFetchedDescription);
  if (!folder.noLinkOnTheWay(p.path)) return updateFail(Ret::UPDATEINFO, "the description's place passes a link");
  p.resType = Updater::RequestType::UPDATEINFO;
  p.maxBytes = kMaxDescriptionBytes;
  std::weak_ptr<UpdateController> weak = weak_from_this();
  p.callback = [weak](Updater& u, Status status, double) {
    if (auto self = weak.lock()) self->onUpdateInfoFinished(u, status);
  };
  download_ = makeUpdater(std::move(p));
  if (!download_->doUpdate()) updateFail(Ret::UPDATEINFO, "the description request did not start");
}

// Makes the stage on the first call and returns true at once on later ones. The copy of the
// description written into it is what commitNextDeferred reads if the stage is left for a later
// start.
bool UpdateController::makeStage() {
  if (stage_) return true;
  stage_ = UpdateStage::create(ctx_.updateFolder, UpdateStage::newRunId());
  if (!stage_) return false;
  // A hall run's stage holds the description its set is compared against.
  if (fetchedDescription_.empty()) return true;
  const std::string own = stage_->path(std::string(UpdateConfig::gameVersionName));
  return engine::FileUtils::writeFileAtomic(own, fetchedDescription_);
}

void UpdateController::initOldAppVersion() {
  phase_ = Phase::Background;
  // This is the description from the last run; it must be read now, since onUpdateInfoFinished
  // overwrites the file.
  auto stored = loadUpdateInfoFile(ctx_.updateFolder.description());
  if (stored) updateInfo_ = *stored;
  storedDescription_ = stored ? std::optional<UpdateInfo>(*stored) : std::nullopt;
  deferredRuns_ = UpdateStage::completeRuns(ctx_.updateFolder);
  recordedRun_.clear();
  commitNextDeferred();
}

// Handles the stages left by earlier runs, one commit per call: it returns while commitInSteps
// works, and the callback calls it again for the next. When none is left it sweeps the stages
// folder and goes on to fetchDescription.
void UpdateController::commitNextDeferred() {
  UpdateFolder& folder = ctx_.updateFolder;
  // Deferred stages are committed only if the stored description loads and has forceUpdate 0;
  // otherwise each is removed.
  const bool commit = storedDescription_ && storedDescription_->forceUpdate == 0;
  while (!deferredRuns_.empty()) {
    const std::string id = deferredRuns_.front();
    // Taken off the list before any work, so a stage that fails is not tried again and the loop
    // must come to an end.
    deferredRuns_.erase(deferredRuns_.begin());
    auto stage = UpdateStage::open(folder, id);
    if (!stage) continue;
    if (!commit) {
      engine::log::print("UpdateController: a deferred stage is dropped: the stored description is not unforced");
      stage->remove();
      continue;
    }
    // The stage was compared against the description its run fetched.
    auto own = loadUpdateInfoFile(stage->path(std::string(UpdateConfig::gameVersionName)));
    const UpdateInfo& info = own ? *own : *storedDescription_;
    // Stages are committed along the hall's chain, which starts at package 1 and includes the
    // portal game's packages if there is one.
    auto chain = walkChain(info, 1, portalId());
    if (!chain) {
      updateFail(Ret::OTHER_ERROR, chain.error);
      stage->remove();
      continue;
    }
    // A large set is committed over frames like any other; the description
    // step waits for it.
    return commitInSteps(*stage, info, *chain, {}, [this, id](const CommitResult& r) {
      if (r.unfinished) {
        // The unfinished commit still needs this stage, so its id is kept and the sweep below
        // passes it over.
        recordedRun_ = id;
        keepUnfinished();
      }
      if (!r.ok) {
        updateFail(r.code, r.error);
      } else if (!r.committed.empty()) {
        engine::log::print("UpdateController: committed the files of the last run", id);
      }
      // Goes on after a failure too, so that the sweep is always reached; fetchDescription decides
      // whether the run continues.
      commitNextDeferred();
    });
  }
  // Whatever is left is no one's: an older set must never come in later.
  for (const auto& id : FileUtils::listDirectory(folder.stagesRoot()))
    if (id != recordedRun_ && !updfiles::removeBelow(folder, folder.stagesRoot() + id))
      engine::log::warn("UpdateController: cannot delete the stage", id);
  fetchDescription();
}

void UpdateController::onUpdateInfoFinished(Updater& updater, Status status) {
  if (phase_ != Phase::Description) return;
  // Description downloads report no progress, so any status but FAILED means that the file has
  // arrived.
  if (status == Status::FAILED) return updateFail(Ret::UPDATEINFO, "the description did not download");
  phase_ = Phase::Decision;
  // This function runs inside the updater's own callback and still uses updater.path() below.
  // Retiring keeps the object alive until the next frame, where resetting download_ would destroy
  // it at once.
  retire(std::move(download_));
  UpdateFolder& folder = ctx_.updateFolder;
  auto bytes = FileUtils::readFile(updater.path());
  if (!FileUtils::removeFile(updater.path())) engine::log::warn("UpdateController: cannot delete", updater.path());
  auto info = bytes ? parseUpdateInfoText(*bytes) : Loaded<UpdateInfo>::fail("missing after its download");
  if (!info) return updateFail(Ret::OTHER_ERROR, "the description does not load: " + info.error);
  // Only a description that loads replaces the stored one.
  if (!folder.noLinkOnTheWay(folder.description()) || !FileUtils::writeFileAtomic(folder.description(), *bytes))
    return updateFail(Ret::OTHER_ERROR, "cannot store the description");
  updateInfo_ = *info;
  // The exact bytes are kept for makeStage, which writes them into the stage. They are moved, so
  // bytes must not be used after this.
  fetchedDescription_ = std::move(*bytes);

  // The new description has already been stored at this point, even though the hall itself is left
  // alone.
  if (!ctx_.conf.UPDATELOBBY) {
    end("the hall is not updated (UPDATELOBBY off)");
    if (!isIntime_) startApp();
    return;
  }
  // Must come before the next line, which dereferences the forceUpdate_ set in it.
  getChannelInfo();
  // An unforced start-up run opens the application here and keeps working; a forced one goes on
  // with the application still closed.
  if (!isIntime_ && !*forceUpdate_) startApp();  // the rest runs behind the application

  const std::string platform = ctx_.updateFunctions.platform();
  // With installed version 10 and apkVersion 12 the application is older; equal versions are not.
  const bool olderApp = oldVersion_ < updateInfo_->apkVersion;
  // Desktop builds keep their files: their version code never changes.
  if (olderApp && !isIntime_ && platform != "windows" && platform != "linux") {
    for (const char* top : {"res", "src"}) {
      const std::string path = folder.root() + top;
      if (!updfiles::removeBelow(folder, path)) engine::log::warn("UpdateController: cannot delete", path);
    }
    // Puts back the top folders just deleted, since the steps below may write under them.
    folder.createTopFolders();
  }
  // An Android application that is too old gets the installer instead of file lists; everything
  // else compares files from package 1 on.
  if (platform == "android" && ctx_.conf.UPDATE_APK && olderApp)
    apkStep();
  else
    getAllFlist(1);
  // The installed games follow, unless the run stopped at the offer of an
  // installer already on the card.
  if (isIntime_ && !failed_ && !installOffered_) updateAllGames();
}

void UpdateController::getChannelInfo() {
  // Takes over the force flag and folds the description's point information, if it has some, into
  // the preferences for this channel, device and player.
  forceUpdate_ = updateInfo_->forced();
  if (updateInfo_->pointInfo)
    PointUpdateUtil::fold(*ctx_.userDefault, ctx_.conf.CHANNEL_ID, ctx_.updateFunctions.device().getDeviceId(),
                          loggedIn(ctx_), *updateInfo_->pointInfo);
}

// No value or 0 means that walkChain adds no portal game.
std::optional<std::int64_t> UpdateController::portalId() {
  return ToolKitProduct::isSinglePack(ctx_).second;
}

// ---------------------------------------------------------------------------
// Shared

void UpdateController::startApp() {
  // Several paths may ask for the start, such as an unforced decision followed by a later step;
  // only the first one has an effect.
  if (started_) return;
  started_ = true;
  screen_.reset();  // the login scene replaces it
  // A starter given to create() goes before the context's own; with neither, nothing is started.
  AppStarter* starter = starter_ ? starter_ : ctx_.enter_game.get();
  if (starter) starter->start();
}

void UpdateController::quitApp() { exitApplication(ctx_); }

void UpdateController::abandon(std::string why) {
  if (phase_ == Phase::Ended) return;
  // With the flag already set, startApp returns at once for the rest of the run's life.
  started_ = true;  // a reply already on its way starts nothing
  screen_.reset();
  end("abandoned: " + why);
}

void UpdateController::removeCache() { UpdateJournal(ctx_.updateFolder).removeCache(); }

void UpdateController::keepUnfinished() {
  // The record needs its stage, and the committed files are a mixture until
  // the next start finishes the moves: nothing reads them meanwhile.
  stage_.reset();
  // False turns the committed files off for file lookups, so that old and new files are not read
  // side by side.
  ctx_.updateFolder.useCommitted(ctx_.files, false);
  engine::log::error("UpdateController: a commit stopped halfway; the packaged files are used until the next start");
}

// Ends the run once; the first outcome stands and later calls do nothing. It does not start the
// application, so callers that want that call startApp themselves.
void UpdateController::end(std::string outcome) {
  if (phase_ == Phase::Ended) return;
  // Set before anything is cancelled, so that a callback set off by the clean-up finds the run
  // ended and returns.
  phase_ = Phase::Ended;
  outcome_ = std::move(outcome);
  engine::log::print("UpdateController: run ended: " + outcome_);
  check_.reset();
  scheduler().unschedule(addressTimer_);
  if (addressRequest_) ctx_.http.cancel(std::exchange(addressRequest_, 0));
  for (auto& [id, u] : flistUpdaters_) retire(std::move(u));
  flistUpdaters_.clear();
  retire(std::move(download_));
  scheduler().unschedule(commitTimer_);
  dropCommit();
  // A complete stage is left on disk, where the next start-up run finds it through completeRuns; a
  // partial one is of no use and is removed.
  if (stage_ && !stage_->isComplete()) stage_->remove();
  // Leave the context's list after the callback that ended the run.
  AppContext* ctx = &ctx_;
  const UpdateController* me = this;
  // The removal waits a frame because the list may hold the last reference, and erasing it now
  // would destroy the run while its own code is still on the stack.
  endTimer_ = scheduler().nextFrame([ctx, me] {
    auto& runs = ctx->updateRuns;
    auto it = std::find_if(runs.begin(), runs.end(), [me](const auto& r) { return r.get() == me; });
    if (it == runs.end()) return;
    auto keep = std::move(*it);  // destroyed after the list is consistent
    runs.erase(it);
    // Called when the run is already off the list, so the function may add a new run. It is moved
    // out of the run first.
    if (auto next = std::move(keep->onEnded_)) next();
  });
}

// Cancels an updater but destroys it only on the next frame, because the caller may be running
// inside that updater's callback. Null is accepted, so end() can pass download_ whether or not one
// is open.
void UpdateController::retire(std::unique_ptr<Updater> updater) {
  if (!updater) return;
  updater->cancel();
  retired_.push_back(std::move(updater));
  // One timer serves all updaters retired in the same frame, since it clears the whole list.
  if (retireTimer_ && scheduler().isScheduled(retireTimer_)) return;
  std::weak_ptr<UpdateController> weak = weak_from_this();
  retireTimer_ = scheduler().nextFrame([weak] {
    if (auto self = weak.lock()) self->retired_.clear();
  });
}

std::unique_ptr<Updater> UpdateController::makeUpdater(Updater::Params params) {
  // Set here so that every updater made through this function shares the run's stall limit.
  params.stallTimeout = stallTimeout_;
  return std::make_unique<Updater>(ctx_.http, std::move(params));
}

}  // namespace hall
