// Lobby update runs against the local web server: the check, the
// description, the manifests, the downloads, the commit and every way a run
// can fail, on a fake screen with a counting starter and a manual clock.
#include "app/assetmgr/UpdateController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/StartupServices.h"
#include "app/assetmgr/UpdateJournal.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/MsgNames.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"
#include "native/HostApi.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/testsupport/FrameLoop.h"
#include "tools/flistgen/Flist.h"

namespace devserver {
namespace {

using engine::FileUtils;
using hall::UpdateController;
using Ret = hall::UpdateConfig::UpdateRetType;
using Fault = HttpDevServer::UpdateFault;

// Records what the controller sends to the screen, in order of arrival, and draws nothing. The
// stored alerts keep their callbacks, so a test presses a button by calling callback1 itself. The
// text that comes with a bar update is dropped; only the percentage is kept.
struct FakeScreen : hall::UpdateScreen {
  std::vector<hall::UpdateAlert> alerts;
  std::vector<hall::UpdateLoading> loadings;
  std::vector<double> bars;
  std::vector<std::string> zips;
  std::vector<hall::UpdateDetail> details;
  void showAlertDlg(const hall::UpdateAlert& a) override { alerts.push_back(a); }
  void showLoadingBar(const hall::UpdateLoading& l) override { loadings.push_back(l); }
  void updateLoadingBar(double percent, const std::optional<std::string>&) override { bars.push_back(percent); }
  void showZipContent(const std::string& c) override { zips.push_back(c); }
  void showDetail(const hall::UpdateDetail& d) override { details.push_back(d); }
};

// Counts how often a run enters the application. The count grows over the whole test, so tests
// that loop over cases set it back to 0 before each run.
struct CountingStarter : hall::AppStarter {
  int starts = 0;
  void start() override { ++starts; }
  void showUpdateScene() override {}
};

// The path needs a slash, because everything before the last one becomes the folder to create. A
// failed write ends only this helper: the test is marked as failed but runs on.
void put(const std::string& path, const std::string& text) {
  FileUtils::createDirectories(path.substr(0, path.rfind('/')));
  ASSERT_TRUE(FileUtils::writeFileAtomic(path, text));
}

// Each test works on four folders: oldTree is the packaged version, newTree the version to
// publish, world what the server hands out, and writable the device's storage with the update
// folder. The usual order is to change newTree, call publish, then run the controller and look at
// the files, the screen and the server's requests.
class UpdateRun : public ::testing::Test {
 protected:
  engine::testing::TempDir oldTree, newTree, world, writable;
  HttpDevServer server;
  engine::ManualClock clock;
  engine::Director director{clock};
  // Declared after the server, the clock and the director, so it is destroyed before them even
  // without TearDown; it keeps a plain pointer to the director.
  std::unique_ptr<hall::AppContext> ctx;
  std::shared_ptr<FakeScreen> screen = std::make_shared<FakeScreen>();
  CountingStarter starter;
  // Owned by the context. It points to a new bridge after each makeContext, so answers set on the
  // earlier one are gone and must be given again.
  native::FakeBridge* bridge = nullptr;
  engine::log::Capture log;

  void SetUp() override {
    put(oldTree / "res/one.txt", "one, old");
    put(oldTree / "res/same.txt", "same");
    put(oldTree / "res/dropped.txt", "dropped in the new version");
    // The product row that names no portal game.
    put(oldTree / "res/app/hall/config/design/VjoAppShowNodeCfg.json",
        R"({"102": {"functionGwPhoneId": 0, "fileName": "VjoShowNodeCfg"}})");
    for (const char* f : {"a", "b", "c"}) put(oldTree / ("src/app/hall/" + std::string(f) + ".txt"), std::string(f) + " old");
    // The manifests are made once all files are in place, since they describe those files.
    for (const auto& p : flistgen::shippedPackages()) ASSERT_TRUE(flistgen::update(oldTree.path(), p));
    // Copied with its manifests, so a publish without further changes offers nothing newer than
    // what is installed.
    std::filesystem::copy(oldTree.path(), newTree.path(), std::filesystem::copy_options::recursive);
    // The server comes before the context, because makeContext asks it for the address of the
    // check.
    ASSERT_TRUE(server.start());
    makeContext();
  }
  void TearDown() override {
    // The context goes first, while the director it points to is still running.
    ctx.reset();
    director.end();
  }

  // Plays a restart of the process: the old context goes, and a new one opens the same two
  // folders. What was written to disk survives; the configuration, search paths, listeners and
  // bridge answers do not, so a test repeats its own settings after calling it.
  void makeContext(int target = native::TargetPlatform::Linux) {
    ctx.reset();
    auto fake = std::make_unique<native::FakeBridge>(target);
    // Taken before the move below, after which the local pointer is empty.
    bridge = fake.get();
    ctx = std::make_unique<hall::AppContext>(FileUtils(oldTree.path(), writable.path()), std::move(fake));
    ctx->director = &director;
    // With these paths a name is found without its leading folder, as when a test reads "one.txt"
    // for res/one.txt.
    for (const auto& path : ctx->updateFolder.searchPaths()) ctx->files.addSearchPath(path);
    ctx->conf.CHANNEL_ID = "1020001001";
    ctx->conf.PRODUCT_ID = 102;
    // As the entry and the hall configuration leave them for the first run.
    hall::StartupServices::beforeStart(*ctx);
    ctx->design->setProductId(102);
    // Both addresses lead to the same server, so a check that fails at the main address and again
    // at the second shows up as two requests for one path.
    ctx->conf.POINT_URL_MAIN = ctx->conf.POINT_URL = server.url(HttpDevServer::kCheckPath);
  }
  // The new version: changed files and a published world for them.
  void publish(int forceUpdate = 1, std::int64_t apkVersion = 1) {
    // Rewrites the manifests from the files as they are now, so changes to newTree must come
    // before publish. Changes to what the server delivers, such as a spoiled description, must
    // come after it.
    for (const auto& p : flistgen::shippedPackages()) ASSERT_TRUE(flistgen::update(newTree.path(), p));
    std::string error;
    // Clears the files of an earlier publish, so the server cannot hand out a leftover.
    std::filesystem::remove_all(world.path() + "files");
    ASSERT_TRUE(flistgen::publish({oldTree.path(), newTree.path(), world.path(), forceUpdate, apkVersion}, error))
        << error;
    server.serveUpdateWorld(world.path());
  }
  void changeHallFiles() {
    for (const char* f : {"a", "b", "c"}) put(newTree / ("src/app/hall/" + std::string(f) + ".txt"), std::string(f) + " new");
  }

  // Frames (and loopback) until the run ends; false after some seconds.
  bool runUntil(const std::function<bool()>& done) { return testing::runFramesUntil(clock, ctx->http, done); }
  // Callers drop the run before its context goes.
  std::shared_ptr<UpdateController> run(bool inApp = false) {
    // An in-app run gets an empty screen pointer but the same starter, so a count of 0 afterwards
    // shows that the run itself chose not to start the application.
    auto c = UpdateController::create(*ctx, inApp ? std::weak_ptr<hall::UpdateScreen>() : screen, &starter);
    // Kept short so that a stalled transfer fails before runUntil gives up.
    c->setStallTimeout(std::chrono::seconds(2));
    c->startPointUpdate(inApp);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a timeout the caller still gets the controller and can report its state.
    EXPECT_TRUE(runUntil([&] { return c->ended(); })) << "the run did not end";
    return c;
  }

  // What the application reads: the committed copy, else the packaged one.
  std::string current(const std::string& name) const {
    auto path = ctx->updateFolder.currentCopy(name);
    return path ? FileUtils::readFile(*path).value_or("") : "<none>";
  }
  std::size_t requests(const std::string& path) const {
    std::size_t n = 0;
    // Counts exact path matches over all requests the server has recorded, not just those of the
    // last run. Tests with several runs therefore note the number beforehand or expect the sum.
    for (const auto& r : server.received()) n += r.path == path;
    return n;
  }
  // Checks the manifest as well as the files: a new manifest over old files would make the next
  // run believe there was nothing left to fetch.
  void expectOldVersion() const {
    EXPECT_EQ(current("res/one.txt"), "one, old");
    for (const char* f : {"a", "b", "c"}) EXPECT_EQ(current("src/app/hall/" + std::string(f) + ".txt"), std::string(f) + " old");
    auto m = hall::loadManifestFile(*ctx->updateFolder.currentCopy("src/app/hall/flist.json"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->version, 281);
  }
};

// --- the check -------------------------------------------------------------

TEST_F(UpdateRun, BothCheckAddressesFailingGiveTwoRequestsAndTheStatusAlert) {
  server.setCheckReply({.status = 500});
  auto c = run();
  EXPECT_EQ(requests(std::string(HttpDevServer::kCheckPath)), 2u);
  ASSERT_EQ(screen->alerts.size(), 1u);
  // RC carries the HTTP status, because a reply did arrive. When no connection is made, the text
  // shows EC with the transfer's error code instead.
  EXPECT_EQ(screen->alerts[0].content, "检查更新失败(RC:500), 如有问题请联系客服");
  EXPECT_EQ(screen->alerts[0].btnText1, "确定");
  // No second callback means the alert offers no way round quitting.
  EXPECT_FALSE(screen->alerts[0].callback2);
  EXPECT_EQ(starter.starts, 0);
  // "ec: -1\nip:": a reply that came has no error code, and no public IP is known yet.
  EXPECT_TRUE(log.contains("BuglyUtil:reportException\tcheckUpdateFail\t10 characters"));
  // The only button ends the application.
  screen->alerts[0].callback1();
  EXPECT_TRUE(director.isEnded());
}

TEST_F(UpdateRun, ACheckWithoutAnswerShowsTheErrorCodeAlert) {
  // Equal addresses, nothing listening: still exactly two requests.
  ctx->conf.POINT_URL_MAIN = ctx->conf.POINT_URL = "http://127.0.0.1:1/api/ConfigManage/Find";
  auto c = run();
  ASSERT_EQ(screen->alerts.size(), 1u);
  EXPECT_EQ(screen->alerts[0].content, "检查更新失败(EC:7), 如有问题请联系客服");  // CURLE_COULDNT_CONNECT
  EXPECT_TRUE(log.contains("the check failed at the main address"));
  EXPECT_EQ(starter.starts, 0);
}

TEST_F(UpdateRun, AReviewBuildAsksOnceAndAnInAppRunShowsNothing) {
  server.setCheckReply({.status = 404});
  ctx->conf.IS_IOS_TS = true;
  ctx->conf.CHECK_UPDATE = server.url(HttpDevServer::kCheckPath);
  run();
  EXPECT_EQ(requests(std::string(HttpDevServer::kCheckPath)), 1u);
  EXPECT_EQ(screen->alerts.size(), 1u);

  ctx->conf.IS_IOS_TS = false;
  auto inApp = run(/*inApp=*/true);
  // The sum of both runs: one request from the review build and two from the ordinary in-app run,
  // which tries both addresses. The alert count stays at 1 because the in-app run has no screen.
  EXPECT_EQ(requests(std::string(HttpDevServer::kCheckPath)), 3u);
  EXPECT_EQ(screen->alerts.size(), 1u);
  EXPECT_EQ(starter.starts, 0);
}

TEST_F(UpdateRun, NoUpdateOfferedEntersWithoutTheDescription) {
  // A ret of 1, a body that is an array instead of an object, and a file address in place of a web
  // address all count as "no update". None of them is a failure, and each run enters the
  // application once.
  for (const auto& reply : {HttpDevServer::CheckReply{.ret = 1}, HttpDevServer::CheckReply{.body = "[1, 2]"},
                            HttpDevServer::CheckReply{.returnInfo = "file:///etc/passwd"}}) {
    starter.starts = 0;
    server.setCheckReply(reply);
    auto c = run();
    EXPECT_FALSE(c->failed());
    EXPECT_EQ(starter.starts, 1);
  }
  // Covers all three runs, since the server's record is not cleared between them.
  EXPECT_EQ(requests(std::string(HttpDevServer::kDescriptionPath)), 0u);
}

TEST_F(UpdateRun, AClearEmptiesTheUpdateFolderBeforeTheDescriptionIsFetched) {
  publish();
  put(ctx->updateFolder.committed("res/stale.txt"), "from long ago");
  server.setCheckReply({.returnClear = 1});
  auto c = run();
  EXPECT_FALSE(FileUtils::isFile(ctx->updateFolder.committed("res/stale.txt")));
  // The description is still there after the run, which proves the order: had the folder been
  // emptied after the fetch, it would have gone with the stale file.
  EXPECT_TRUE(FileUtils::isFile(ctx->updateFolder.description()));
  EXPECT_EQ(starter.starts, 1);
}

TEST_F(UpdateRun, AnInAppClearWaitsForTheNextStart) {
  publish();
  put(ctx->updateFolder.committed("res/stale.txt"), "from long ago");
  server.setCheckReply({.returnClear = 1});
  auto c = run(/*inApp=*/true);
  EXPECT_TRUE(FileUtils::isFile(ctx->updateFolder.committed("res/stale.txt")));  // under the running hall
  EXPECT_EQ(requests(std::string(HttpDevServer::kDescriptionPath)), 0u);
  // Stands for the first step of the next start. Recovery finds the clear request that the in-app
  // run left on disk, empties the folder and removes the request, so the clear happens once.
  hall::UpdateJournal(ctx->updateFolder).recover();
  EXPECT_FALSE(FileUtils::isFile(ctx->updateFolder.committed("res/stale.txt")));
  EXPECT_FALSE(FileUtils::isFile(ctx->updateFolder.clearRequest()));
}

TEST_F(UpdateRun, WithTheHallUpdateOffTheDescriptionIsStoredAndNothingCompared) {
  changeHallFiles();
  publish();
  ctx->conf.UPDATELOBBY = false;
  auto c = run();
  EXPECT_TRUE(hall::loadUpdateInfoFile(ctx->updateFolder.description()));
  // The published hall files do differ, so a run that compared manifests would have asked for this
  // one.
  EXPECT_EQ(requests("/main/src/app/hall/flist.json"), 0u);
  EXPECT_EQ(starter.starts, 1);
}

TEST_F(UpdateRun, AStartWithNothingToUpdateMakesNoStage) {
  publish();  // the same files: every manifest is as new as the installed one
  auto c = run();
  EXPECT_EQ(c->outcome(), "nothing to update");
  EXPECT_TRUE(hall::loadUpdateInfoFile(ctx->updateFolder.description()));
  // Holds both when the folder for stages was never made and when it exists but is empty.
  EXPECT_FALSE(FileUtils::isDirectory(ctx->updateFolder.stagesRoot()) &&
               !FileUtils::listDirectory(ctx->updateFolder.stagesRoot()).empty());
  // The fetched description went into the stored one; nothing else stays.
  for (const auto& name : FileUtils::listDirectory(ctx->updateFolder.root()))
    EXPECT_FALSE(name.starts_with(".description")) << name;
  EXPECT_EQ(starter.starts, 1);
}

TEST_F(UpdateRun, ADescriptionThatDoesNotLoadKeepsTheStoredOne) {
  publish();
  // Not a usable description either, but its exact text shows that the stored file was left
  // untouched.
  put(ctx->updateFolder.description(), "{\"kept\": true}");
  // Written over the published description, so the server answers normally and the run fails only
  // when it loads the content.
  put(world / "mobile/UpdateInfo.json", "<html>portal</html>");
  auto c = run();
  EXPECT_EQ(c->retType(), Ret::OTHER_ERROR);
  EXPECT_EQ(FileUtils::readFile(ctx->updateFolder.description()), "{\"kept\": true}");
  // A failed update does not keep the user out: the run enters with the version already installed.
  EXPECT_EQ(starter.starts, 1);
}

// --- manifests, downloads, commit --------------------------------------------

TEST_F(UpdateRun, AForcedRunCommitsTheNewVersionAndStartsOnce) {
  changeHallFiles();
  put(newTree / "res/one.txt", "one, new");
  // The file stays in the packaged tree and is missing only from the new manifest, so the run must
  // not ask the server for it.
  std::filesystem::remove(newTree / "res/dropped.txt");
  publish();
  auto c = run();
  // One package holds res/one.txt and the other the three hall files. Tests that change only the
  // hall files see "committed 1 packages".
  EXPECT_EQ(c->outcome(), "committed 2 packages");
  EXPECT_EQ(starter.starts, 1);
  EXPECT_EQ(current("res/one.txt"), "one, new");
  EXPECT_EQ(current("src/app/hall/b.txt"), "b new");
  EXPECT_EQ(requests("/main/res/same.txt"), 0u);     // unchanged
  EXPECT_EQ(requests("/main/res/dropped.txt"), 0u);  // not in the new version
  EXPECT_EQ(screen->zips, std::vector<std::string>{"加载资源中，不会消耗流量"});
  ASSERT_EQ(screen->loadings.size(), 1u);
  // Three hall files and res/one.txt make 4. The manifests are fetched too but are not in this
  // list.
  EXPECT_EQ(screen->loadings[0].files->size(), 4u);
  ASSERT_FALSE(screen->details.empty());
  EXPECT_EQ(screen->details.back().filesDone, 4u);
  EXPECT_EQ(screen->details.back().bytesDone, screen->details.back().bytesTotal);
  EXPECT_TRUE(log.contains("UpdateController: run ended: committed 2 packages"));
}

TEST_F(UpdateRun, AForcedRunWhoseMovesStopHalfwayStartsOnThePackagedFilesAndLeavesItsRecord) {
  changeHallFiles();
  put(newTree / "res/one.txt", "one, new");
  publish();
  // The hall's folder cannot be made: its files stay old while res/ goes in.
  const std::string blocker = ctx->updateFolder.committed("src/app/hall");
  put(blocker, "in the way");
  auto c = run();
  EXPECT_EQ(c->retType(), Ret::OTHER_ERROR);
  EXPECT_EQ(starter.starts, 1);
  // Read straight from the committed folder, to show that the commit really got partway: the new
  // file is there even though the application does not read it.
  EXPECT_EQ(FileUtils::readFile(ctx->updateFolder.committed("res/one.txt")), "one, new");
  // What the application reads is the packaged version, whole.
  EXPECT_EQ(ctx->files.readText("one.txt"), "one, old");
  EXPECT_EQ(ctx->files.readText("app/hall/a.txt"), "a old");
  expectOldVersion();
  // The journal and the one stage stay, because together they tell a later start which moves are
  // left and still hold the files for them.
  EXPECT_TRUE(hall::UpdateJournal(ctx->updateFolder).unfinished());
  EXPECT_EQ(FileUtils::listDirectory(ctx->updateFolder.stagesRoot()).size(), 1u);

  // A start that cannot finish it either runs no update over it.
  c.reset();
  makeContext();
  // The blocking file is still there, so recovery fails again and the record stays unfinished.
  hall::UpdateJournal(ctx->updateFolder).recover();
  ctx->updateFolder.useCommitted(ctx->files, false);  // as the entry does
  const std::size_t descriptions = requests(std::string(HttpDevServer::kDescriptionPath));
  c = run();
  EXPECT_EQ(c->retType(), Ret::OTHER_ERROR);
  // No new description request: fetching another update over a half-done commit would mix two sets
  // of files.
  EXPECT_EQ(requests(std::string(HttpDevServer::kDescriptionPath)), descriptions);
  // One start from each of the two failed runs.
  EXPECT_EQ(starter.starts, 2);
  EXPECT_EQ(FileUtils::listDirectory(ctx->updateFolder.stagesRoot()).size(), 1u);

  // Once the way is free, the next start finishes the commit.
  c.reset();
  ASSERT_TRUE(FileUtils::removeFile(blocker));
  makeContext();
  // No run follows here. Recovery alone moves the remaining files from the stage, without asking
  // the server for anything.
  hall::UpdateJournal(ctx->updateFolder).recover();
  EXPECT_FALSE(hall::UpdateJournal(ctx->updateFolder).unfinished());
  EXPECT_EQ(current("res/one.txt"), "one, new");
  for (const char* f : {"a", "b", "c"}) EXPECT_EQ(current("src/app/hall/" + std::string(f) + ".txt"), std::string(f) + " new");
}

TEST_F(UpdateRun, ProgressWeighsFilesAsOneAndAZipByItsSize) {
  put(newTree / "src/app/hall/a.txt", "a new");
  put(newTree / "src/app/hall/b.txt", "b new");
  // Thirty small files make this package one that is fetched as a single zip, while the two hall
  // files are fetched one by one.
  for (int i = 0; i < 30; ++i) put(newTree / ("res/many/f" + std::to_string(i)), "new " + std::to_string(i));
  publish();
  auto text = FileUtils::readFile(world / "mobile/UpdateInfo.json").value();
  auto description = engine::Value::parseJson(text).value();
  // Sets a round weight in the published description. Progress takes the zip's share from this
  // number, so the sums below can be worked out by hand.
  description["package"]["6"]["zipSize"] = 500;
  put(world / "mobile/UpdateInfo.json", description.dump());
  auto c = run();
  // Two hall files at 1 each plus the zip at 500 give 502.
  EXPECT_EQ(c->needDownloadSize(), 502);
  // Stops here if there are too few entries, as the next lines read the first ones by index.
  ASSERT_GE(screen->bars.size(), 3u);
  // The hall files come first: one of 502 units is about 0.199 percent, two are about 0.398. The
  // zip then takes the bar the rest of the way.
  EXPECT_NEAR(screen->bars[0], 100.0 / 502, 1e-9);
  EXPECT_NEAR(screen->bars[1], 200.0 / 502, 1e-9);
  EXPECT_EQ(screen->bars.back(), 100);
  // The bar may stand still between two updates but must not go back.
  for (std::size_t i = 1; i < screen->bars.size(); ++i) EXPECT_LE(screen->bars[i - 1], screen->bars[i]);
  EXPECT_EQ(current("res/many/f7"), "new 7");
}

TEST_F(UpdateRun, ABadFileEndsTheRunBeforeTheNextRequest) {
  changeHallFiles();
  publish();
  server.setUpdateFault("src/app/hall/b.txt", {.kind = Fault::Kind::Altered});
  auto c = run();
  EXPECT_EQ(c->retType(), Ret::MD5_ERROR);
  // The files are fetched one after another in the order a, b, c. The altered b.txt is detected
  // before c.txt is asked for, so a.txt has one request and c.txt none.
  EXPECT_EQ(requests("/main/src/app/hall/a.txt"), 1u);
  EXPECT_EQ(requests("/main/src/app/hall/c.txt"), 0u);
  EXPECT_TRUE(log.contains("[ERROR]: 更新失败: 2 : MD5_ERROR"));
  // Even a forced run enters the application after a failed download, on the old files.
  EXPECT_EQ(starter.starts, 1);
  expectOldVersion();
  // Nothing of the run stays behind for a later commit.
  EXPECT_TRUE(FileUtils::listDirectory(ctx->updateFolder.stagesRoot()).empty());
}

TEST_F(UpdateRun, EveryFaultEndsInTheFailurePathWithTheOldVersionWhole) {
  // Pairs a server fault with the code the run must end with. Only content that arrives changed is
  // an MD5 error; a missing, cut, stalled or reset transfer counts as a network error.
  struct Case {
    Fault fault;
    Ret code;
  } cases[] = {
      {{.kind = Fault::Kind::NotFound}, Ret::NETWORK_ERROR},
      {{.kind = Fault::Kind::Truncated}, Ret::NETWORK_ERROR},
      {{.kind = Fault::Kind::Altered}, Ret::MD5_ERROR},
      {{.kind = Fault::Kind::Stall, .afterBytes = 2}, Ret::NETWORK_ERROR},
      {{.kind = Fault::Kind::Reset, .afterBytes = 2}, Ret::NETWORK_ERROR},
  };
  changeHallFiles();
  publish();
  for (const auto& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.fault.kind));
    // Removes the fault of the case before, so each run meets exactly one.
    server.clearUpdateFaults();
    // c.txt is the last file, so a.txt and b.txt have already arrived intact when the run fails.
    // The old version staying whole shows that they were not committed on their own.
    server.setUpdateFault("src/app/hall/c.txt", k.fault);
    starter.starts = 0;
    auto c = run();
    EXPECT_EQ(c->retType(), k.code);
    EXPECT_TRUE(log.contains("[ERROR]: 更新失败: " + std::to_string(static_cast<int>(k.code)) + " : " +
                             std::string(hall::UpdateConfig::retTypeName(k.code))));
    EXPECT_EQ(starter.starts, 1);
    expectOldVersion();
  }
  // A slow transfer is no fault.
  server.clearUpdateFaults();
  // The bytes keep coming, so the stall timeout does not end the transfer.
  server.setUpdateFault("src/app/hall/c.txt", {.kind = Fault::Kind::Slow});
  starter.starts = 0;
  auto c = run();
  EXPECT_FALSE(c->failed()) << c->outcome();
  EXPECT_EQ(current("src/app/hall/c.txt"), "c new");
  EXPECT_EQ(starter.starts, 1);
}

TEST_F(UpdateRun, TheEndComesATenthOfASecondAfterTheLastDownload) {
  changeHallFiles();
  publish();
  auto c = UpdateController::create(*ctx, screen, &starter);
  c->startPointUpdate(false);
  ASSERT_TRUE(runUntil([&] { return c->phase() == UpdateController::Phase::Commit; }));
  // The phase already says Commit, but the files are untouched until the delay has passed.
  EXPECT_EQ(current("src/app/hall/a.txt"), "a old");
  clock.advance(0.09);
  EXPECT_FALSE(c->ended());
  EXPECT_EQ(starter.starts, 0);
  // 0.09 and 0.02 seconds make 0.11, just past the tenth of a second. The few small files fit into
  // a single step, so the commit and the end of the run come with it.
  clock.advance(0.02);
  EXPECT_TRUE(c->ended());
  EXPECT_EQ(current("src/app/hall/a.txt"), "a new");
  EXPECT_EQ(starter.starts, 1);
}

TEST_F(UpdateRun, TheCommitRunsAShareEachFrameWhileTheScreenKeepsItsFullBar) {
  // A set that a small budget spreads over many frames.
  for (int i = 0; i < 8; ++i) put(newTree / ("src/app/hall/big" + std::to_string(i) + ".bin"), std::string(96 * 1024, 'a' + i));
  changeHallFiles();
  publish();
  constexpr std::uint64_t kBudget = 64 * 1024;
  auto c = UpdateController::create(*ctx, screen, &starter);
  // Eight files of 96 KiB are 768 KiB. At 64 KiB a step that is at least 12 steps, which is why
  // more than 10 frames are expected below.
  c->setCommitBudget(kBudget);
  c->startPointUpdate(false);
  ASSERT_TRUE(runUntil([&] { return c->phase() == UpdateController::Phase::Commit; }));
  // Just past the delay, so the first step has been done before the frames are counted. It is the
  // extra one in the step count after the loop.
  clock.advance(UpdateController::kCommitDelay + 0.005);
  ASSERT_EQ(screen->zips, std::vector<std::string>{"加载资源中，不会消耗流量"});
  const std::size_t bars = screen->bars.size(), details = screen->details.size();
  int frames = 0;
  // The limit of 1000 frames makes a commit that never ends fail the test instead of hanging it.
  for (; !c->ended() && frames < 1000; ++frames) {
    // Every frame of the commit goes to the screen as it was: the full bar
    // and its text, nothing over it, and the application not yet started.
    EXPECT_EQ(screen->zips.size(), 1u);
    EXPECT_EQ(screen->bars.size(), bars);
    EXPECT_EQ(screen->details.size(), details);
    EXPECT_TRUE(screen->alerts.empty());
    EXPECT_EQ(starter.starts, 0);
    clock.advance(1.0 / 60);
  }
  ASSERT_TRUE(c->ended());
  EXPECT_FALSE(c->failed()) << c->outcome();
  EXPECT_GT(frames, 10);
  EXPECT_EQ(c->commitSteps(), static_cast<std::size_t>(frames) + 1);  // one at the end of the downloads
  // A step may overrun its budget by the cost of one file operation, but by no more.
  EXPECT_LE(c->longestCommitStep(), kBudget + hall::UpdateJournal::Commit::kFileOp);
  EXPECT_EQ(starter.starts, 1);
  EXPECT_EQ(current("src/app/hall/a.txt"), "a new");
  EXPECT_EQ(current("src/app/hall/big7.bin"), std::string(96 * 1024, 'a' + 7));
}

TEST_F(UpdateRun, ARunAbandonedDuringItsCommitLeavesOneVersion) {
  for (int i = 0; i < 8; ++i) put(newTree / ("src/app/hall/big" + std::to_string(i) + ".bin"), std::string(96 * 1024, 'a' + i));
  changeHallFiles();
  publish();
  auto c = UpdateController::create(*ctx, screen, &starter);
  // The smallest budget, so that the commit is still under way after the five frames below.
  c->setCommitBudget(1);
  c->startPointUpdate(false);
  ASSERT_TRUE(runUntil([&] { return c->phase() == UpdateController::Phase::Commit; }));
  clock.advance(UpdateController::kCommitDelay + 0.005);
  for (int i = 0; i < 5; ++i) clock.advance(1.0 / 60);
  ASSERT_FALSE(c->ended());
  c->abandon("the scene went");
  EXPECT_EQ(starter.starts, 0);
  expectOldVersion();
  // With no journal on disk, the next start finds no begun commit to finish.
  EXPECT_FALSE(FileUtils::isFile(ctx->updateFolder.journal()));
}

TEST_F(UpdateRun, ANonForcedRunIsCommittedByTheNextStartBeforeItsDescription) {
  changeHallFiles();
  publish(/*forceUpdate=*/0);
  // The files are fetched and checked behind the running application, then left as a complete
  // stage. Nothing is moved, because the application is reading the old files.
  auto first = run();
  EXPECT_EQ(first->outcome(), "deferred to the next start");
  EXPECT_EQ(starter.starts, 1);  // at once, the run went on behind
  EXPECT_TRUE(screen->loadings.empty());
  expectOldVersion();

  // The next start: recovery keeps the complete stage, the run commits it.
  first.reset();
  hall::UpdateJournal(ctx->updateFolder).recover();
  makeContext();
  const std::size_t descriptionsBefore = requests(std::string(HttpDevServer::kDescriptionPath));
  auto second = run();
  EXPECT_EQ(current("src/app/hall/a.txt"), "a new");
  // Exactly one more: after committing the stage the run still asks whether something newer has
  // been published.
  EXPECT_EQ(requests(std::string(HttpDevServer::kDescriptionPath)), descriptionsBefore + 1);
  const auto lines = log.lines();
  auto at = [&](std::string_view what) {
    // Searches backwards, so a line that occurs in both runs is found at its place in the later
    // one.
    for (std::size_t i = lines.size(); i-- > 0;)
      if (lines[i].find(what) != std::string::npos) return i;
    return std::string::npos;
  };
  ASSERT_NE(at("committed the files of the last run"), std::string::npos);
  EXPECT_LT(at("committed the files of the last run"), at("run ended: nothing to update"));
  // One request over both runs: the first fetched the file, and the second only moved it out of
  // the stage.
  EXPECT_EQ(requests("/main/src/app/hall/a.txt"), 1u);  // not fetched again
}

TEST_F(UpdateRun, TheNextStartCommitsALargeDeferredSetOverFramesBeforeItsDescription) {
  for (int i = 0; i < 8; ++i) put(newTree / ("src/app/hall/big" + std::to_string(i) + ".bin"), std::string(96 * 1024, 'a' + i));
  changeHallFiles();
  publish(/*forceUpdate=*/0);
  auto first = run();
  ASSERT_EQ(first->outcome(), "deferred to the next start");
  first.reset();
  hall::UpdateJournal(ctx->updateFolder).recover();
  makeContext();
  const std::size_t descriptionsBefore = requests(std::string(HttpDevServer::kDescriptionPath));
  auto c = UpdateController::create(*ctx, screen, &starter);
  // The same sum as for a forced run: 768 KiB at 64 KiB a step take at least 12 steps.
  c->setCommitBudget(64 * 1024);
  c->startPointUpdate(false);
  // The set left by the last run is committed in the Background phase, not in Commit, which
  // belongs to a run's own downloads.
  ASSERT_TRUE(runUntil([&] { return c->phase() == UpdateController::Phase::Background; }));
  int frames = 0;
  for (; c->phase() == UpdateController::Phase::Background && frames < 1000; ++frames) {
    // The old set must be in place before the description is asked for, since the manifests
    // compared afterwards have to be those of the committed files.
    EXPECT_EQ(requests(std::string(HttpDevServer::kDescriptionPath)), descriptionsBefore);
    clock.advance(1.0 / 60);
  }
  EXPECT_GT(frames, 10);
  EXPECT_LE(c->longestCommitStep(), 64 * 1024 + hall::UpdateJournal::Commit::kFileOp);
  EXPECT_EQ(current("src/app/hall/big7.bin"), std::string(96 * 1024, 'a' + 7));
  ASSERT_TRUE(runUntil([&] { return c->ended(); }));
  // The committed manifests are now as new as the published ones, so nothing is fetched a second
  // time.
  EXPECT_EQ(c->outcome(), "nothing to update");
  EXPECT_EQ(requests(std::string(HttpDevServer::kDescriptionPath)), descriptionsBefore + 1);
  EXPECT_EQ(current("src/app/hall/a.txt"), "a new");
}

TEST_F(UpdateRun, ANonForcedRunCutMidDownloadLeavesNothingAndIsFetchedAgain) {
  changeHallFiles();
  publish(/*forceUpdate=*/0);
  server.setUpdateFault("src/app/hall/b.txt", {.kind = Fault::Kind::Stall, .afterBytes = 1});
  {
    auto c = UpdateController::create(*ctx, screen, &starter);
    c->startPointUpdate(false);
    // Files are fetched one at a time, so a request for b.txt means that a.txt has arrived. The
    // run is then cut with one file done and one hanging.
    ASSERT_TRUE(runUntil([&] { return requests("/main/src/app/hall/b.txt") == 1; }));
  }
  // The process ends here; the next one starts.
  makeContext();
  server.clearUpdateFaults();
  // The stage of the cut run is incomplete, so recovery does not keep it for a commit.
  hall::UpdateJournal(ctx->updateFolder).recover();
  auto c = run();
  expectOldVersion();  // nothing of the cut run was committed
  EXPECT_EQ(c->outcome(), "deferred to the next start");
  // One request from each run: the copy fetched before the cut is not used again.
  EXPECT_EQ(requests("/main/src/app/hall/a.txt"), 2u);
}

TEST_F(UpdateRun, AnInAppRunCommitsNothingAndShowsNothing) {
  changeHallFiles();
  publish();
  auto c = run(/*inApp=*/true);
  // The description asks for a forced update, but an in-app run defers it all the same, because
  // the hall is running on the old files.
  EXPECT_EQ(c->outcome(), "deferred to the next start");
  EXPECT_EQ(starter.starts, 0);
  EXPECT_TRUE(screen->loadings.empty() && screen->bars.empty() && screen->alerts.empty());
  expectOldVersion();
}

TEST_F(UpdateRun, TheRunKeepsItselfUntilItEnds) {
  changeHallFiles();
  publish();
  std::weak_ptr<UpdateController> weak;
  {
    auto c = UpdateController::create(*ctx, screen, &starter);
    weak = c;
    c->startPointUpdate(false);
  }
  // The test's own pointer is gone, so the run is alive only because it holds on to itself while
  // it works.
  EXPECT_FALSE(weak.expired());
  // The weak pointer expiring is the sign of the end: the run gives up its hold once it is
  // finished.
  ASSERT_TRUE(runUntil([&] { return weak.expired(); }));
  EXPECT_EQ(current("src/app/hall/a.txt"), "a new");
  EXPECT_TRUE(ctx->updateRuns.empty());
}

// --- the description's address from the address servers -----------------------

class UpdateAddressRun : public UpdateRun {
 protected:
  HttpDevServer backup;
  const std::string address = std::string(HttpDevServer::kAddressPath);

  void SetUp() override {
    // Must come first, as it starts the main server and makes the context whose addresses are set
    // below.
    UpdateRun::SetUp();
    ASSERT_TRUE(backup.start());
    ctx->conf.UPDATE_SERVER_MAIN = server.url(HttpDevServer::kAddressPath);
    ctx->conf.UPDATE_SERVER = backup.url(HttpDevServer::kAddressPath);
    // The backup names the main server's description, so either road updates.
    backup.answer("GET", address, 200, " \t" + server.url(HttpDevServer::kDescriptionPath) + "\r\n", "text/plain");
  }
  // Enters through start, which skips the check and asks the address servers where the description
  // is. The forced flag decides what happens when neither gives a usable address.
  std::shared_ptr<UpdateController> startRun(bool forced) {
    auto c = UpdateController::create(*ctx, screen, &starter);
    c->start(forced);
    EXPECT_TRUE(runUntil([&] { return c->ended(); })) << "the run did not end";
    return c;
  }
  std::size_t backupRequests() const {
    std::size_t n = 0;
    for (const auto& r : backup.received()) n += r.path == address;
    return n;
  }
};

TEST_F(UpdateAddressRun, TheTrimmedAnswerOfTheMainOrElseTheBackupIsTheDescriptionAddress) {
  // arrange spoils the main server or its address, and backupAsked is the number of requests the
  // backup must then see. An answer that is not a web address counts as a failure just like a 500.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::size_t backupAsked;
  };
  const std::vector<Case> cases = {
      {"main answers", [] {}, 0},
      {"main 500", [this] { server.answer("GET", address, 500, "oops", "text/plain"); }, 1},
      {"main answers a page",
       [this] { server.answer("GET", address, 200, "<html>portal</html>", "text/html"); }, 1},
      {"main refuses", [this] { ctx->conf.UPDATE_SERVER_MAIN = "http://127.0.0.1:1/x"; }, 1},
      {"no main set", [this] { ctx->conf.UPDATE_SERVER_MAIN.reset(); }, 1},
  };
  changeHallFiles();
  publish();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    starter.starts = 0;
    // Back to the packaged version, so each case has to fetch the description and commit the files
    // anew.
    std::filesystem::remove_all(ctx->updateFolder.root());
    const std::size_t before = requests(std::string(HttpDevServer::kDescriptionPath)), backupBefore = backupRequests();
    makeContext();
    // The new context has lost both addresses. They are set before arrange, which may change or
    // remove the main one.
    ctx->conf.UPDATE_SERVER_MAIN = server.url(HttpDevServer::kAddressPath);
    ctx->conf.UPDATE_SERVER = backup.url(HttpDevServer::kAddressPath);
    k.arrange();
    // Not forced, yet the files are committed at once below: that follows the forceUpdate value in
    // the published description, not this flag.
    auto c = startRun(/*forced=*/false);
    EXPECT_FALSE(c->failed());
    EXPECT_EQ(backupRequests() - backupBefore, k.backupAsked);
    EXPECT_EQ(requests(std::string(HttpDevServer::kDescriptionPath)) - before, 1u);
    EXPECT_EQ(current("src/app/hall/a.txt"), "a new");
    EXPECT_EQ(starter.starts, 1);
    EXPECT_TRUE(screen->alerts.empty());
    // Puts the good answer back, so a 500 or a page set by one case does not reach the next.
    server.answer("GET", address, 200, server.url(HttpDevServer::kDescriptionPath) + "\n", "text/plain");
  }
  EXPECT_EQ(requests(std::string(HttpDevServer::kCheckPath)), 0u);
}

TEST_F(UpdateAddressRun, AMainServerSilentForThreeSecondsGivesWayToTheBackup) {
  HttpDevServer hung;
  ASSERT_TRUE(hung.start());
  hung.setSilent(true);
  ctx->conf.UPDATE_SERVER_MAIN = hung.url(HttpDevServer::kAddressPath);
  changeHallFiles();
  publish();
  auto c = UpdateController::create(*ctx, screen, &starter);
  c->start(/*forced=*/true);
  // The request goes out as the client is polled; the clock stays put meanwhile.
  for (int i = 0; i < 1000 && !hung.waitFor(address, 2); ++i) ctx->http.poll();
  ASSERT_TRUE(hung.waitFor(address, 0));
  // Measured from the moment the request has reached the silent server, so the time taken to
  // connect does not count.
  const double begun = clock.now();
  ASSERT_TRUE(runUntil([&] { return log.contains("the address server gave no answer"); }));
  // The clock moves in frames, so the timeout may be noticed slightly late; the tolerance covers
  // that.
  EXPECT_NEAR(clock.now() - begun, UpdateController::kAddressTimeout, 0.05);
  ASSERT_TRUE(runUntil([&] { return c->ended(); }));
  EXPECT_EQ(c->outcome(), "committed 1 packages");
  EXPECT_EQ(backupRequests(), 1u);
  EXPECT_EQ(starter.starts, 1);
  hung.setSilent(false);
}

TEST_F(UpdateAddressRun, WhenBothFailAForcedRunStartsAndAnyOtherOffersOnlyQuitting) {
  server.answer("GET", address, 404, "not found", "text/plain");
  backup.answer("GET", address, 200, "   \n", "text/plain");  // nothing left once trimmed
  // With no address to be had, a forced run gives up quietly and enters the application.
  auto forced = startRun(/*forced=*/true);
  EXPECT_EQ(starter.starts, 1);
  EXPECT_TRUE(screen->alerts.empty());

  auto other = startRun(/*forced=*/false);
  EXPECT_EQ(starter.starts, 1);
  ASSERT_EQ(screen->alerts.size(), 1u);
  EXPECT_EQ(screen->alerts[0].content, "您的网络不正常, 更新失败, 如有问题请联系客服");
  EXPECT_EQ(screen->alerts[0].btnText1, "确定");
  EXPECT_FALSE(screen->alerts[0].callback2);
  EXPECT_EQ(requests(std::string(HttpDevServer::kDescriptionPath)), 0u);
  // One from each run: the backup is asked every time the main server fails, and its blank answer
  // is refused.
  EXPECT_EQ(backupRequests(), 2u);
  EXPECT_FALSE(director.isEnded());
  screen->alerts[0].callback1();
  EXPECT_TRUE(director.isEnded());
}

// --- the installer (Android) -------------------------------------------------

TEST(UpdateInstaller, TheOfferShowsTheSizeInWholeMebibytes) {
  EXPECT_EQ(UpdateController::downloadApkText(50 * 1024 * 1024), "检测到有新版本, 是否更新?\n(更新大小: 50M)");
  // 15,000,000 bytes are about 14.3 MiB, and the fraction is cut off, giving 14M. A size of 0
  // leaves out the whole size line.
  EXPECT_EQ(UpdateController::downloadApkText(15'000'000), "检测到有新版本, 是否更新?\n(更新大小: 14M)");
  EXPECT_EQ(UpdateController::downloadApkText(0), "检测到有新版本, 是否更新?\n");
}

class UpdateInstallerRun : public UpdateRun {
 protected:
  void SetUp() override {
    UpdateRun::SetUp();
    // Replaces the context the base made for Linux, so the path and the bridge answers below must
    // come after it.
    makeContext(native::TargetPlatform::Android);
    ctx->conf.APK_PATH = writable / "sd/PalvoGame.apk";
    FileUtils::createDirectories(writable / "sd");
    // The installed version is 1 and world publishes 2, so each run here finds a newer installer.
    bridge->answerValue(native::host::android::PalvoPublicUtil, "getAppVersionCode", 1);
    bridge->answerValue(native::host::android::PalvoPublicUtil, "getSDFreeSize", "2000000000");
    changeHallFiles();
  }
  void world(int forceUpdate) {
    publish(forceUpdate, /*apkVersion=*/2);
    // Written after publish, which empties the files folder. The base class is named because this
    // function hides its member of the same name.
    put(UpdateRun::world / "files/PalvoGame.apk", "the new installer");
  }
  // Answers on the current bridge only, so it is called again after each makeContext.
  void net(const char* type) { bridge->answerValue(native::host::android::PhoneInfoUtil, "getNetType", type); }
};

TEST_F(UpdateInstallerRun, OnMobileDataARunThatIsNotForcedFetchesNothing) {
  world(/*forceUpdate=*/0);
  net("4g");
  auto c = run();
  // The run ends here as a whole: with a newer installer waiting, the files of the old version are
  // not compared either.
  EXPECT_EQ(c->outcome(), "installer not fetched: not on wifi");
  EXPECT_EQ(requests("/main/PalvoGame.apk"), 0u);
  EXPECT_EQ(requests("/main/src/app/hall/flist.json"), 0u);  // no manifest step either
  EXPECT_FALSE(FileUtils::isFile(ctx->conf.APK_PATH));
  EXPECT_EQ(starter.starts, 1);
}

TEST_F(UpdateInstallerRun, OnWifiTheInstallerIsKeptAndAnnounced) {
  world(/*forceUpdate=*/0);
  net("wifi");
  run();
  EXPECT_EQ(FileUtils::readFile(ctx->conf.APK_PATH), "the new installer");
  EXPECT_EQ(requests("/main/src/app/hall/flist.json"), 0u);
  EXPECT_TRUE(ctx->showInstallDlg) << "nobody listened: the hall offers it when it opens";

  // A listener hears where it is.
  makeContext(native::TargetPlatform::Android);
  ctx->conf.APK_PATH = writable / "sd/PalvoGame.apk";
  net("wifi");
  // Takes away the installer from the first run, so the second has to fetch it again before it can
  // announce it.
  ASSERT_TRUE(FileUtils::removeFile(ctx->conf.APK_PATH));
  hall::MsgOwner owner;
  std::vector<std::string> heard;
  ctx->bus.addMsgCallBack(owner, hall::UPDATE_APK_FINISHED,
                          [&](std::string_view, const hall::MsgArgs& args) { heard.push_back(args.at(0).asString()); });
  run();
  // Told once, with the path of the finished file. Since somebody listened, the flag that makes
  // the hall offer it later stays off.
  EXPECT_EQ(heard, std::vector<std::string>{ctx->conf.APK_PATH});
  EXPECT_FALSE(ctx->showInstallDlg);
}

TEST_F(UpdateInstallerRun, AForcedRunAsksThenDownloadsAndHandsTheInstallerToTheSystem) {
  world(/*forceUpdate=*/1);
  put(ctx->updateFolder.committed("res/old.txt"), "committed");
  // Driven by hand and not through run, because a forced run waits at its question and does not
  // end until a button is pressed.
  auto c = UpdateController::create(*ctx, screen, &starter);
  c->startPointUpdate(false);
  ASSERT_TRUE(runUntil([&] { return !screen->alerts.empty(); }));
  // The text without a size line, as downloadApkText gives it for 0.
  EXPECT_EQ(screen->alerts[0].content, "检测到有新版本, 是否更新?\n");
  EXPECT_EQ(screen->alerts[0].btnText1, "下载安装");
  ASSERT_TRUE(screen->alerts[0].callback2);
  // Presses the download button; the loading bar, the download and the handover follow from it.
  screen->alerts[0].callback1();
  ASSERT_TRUE(runUntil([&] { return c->ended(); }));
  ASSERT_EQ(screen->loadings.size(), 1u);
  EXPECT_EQ(screen->loadings[0].content, "正在更新,请稍后...");
  EXPECT_EQ(screen->bars.back(), 100);
  EXPECT_FALSE(FileUtils::isFile(ctx->updateFolder.committed("res/old.txt")));  // removeCache
  const auto* install = bridge->lastCall(native::host::android::AppActivity, "installApk");
  ASSERT_TRUE(install);
  EXPECT_EQ(install->args.asList().at(0).asString(), ctx->conf.APK_PATH);
  EXPECT_EQ(starter.starts, 0);  // the installer replaces the application
}

TEST_F(UpdateInstallerRun, OffTheOfficialChannelTheFilesGoAndTheManifestsRun) {
  world(/*forceUpdate=*/1);
  // With the installer update switched off, the newer installer is passed over without a question.
  // The committed files are still dropped, and the run goes on to the manifests.
  ctx->conf.UPDATE_APK = false;
  put(ctx->updateFolder.committed("res/old.txt"), "committed");
  auto c = run();
  EXPECT_FALSE(FileUtils::isFile(ctx->updateFolder.committed("res/old.txt")));
  EXPECT_EQ(c->outcome(), "committed 1 packages");
  EXPECT_EQ(requests("/main/PalvoGame.apk"), 0u);
}

}  // namespace
}  // namespace devserver
