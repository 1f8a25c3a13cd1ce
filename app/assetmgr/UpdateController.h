#pragma once
// One lobby update run, from the check to its end: a state machine moved on
// by the frame loop's HTTP completions and timers.
//
//   check        POST of the targeted-update record, one failover
//                (or, by start(), the address servers: a GET to the main
//                and then the backup one, 3 s each)
//   description  background commit of the last run's complete stage
//                (start-up runs only; over frames like the end's), then
//                the description download
//   decision     forced or not, the installer, or the manifest step
//   manifests    the new manifests of the packages behind, side by side
//   downloads    the queue, one at a time, into the run's own stage
//   commit       0.1 s after the last download: the verified stage as a
//                whole (forced start-up runs), a bounded share of it each
//                frame, or the stage marked complete for the next start
//                (the others)
//   ended        one log line names the outcome
//
// A game run (updateGame) takes one package chain of a sub-game the same
// way, without a screen, and commits it at the end of its downloads; a
// forced one reports MSG_GAME_UPDATE_PROGRESS.
//
// A run starts the application at most once, whatever road it takes. From
// its first failure on it is over: late replies are dropped and nothing
// more is fetched, committed or shown. The run keeps itself alive (in the
// context's list of runs) until it ends, also when its screen is gone.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/assetmgr/AppStarter.h"
#include "app/assetmgr/UpdateConfig.h"
#include "app/assetmgr/UpdateInfo.h"
#include "app/assetmgr/UpdateJournal.h"
#include "app/assetmgr/UpdateScreen.h"
#include "app/assetmgr/UpdateStage.h"
#include "app/assetmgr/Updater.h"
#include "engine/base/Scheduler.h"
#include "engine/network/HttpClient.h"

namespace hall {

struct AppContext;
class HttpUtil;
struct HttpEvent;

class UpdateController : public std::enable_shared_from_this<UpdateController> {
 public:
  using Ret = UpdateConfig::UpdateRetType;
  enum class Phase { Idle, Address, Check, Background, Description, Decision, Installer, Manifests, Downloads, Commit, Ended };

  // A run on the screen (start-up) or without one (in-app); starter: who
  // starts the application (the context's when null). The context keeps it
  // until it ends.
  static std::shared_ptr<UpdateController> create(AppContext& ctx, std::weak_ptr<UpdateScreen> screen = {},
                                                  AppStarter* starter = nullptr);
  ~UpdateController();
  UpdateController(const UpdateController&) = delete;
  UpdateController& operator=(const UpdateController&) = delete;

  // Starts a lobby run; isIntime true for the in-app run.
  void startPointUpdate(bool isIntime);

  // A start-up lobby run whose description address comes from the address
  // servers (UPDATE_SERVER_MAIN, then UPDATE_SERVER) instead of the check.
  // When neither gives one, a forced run starts the application and any
  // other offers only quitting.
  void start(bool forced);
  static constexpr double kAddressTimeout = 3.0;

  // A game run for the chain of packageId, without a screen. False when
  // there is nothing to fetch (the caller enters the game at once): the
  // update of games is off, there is no description, or the chain is
  // current. True when the run goes on by itself: manifests, downloads, the
  // commit of the chain, also when it failed during the call. A forced run
  // broadcasts MSG_GAME_UPDATE_PROGRESS (id, value, the progress record):
  // rising percents, then 1000 once the commit is in place, or -1 once
  // instead; never from inside this call. A run that is not forced reports
  // nothing.
  [[nodiscard]] bool updateGame(int packageId, bool force);
  // The in-app run's refresh of the installed games: one game run after
  // another in ascending id order, not forced; none while a sub-game is
  // entered.
  void updateAllGames();
  static constexpr double kGameDone = 1000, kGameFailed = -1;

  // Tests kill the process inside a game run's commit.
  void setCommitCheckpoint(UpdateJournal::Checkpoint at) { commitCheckpoint_ = std::move(at); }
  // The commit of the end of the downloads runs a step a frame, each of
  // about this many units of work (UpdateJournal::Commit), so the window
  // keeps drawing; tests and benchmarks change it.
  static constexpr std::uint64_t kCommitBudget = 4 << 20;
  void setCommitBudget(std::uint64_t units) { commitBudget_ = units; }
  // The most work one step of this run's commit did, and the frames it took.
  std::uint64_t longestCommitStep() const { return longestCommitStep_; }
  std::size_t commitSteps() const { return commitSteps_; }

  // Downloads that receive nothing this long fail (30 s; tests shorten it).
  void setStallTimeout(std::chrono::milliseconds limit) { stallTimeout_ = limit; }

  // Ends the run where it is: requests cancelled, timers stopped, an
  // unfinished stage deleted; the application is not started by it.
  void abandon(std::string why);

  // Deletes the update folder (aside first, so a crash leaves it whole or gone).
  void removeCache();
  // The installer's path, offered by the hall and installed from there.
  void installApk(const std::string& path);

  Phase phase() const { return phase_; }
  bool ended() const { return phase_ == Phase::Ended; }
  bool failed() const { return failed_; }
  Ret retType() const { return updateRetType_; }
  // "committed", "nothing to update", "deferred", "failed: ..." once ended.
  const std::string& outcome() const { return outcome_; }
  std::optional<bool> forceUpdate() const { return forceUpdate_; }
  bool isIntime() const { return isIntime_; }
  bool updateLobby() const { return updateLobby_; }
  int updateGameId() const { return updateGameId_; }
  const std::vector<int>& needPackages() const { return needPackages_; }
  const std::vector<UpdateQueueItem>& needDownloadFiles() const { return queue_; }
  double needDownloadSize() const { return needDownloadSize_; }
  double hasDownloadSize() const { return hasDownloadSize_; }

  // Free bytes for the installer: the host's answer on Android (0 when it
  // fails), 1000 MiB elsewhere.
  std::int64_t getAndroidSDAvailableBytes();

  // The size line of the installer offer: the size in whole MiB.
  static std::string downloadApkText(std::int64_t apkSize);
  static constexpr double kCommitDelay = 0.1;

  struct Private;  // construction goes through create()
  UpdateController(AppContext& ctx, std::weak_ptr<UpdateScreen> screen, AppStarter* starter, const Private&);

 private:
  // --- check and description (UpdateController.cpp) ---------------------
  void doStart(const std::string& url);
  void pointUpdateCallback(const HttpEvent& event);
  void checkFailed(const HttpEvent& event);
  void askAddress(const std::optional<std::string>& url);
  void onAddress(const engine::HttpResponse* response);
  // The alert whose only button quits (start-up runs; nothing without a screen).
  void showQuitAlert(const std::string& content);
  void updatePlatform();
  // The background commit of the complete stages, one after another, then
  // fetchDescription().
  void initOldAppVersion();
  void commitNextDeferred();
  void fetchDescription();
  // The run's stage, made on first need; false when it cannot be.
  bool makeStage();
  void onUpdateInfoFinished(Updater& updater, UpdateConfig::UpdateStatus status);
  void getChannelInfo();
  std::optional<std::int64_t> portalId();

  // --- manifests, downloads and the end (UpdateControllerFiles.cpp) -------
  void getAllFlist(int startId);
  void downLoadFlist(const PackageRec& p);
  void onDownLoadFlist(Updater& updater, UpdateConfig::UpdateStatus status);
  void queueAll();
  void updateResource();
  void onResourceUpdate(Updater& updater, UpdateConfig::UpdateStatus status, double progress);
  bool onDownloadOneFile(const Updater& updater);
  void onDownloadCompleted();
  // The commit of the run's stage, a step now and one each frame after;
  // then `then` with its result, unless the run ended meanwhile.
  void commitInSteps(const UpdateStage& stage, const UpdateInfo& info, const std::vector<int>& chain,
                     UpdateJournal::Checkpoint at, std::function<void(const CommitResult&)> then);
  void stepCommit();
  // An ended run's commit: a recorded one makes its moves first.
  void dropCommit();
  void deferToNextStart();
  double percentOf(double doneWeight) const;
  void reportDetail(std::int64_t bytesUnderWay);
  void updateFail(Ret code, const std::string& why = {});
  static Ret codeOf(const Updater& updater);

  // --- game runs (UpdateControllerGame.cpp) -------------------------------
  std::optional<std::string> gamePackageProblem(const PackageRec& p) const;
  std::optional<std::string> gameManifestProblem(const PackageRec& p, const Manifest& m) const;
  void commitGame();
  void reportPercent(double percent);
  void broadcastGame(double value);
  engine::Value progressRecord() const;
  static void refreshGames(AppContext& ctx, std::vector<int> ids, std::size_t next);

  // --- the installer (UpdateControllerApk.cpp) -----------------------------
  void apkStep();
  void showInstallApkDlg();
  void showDownloadApkDlg();
  void downloadApk();
  void onDownloadApk(Updater& updater, UpdateConfig::UpdateStatus status, double progress);
  void onApkFinished(const std::string& path);

  // --- shared ---------------------------------------------------------------
  std::shared_ptr<UpdateScreen> screen() const;
  bool startupForced() const;
  void startApp();
  void quitApp();
  // After a commit that stopped halfway.
  void keepUnfinished();
  void end(std::string outcome);
  // Keeps a finished download until the next frame: it may be the one
  // whose callback is running.
  void retire(std::unique_ptr<Updater> updater);
  std::unique_ptr<Updater> makeUpdater(Updater::Params params);
  engine::Scheduler& scheduler();

  AppContext& ctx_;
  std::chrono::milliseconds stallTimeout_{30'000};
  std::weak_ptr<UpdateScreen> screen_;
  AppStarter* starter_;
  Phase phase_ = Phase::Idle;
  bool isIntime_ = false;
  bool updateLobby_ = false;
  bool failed_ = false;
  bool started_ = false;  // the application, by this run
  std::optional<bool> forceUpdate_;
  int updateGameId_ = 0;
  bool inUpdateGame_ = false;    // -1 waits for the next frame then
  bool gameReported_ = false;    // 1000 or -1 went out; nothing follows
  double lastPercent_ = -1;      // percents only rise
  bool refresh_ = false;
  bool installOffered_ = false;  // the in-app run then refreshes no game         // a game run of the in-app refresh
  std::function<void()> onEnded_;  // once the run has left the context's list
  UpdateJournal::Checkpoint commitCheckpoint_;
  std::int64_t oldVersion_ = 0;
  std::string updateInfoServer_;
  std::optional<UpdateInfo> updateInfo_;
  Ret updateRetType_ = Ret::SUCCESSED;
  std::string outcome_;

  // The check.
  std::unique_ptr<HttpUtil> check_;
  int checkRequests_ = 0;
  bool reviewBuild_ = false, firstAtMain_ = false;

  // The address servers.
  engine::HttpClient::RequestId addressRequest_ = 0;
  engine::TimerHandle addressTimer_;
  int addressRequests_ = 0;
  bool forcedByCaller_ = false;

  // The downloads of this run, staged apart until the commit.
  std::optional<UpdateStage> stage_;
  // The description as this run fetched it, for the stage made later.
  std::string fetchedDescription_;
  // The description's download, beside the stages.
  static constexpr std::string_view kFetchedDescription = ".description";
  std::vector<int> chain_;
  std::vector<int> needPackages_;
  std::map<int, Manifest> oldManifests_, newManifests_;
  std::map<int, std::unique_ptr<Updater>> flistUpdaters_;
  std::size_t flistDownCount_ = 0;
  std::vector<UpdateQueueItem> queue_;
  double needDownloadSize_ = 0, hasDownloadSize_ = 0;
  std::int64_t bytesTotal_ = 0, bytesDone_ = 0;
  std::size_t currentDownloadIndex_ = 0;  // from 0 here
  std::unique_ptr<Updater> download_;
  std::vector<std::unique_ptr<Updater>> retired_;
  engine::TimerHandle commitTimer_, retireTimer_, endTimer_;
  std::unique_ptr<UpdateJournal::Commit> commit_;
  std::function<void(const CommitResult&)> afterCommit_;
  engine::TimerHandle commitStepTimer_;
  std::uint64_t commitBudget_ = kCommitBudget, longestCommitStep_ = 0;
  std::size_t commitSteps_ = 0;
  std::uint64_t commitGeneration_ = 0;
  // The background commit: the stored description, the complete stages
  // still to commit, and the one whose commit stopped halfway.
  std::optional<UpdateInfo> storedDescription_;
  std::vector<std::string> deferredRuns_;
  std::string recordedRun_;
};

}  // namespace hall
