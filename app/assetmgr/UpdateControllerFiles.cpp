// The manifest step, the downloads, the end of the downloads and the
// failure path of an update run.
#include <algorithm>
#include <cmath>

#include "app/assetmgr/PackageChain.h"
#include "app/assetmgr/UpdateController.h"
#include "app/assetmgr/UpdateJournal.h"
#include "app/assetmgr/UpdateNeeds.h"
#include "app/hall/base/AppContext.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"

namespace hall {
namespace {

using engine::FileUtils;
using Status = UpdateConfig::UpdateStatus;

constexpr const char* kUpdating = "正在更新,请稍后";
constexpr const char* kUpdatingDots = "正在更新,请稍后......";
constexpr const char* kCommitting = "加载资源中，不会消耗流量";

}  // namespace

// Walks the chain from startId and sorts its packages into current ones, which are skipped, and
// ones behind, whose manifests are requested at once. needPackages_ must be complete before the
// first manifest arrives, because onDownLoadFlist() counts against its size.
void UpdateController::getAllFlist(int startId) {
  phase_ = Phase::Manifests;
  flistDownCount_ = 0;
  needDownloadSize_ = hasDownloadSize_ = 0;
  queue_.clear();
  // A game's chain has no portal step: it ends at the public package.
  auto chain = walkChain(*updateInfo_, startId, updateLobby_ ? portalId() : std::nullopt);
  if (!chain) return updateFail(Ret::OTHER_ERROR, chain.error);
  chain_ = *chain;
  UpdateFolder& folder = ctx_.updateFolder;
  for (int id : chain_) {
    const PackageRec& p = *updateInfo_->package(id);
    if (!updateLobby_)
      if (auto problem = gamePackageProblem(p)) return updateFail(Ret::OTHER_ERROR, *problem);
    auto path = folder.currentManifest(p);
    // A missing local manifest is normal for a game that was never installed. For a lobby package
    // it is an error and falls through to the failure below.
    if (!path && !updateLobby_) {
      // Never installed: the manifest, then the whole zip.
      needPackages_.push_back(id);
      downLoadFlist(p);
      if (failed_) return;
      continue;
    }
    auto local = path ? loadManifestFile(*path) : Loaded<Manifest>::fail("no local manifest");
    if (!local) return updateFail(Ret::OTHER_ERROR, p.flistPath + ": " + local.error);
    // Equal or newer counts as current, so nothing is downgraded: with version 12 here, a listed
    // 12 or 11 is skipped and 13 is fetched.
    if (local->version >= p.version) continue;
    // The old manifest is kept for queueAll(), which compares it with the new one. A package
    // without an entry there has nothing to compare with.
    oldManifests_[id] = *local;
    needPackages_.push_back(id);
    downLoadFlist(p);
    // downLoadFlist() can fail the run during the call. Going on would send requests for a run
    // that is already over.
    if (failed_) return;
  }
  if (!needPackages_.empty()) return;
  // The run is ended first and the application started after it, the same order as after a commit.
  end("nothing to update");
  if (startupForced()) startApp();
}

void UpdateController::downLoadFlist(const PackageRec& p) {
  // A run makes its stage when it first needs one.
  if (!makeStage()) return updateFail(Ret::OTHER_ERROR, "cannot make the run's stage");
  auto path = stage_->pendingManifest(p);
  if (!path) return updateFail(Ret::OTHER_ERROR, "no place for " + p.flistPath);
  Updater::Params params;
  params.tag.kind = Updater::RequestType::FLIST;
  params.tag.packageId = p.id;
  // Both addresses are plain prefixes joined to the listed path; no separator is added here, so
  // they must bring their own.
  params.url = updateInfo_->updateUrl.mainUrl + p.flistPath;
  params.backurl = updateInfo_->updateUrl.reserveUrl + p.flistPath;
  params.path = *path;
  params.resType = Updater::RequestType::FLIST;
  params.maxBytes = kMaxManifestBytes;
  // The run owns the updater and the updater owns this callback. A strong pointer would close that
  // circle and keep both alive.
  std::weak_ptr<UpdateController> weak = weak_from_this();
  params.callback = [weak](Updater& u, Status status, double) {
    if (auto self = weak.lock()) self->onDownLoadFlist(u, status);
  };
  // One slot per package id, so the manifest requests can run side by side, unlike the single
  // download_ of the queue.
  auto& slot = flistUpdaters_[p.id];
  slot = makeUpdater(std::move(params));
  if (!slot->doUpdate()) updateFail(Ret::NETWORK_ERROR, "the manifest request did not start");
}

void UpdateController::onDownLoadFlist(Updater& updater, Status status) {
  // After one manifest has failed the phase is no longer Manifests, so the replies of the others
  // stop here.
  if (phase_ != Phase::Manifests) return;
  const int id = updater.tag().packageId;
  if (status == Status::FAILED) return updateFail(codeOf(updater), "the manifest of package " + std::to_string(id));
  ++flistDownCount_;
  auto manifest = loadManifestFile(updater.path());
  if (!manifest) return updateFail(Ret::OTHER_ERROR, "the new manifest of package " + std::to_string(id) + ": " + manifest.error);
  if (!updateLobby_)
    if (auto problem = gameManifestProblem(*updateInfo_->package(id), *manifest))
      return updateFail(Ret::OTHER_ERROR, *problem);
  newManifests_[id] = *manifest;
  // The last manifest to arrive starts the queue, whichever package it belongs to. With three
  // packages behind, the first two replies are just stored and the third goes on to queueAll().
  if (flistDownCount_ < needPackages_.size()) return;
  queueAll();
}

// The queue in chain order, whatever order the manifests came in.
void UpdateController::queueAll() {
  // Taken once, before the loop, so every package is compared against the same picture of the
  // installed files.
  const CurrentMd5 current = currentMd5In(ctx_.updateFolder);
  for (int id : needPackages_) {
    auto it = oldManifests_.find(id);
    NeedDownload need = updateNeedDownloadFiles(it == oldManifests_.end() ? nullptr : &it->second,
                                                newManifests_.at(id), current);
    const PackageRec& p = *updateInfo_->package(id);
    if (need.zip) {
      // A queue item is either a package id, meaning its whole zip, or a manifest row, meaning one
      // file. updateResource() tells them apart by type.
      queue_.emplace_back(id);
      needDownloadSize_ += p.zipSize;
      bytesTotal_ += static_cast<std::int64_t>(p.zipSize);
      continue;
    }
    for (auto& row : need.files) {
      // Progress weight and bytes are counted apart: a file weighs 1 whatever its size, a zip
      // weighs its zipSize. A zip of 30 and five files make a weight of 35. A row without a size
      // adds nothing to the byte total.
      needDownloadSize_ += 1;
      bytesTotal_ += row.size.value_or(0);
      queue_.emplace_back(std::move(row));
    }
  }
  // The phase must change before the first request, because onResourceUpdate() and the transfer
  // callback ignore anything outside Downloads.
  phase_ = Phase::Downloads;
  currentDownloadIndex_ = 0;
  engine::log::print("UpdateController:", queue_.size(), "downloads for", needPackages_.size(), "packages");
  if (startupForced())
    if (auto s = screen()) s->showLoadingBar({kUpdating, queue_});
  if (!queue_.empty()) return updateResource();
  // Only manifests changed.
  onDownloadCompleted();
}

// Starts the one item at currentDownloadIndex_. onResourceUpdate() raises the index and calls back
// here, so the queue runs strictly one after another.
void UpdateController::updateResource() {
  if (currentDownloadIndex_ >= queue_.size()) return;
  const UpdateQueueItem& item = queue_[currentDownloadIndex_];
  Updater::Params params;
  std::weak_ptr<UpdateController> weak = weak_from_this();
  if (const auto* row = std::get_if<ManifestRow>(&item)) {
    auto path = stage_->pendingFile(row->name);
    if (!path) return updateFail(Ret::OTHER_ERROR, "no place for " + row->name);
    params.tag = {Updater::RequestType::RES, 0, row->md5, row->name};
    params.url = updateInfo_->updateUrl.mainUrl + row->name;
    params.backurl = updateInfo_->updateUrl.reserveUrl + row->name;
    params.path = *path;
    params.resType = Updater::RequestType::RES;
    // A single file is checked against the MD5 and size of its manifest row. A zip gets no such
    // values here, just the upper limit on its bytes.
    params.md5 = row->md5;
    params.size = row->size;
    params.maxBytes = kMaxPackageBytes;
  } else {
    const PackageRec& p = *updateInfo_->package(std::get<int>(item));
    auto path = stage_->zipFile(p);
    if (!path) return updateFail(Ret::OTHER_ERROR, "no place for " + p.zipFile());
    params.tag = {Updater::RequestType::ZIP, p.id, {}, {}};
    params.url = updateInfo_->downloadUrl.mainUrl + p.zipFile();
    params.backurl = updateInfo_->downloadUrl.reserveUrl + p.zipFile();
    params.path = *path;
    params.resType = Updater::RequestType::ZIP;
    params.maxBytes = kMaxPackageBytes;
  }
  params.callback = [weak](Updater& u, Status status, double progress) {
    if (auto self = weak.lock()) self->onResourceUpdate(u, status, progress);
  };
  params.onTransfer = [weak](std::int64_t received, std::int64_t) {
    if (auto self = weak.lock(); self && self->phase_ == Phase::Downloads) self->reportDetail(received);
  };
  // The previous updater has already been moved out by retire(). Assigning over it here would
  // destroy it while its own callback is still on the stack.
  download_ = makeUpdater(std::move(params));
  if (!download_->doUpdate()) updateFail(Ret::NETWORK_ERROR, "the download did not start");
}

void UpdateController::onResourceUpdate(Updater& updater, Status status, double progress) {
  if (phase_ != Phase::Downloads) return;
  const bool zip = updater.tag().kind == Updater::RequestType::ZIP;
  const double weight = zip ? updateInfo_->package(updater.tag().packageId)->zipSize : 1.0;
  // Finished weight plus the share of the current item. With 30 of 35 done and a file of weight 1
  // at 50 percent, 30.5 / 35 gives about 87 percent.
  if (status == Status::PROGRESS) return reportPercent(percentOf(hasDownloadSize_ + progress / 100 * weight));
  if (status == Status::FAILED) {
    const UpdaterTag& t = updater.tag();
    return updateFail(codeOf(updater), zip ? "the zip of package " + std::to_string(t.packageId) : t.name);
  }
  hasDownloadSize_ += weight;
  // A false return means the run has already been failed and ended, so nothing after this may
  // touch the queue.
  if (!zip && !onDownloadOneFile(updater)) return;
  // The size on disk is added and not the listed one, so the detail line follows what really
  // arrived.
  const auto size = FileUtils::fileSize(updater.path()).value_or(0);
  bytesDone_ += static_cast<std::int64_t>(size);
  ++currentDownloadIndex_;
  retire(std::move(download_));
  reportPercent(percentOf(hasDownloadSize_));
  reportDetail(0);
  if (currentDownloadIndex_ < queue_.size()) return updateResource();
  // The phase changes before the short wait, so a stray download callback during it is ignored.
  phase_ = Phase::Commit;
  std::weak_ptr<UpdateController> weak = weak_from_this();
  commitTimer_ = scheduler().add({.fn = [weak](float) {
                                    if (auto self = weak.lock()) self->onDownloadCompleted();
                                  },
                                  .interval = kCommitDelay,
                                  .delay = kCommitDelay,
                                  .count = 1,
                                  .owner = weak});
}

bool UpdateController::onDownloadOneFile(const Updater& updater) {
  // The downloader hashed the bytes as they came; the file must be there.
  if (!FileUtils::isFile(updater.path())) {
    updateFail(Ret::OTHER_ERROR, updater.tag().name + " is missing after its download");
    return false;
  }
  return true;
}

double UpdateController::percentOf(double doneWeight) const {
  // A queue that weighs nothing is done when it is done.
  if (needDownloadSize_ <= 0) return 100;
  // Capped at 100, because the weight under way can exceed the total by rounding.
  return std::min(100.0, doneWeight / needDownloadSize_ * 100);
}

void UpdateController::reportPercent(double percent) {
  if (!updateLobby_) {
    // Repeats and drops are swallowed: 40, 35, 40, 41 sends 40 and 41. lastPercent_ starts at -1,
    // so a first 0 still goes out.
    if (*forceUpdate_ && percent > lastPercent_) {
      lastPercent_ = percent;
      broadcastGame(percent);
    }
    return;
  }
  if (startupForced())
    if (auto s = screen()) s->updateLoadingBar(percent, kUpdatingDots);
}

void UpdateController::reportDetail(std::int64_t bytesUnderWay) {
  auto s = screen();
  if (!s || !startupForced()) return;
  // bytesDone_ covers finished items and the argument the one under way: 3000 done and 500
  // received show as 3500. Between items the argument is 0.
  s->showDetail({currentDownloadIndex_, queue_.size(), bytesDone_ + bytesUnderWay, bytesTotal_});
}

// Reached from the timer after the last download, or straight from queueAll() when the queue is
// empty. The run may have been ended during the wait, hence the check.
void UpdateController::onDownloadCompleted() {
  if (failed_ || phase_ == Phase::Ended) return;
  phase_ = Phase::Commit;
  if (!updateLobby_) return commitGame();
  if (!startupForced()) return deferToNextStart();
  if (auto s = screen()) s->showZipContent(kCommitting);
  // The raw this is enough here, since the run itself stores the callback and calls it from its
  // own step.
  commitInSteps(*stage_, *updateInfo_, chain_, {}, [this](const CommitResult& r) {
    // This comes before updateFail(), whose end() disposes of the stage, so a commit that stopped
    // halfway is dealt with first.
    if (r.unfinished) keepUnfinished();
    if (!r.ok) return updateFail(r.code, r.error);
    end("committed " + std::to_string(r.committed.size()) + " packages");
    startApp();
  });
}

void UpdateController::commitInSteps(const UpdateStage& stage, const UpdateInfo& info, const std::vector<int>& chain,
                                     UpdateJournal::Checkpoint at, std::function<void(const CommitResult&)> then) {
  commit_ = UpdateJournal(ctx_.updateFolder, std::move(at)).begin(stage, info, chain);
  afterCommit_ = std::move(then);
  // Lets this call notice that `then` began a new commit inside stepCommit(). If this one is 1 and
  // the new one 2, the numbers differ and no second timer is put over the one the new commit has
  // set.
  const std::uint64_t mine = ++commitGeneration_;
  stepCommit();
  // Done at once, or what followed it began another commit with its own steps.
  if (!commit_ || commitGeneration_ != mine) return;
  std::weak_ptr<UpdateController> weak = weak_from_this();
  // Interval 0 and no count: it fires each frame until stepCommit() or dropCommit() unschedules
  // it.
  commitStepTimer_ = scheduler().add({.fn = [weak](float) {
                                        if (auto self = weak.lock()) self->stepCommit();
                                      },
                                      .interval = 0,
                                      .owner = weak});
}

void UpdateController::stepCommit() {
  if (!commit_) return;
  const bool done = commit_->step(commitBudget_);
  ++commitSteps_;
  longestCommitStep_ = std::max(longestCommitStep_, commit_->lastWork());
  if (!done) return;
  scheduler().unschedule(commitStepTimer_);
  // Both members are emptied before `then` runs, because `then` may begin another commit that
  // fills them again. The local keeps the finished commit alive while its result is read.
  const std::unique_ptr<UpdateJournal::Commit> finished = std::move(commit_);
  auto then = std::move(afterCommit_);
  // The result is dropped if the run ended in the meantime, so a finished commit cannot start the
  // application for it.
  if (!failed_ && phase_ != Phase::Ended) then(finished->result());
}

void UpdateController::dropCommit() {
  scheduler().unschedule(commitStepTimer_);
  afterCommit_ = nullptr;
  if (!commit_) return;
  // Read before the reset, which destroys the commit. One that was not yet recorded is simply
  // dropped; for a recorded one the journal in the folder is asked whether moves are still open.
  const bool recorded = commit_->recorded();
  commit_.reset();
  if (recorded && UpdateJournal(ctx_.updateFolder).unfinished()) keepUnfinished();
}

void UpdateController::deferToNextStart() {
  // The next start-up run commits the stage when the stored description is
  // not forced; it needs the description the set was compared against.
  const std::string own = stage_->path(std::string(UpdateConfig::gameVersionName));
  // Marking comes before the older stages are removed, so a failure here leaves them as they were.
  if (!FileUtils::isFile(own) || !stage_->markComplete()) return updateFail(Ret::OTHER_ERROR, "cannot mark the stage complete");
  // A newer complete set makes every older one stale.
  for (const auto& id : UpdateStage::completeRuns(ctx_.updateFolder))
    if (id != stage_->runId())
      if (auto old = UpdateStage::open(ctx_.updateFolder, id)) old->remove();
  end("deferred to the next start");
}

UpdateController::Ret UpdateController::codeOf(const Updater& updater) {
  // Bytes of the listed length but another MD5 are not the file; every other
  // failure (a body cut short or running past its size included, which a
  // 404 page can do) is the transfer's.
  return updater.failure() == Updater::Failure::Md5 ? Ret::MD5_ERROR : Ret::NETWORK_ERROR;
}

void UpdateController::updateFail(Ret code, const std::string& why) {
  const int n = static_cast<int>(code);
  const std::string_view name = UpdateConfig::retTypeName(code);
  engine::log::error("[ERROR]: 更新失败: " + std::to_string(n) + " : " + (name.empty() ? "-1" : std::string(name)),
                     why);
  // A failed background commit is logged and nothing more: failed_ stays false, so the run can
  // still fetch its description.
  if (phase_ == Phase::Background) return;  // the run goes on with the description
  // The first failure decides the code and the outcome. Later ones are logged above and change
  // nothing.
  if (failed_ || phase_ == Phase::Ended) return;
  failed_ = true;
  updateRetType_ = code;
  // Saved because end() sets the phase to Ended, while the choice at the bottom depends on where
  // the run failed.
  const Phase at = phase_;
  // The stage goes in end(): nothing of this run is committed later.
  const bool descriptionStep = at == Phase::Description || at == Phase::Decision;
  end("failed: " + std::to_string(n) + " " + std::string(name));
  if (!updateLobby_) {
    // Sent after end(), and by forced game runs alone; an unforced one fails without a message.
    if (*forceUpdate_) broadcastGame(kGameFailed);
    return;
  }
  // A start-up run that is not forced starts the application here if it failed at the description
  // or the decision. One that failed later, say at its manifests, does not; a forced one does at
  // any step that gets here.
  if (!isIntime_ && (startupForced() || descriptionStep)) startApp();
}

}  // namespace hall
