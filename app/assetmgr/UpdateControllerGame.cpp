// Game runs: one sub-game package chain fetched and committed while the hall
// keeps running, and the in-app refresh of the installed games.
#include <algorithm>

#include "app/assetmgr/PackageChain.h"
#include "app/assetmgr/UpdateController.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/MsgNames.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"

namespace hall {
namespace {

using engine::FileUtils;

bool isGamePackage(int id) { return id >= 100000 || id == UpdateConfig::GAMEPUBLIC_PACKAGE_ID; }

}  // namespace

bool UpdateController::updateGame(int packageId, bool force) {
  if (phase_ != Phase::Idle) return false;  // one run per controller
  updateLobby_ = false;
  forceUpdate_ = force;
  isIntime_ = false;
  phase_ = Phase::Manifests;
  engine::log::print("UpdateController: game run", packageId, force ? "forced" : "not forced");
  if (!ctx_.conf.UPDATE_GAME) {
    end("games are not updated (UPDATE_GAME off)");
    return false;
  }
  const UpdateFolder& folder = ctx_.updateFolder;
  const std::string pending = folder.pendingDescription();
  auto info = loadUpdateInfoFile(FileUtils::isFile(pending) ? pending : folder.description());
  if (!info) {
    end("no description: " + info.error);
    return false;
  }
  updateInfo_ = *info;
  updateGameId_ = packageId;
  inUpdateGame_ = true;
  getAllFlist(packageId);
  inUpdateGame_ = false;
  // A failure during the call still counts as a run: its -1 comes next frame.
  return failed_ || !needPackages_.empty();
}

// The hall holds the lobby packages' files while it runs: a game run may
// change only game packages, inside their own folders.
std::optional<std::string> UpdateController::gamePackageProblem(const PackageRec& p) const {
  const std::string id = std::to_string(p.id);
  if (!isGamePackage(p.id)) return "package " + id + " on a game's chain is not a game package";
  const std::string folder = p.folder();
  if (!isConfinedPackageFolder(p.zipPath, p.packageName) || !p.flistPath.starts_with(folder))
    return "package " + id + ": its manifest lies outside its folder " + folder;
  for (const auto& [otherId, other] : updateInfo_->packages) {
    if (isGamePackage(otherId)) continue;
    if (other.folder().starts_with(folder)) return "package " + id + ": its folder " + folder + " meets the hall's " + other.folder();
    // A game may lie inside a hall folder ("res/"), away from its rows.
    auto path = ctx_.updateFolder.currentManifest(other);
    auto hall = path ? loadManifestFile(*path) : Loaded<Manifest>::fail("none");
    if (!hall) continue;
    for (const auto& row : hall->fileInfoList)
      if (row.name.starts_with(folder)) return "package " + id + ": its folder " + folder + " holds the hall's " + row.name;
  }
  return std::nullopt;
}

std::optional<std::string> UpdateController::gameManifestProblem(const PackageRec& p, const Manifest& m) const {
  const std::string folder = p.folder();
  for (const auto& row : m.fileInfoList)
    if (!row.name.starts_with(folder))
      return "package " + std::to_string(p.id) + " lists " + row.name + " outside its folder " + folder;
  return std::nullopt;
}

void UpdateController::commitGame() {
  if (refresh_ && ctx_.gameController) return end("not committed: a game is entered");
  commitInSteps(*stage_, *updateInfo_, chain_, commitCheckpoint_, [this](const CommitResult& r) {
    if (r.unfinished) keepUnfinished();
    if (!r.ok) return updateFail(r.code, r.error);
    end("committed " + std::to_string(r.committed.size()) + " packages");
    if (*forceUpdate_) broadcastGame(kGameDone);
  });
}

engine::Value UpdateController::progressRecord() const {
  return engine::Value::record({{"filesDone", static_cast<std::int64_t>(currentDownloadIndex_)},
                                {"filesTotal", static_cast<std::int64_t>(queue_.size())},
                                {"bytesDone", bytesDone_},
                                {"bytesTotal", bytesTotal_}});
}

void UpdateController::broadcastGame(double value) {
  if (gameReported_) return;
  if (value == kGameDone || value == kGameFailed) gameReported_ = true;
  MsgArgs args{engine::Value(static_cast<std::int64_t>(updateGameId_)), engine::Value(value), progressRecord()};
  if (!inUpdateGame_) {
    ctx_.bus.sendMsg(MSG_GAME_UPDATE_PROGRESS, args);
    return;
  }
  // The caller has not seen the result yet: it would miss the broadcast.
  AppContext* ctx = &ctx_;
  scheduler().nextFrame([ctx, args] { ctx->bus.sendMsg(MSG_GAME_UPDATE_PROGRESS, args); });
}

void UpdateController::updateAllGames() {
  if (!updateInfo_) return;
  std::vector<int> ids;
  for (const auto& [id, p] : updateInfo_->packages)
    if (id >= 100000 && FileUtils::isFile(ctx_.updateFolder.committed(p.flistPath))) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  engine::log::print("UpdateController: refreshing", ids.size(), "installed games");
  refreshGames(ctx_, std::move(ids), 0);
}

void UpdateController::refreshGames(AppContext& ctx, std::vector<int> ids, std::size_t next) {
  if (next >= ids.size()) return;
  // Its files would change under the game being played.
  if (ctx.gameController) {
    engine::log::print("UpdateController: a game is entered; the installed games are not refreshed");
    return;
  }
  auto run = create(ctx);
  run->refresh_ = true;
  const int id = ids[next];
  AppContext* c = &ctx;
  run->onEnded_ = [c, ids = std::move(ids), next] { refreshGames(*c, ids, next + 1); };
  (void)run->updateGame(id, false);  // the next game follows when this run has ended
}

}  // namespace hall
