// Game package runs against the local web server: never-installed and
// installed games, forced and not, every way the zip can be bad, two runs
// side by side, the in-app refresh of the installed games, and a run killed
// inside its folder swap.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/assetmgr/UpdateController.h"
#include "app/assetmgr/UpdateJournal.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/testsupport/FakeSubGame.h"
#include "app/hall/base/util/MsgNames.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"
#include "tools/devserver/GameWorld.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/testsupport/FrameLoop.h"
#include "tools/flistgen/Flist.h"

namespace devserver {
namespace {

using engine::FileUtils;
using hall::UpdateController;
using Fault = HttpDevServer::UpdateFault;

// The ASSERT inside a void helper ends only the helper: after a failed write the calling test is
// marked failed but goes on. The path needs a '/', since the part before the last one is the
// folder to create.
void put(const std::string& path, const std::string& text) {
  FileUtils::createDirectories(path.substr(0, path.rfind('/')));
  ASSERT_TRUE(FileUtils::writeFileAtomic(path, text));
}

// One progress broadcast as received: the game's id, the progress value or end code, and the
// record with its file and byte counts.
struct Report {
  int id;
  double value;
  engine::Value record;
};

// A game of n files, each naming its version.
GamePackage game(int id, std::string name, std::int64_t version, int n = 5, int next = 99) {
  // With n = 5 the files are res/f0.json to res/f4.json, and version 7 gives each the text {"v":
  // 7}. A new version therefore changes every file, unless a test goes through with(). The default
  // next, 99, is the id of kCommon, so a run for a game also looks at that package.
  GamePackage p{id, next, "src/app/game/", std::move(name), version, {}};
  for (int i = 0; i < n; ++i)
    p.files.push_back({"res/f" + std::to_string(i) + ".json", "{\"v\": " + std::to_string(version) + "}"});
  return p;
}

// Its version stays 3 in every test, so once installed it is current and a run has only the game
// itself to fetch.
const GamePackage kCommon{99, 0, "src/app/game/", "common", 3, {{"rules.json", "{\"seats\": 4}"}}};

// Three folders keep the roles apart: tree is the installed app, worldDir is what the server hands
// out, and writable holds upd/, where updates land. Time is manual and http is polled by hand, so
// a run moves on only while a test steps frames.
class GameRun : public ::testing::Test {
 public:
  engine::testing::TempDir tree, worldDir, writable;
  HttpDevServer server;
  engine::ManualClock clock;
  engine::Director director{clock};
  std::unique_ptr<hall::AppContext> ctx;
  std::unique_ptr<GameWorld> world;
  std::vector<Report> reports;
  // What the package folder held at each broadcast.
  std::vector<bool> installedAtReport;
  engine::log::Capture log;
  std::unique_ptr<hall::MsgOwner> owner;

  void SetUp() override {
    put(tree / "res/one.txt", "one");
    put(tree / "res/ui/skin.json", "{}");
    // The product row that names no portal game.
    put(tree / "res/app/hall/config/design/VjoAppShowNodeCfg.json",
        R"({"102": {"functionGwPhoneId": 0, "fileName": "VjoShowNodeCfg"}})");
    // The tree needs its files before flistgen goes over it, and GameWorld later starts its
    // description from this same tree.
    for (const auto& p : flistgen::shippedPackages()) ASSERT_TRUE(flistgen::update(tree.path(), p));
    ASSERT_TRUE(server.start());
    world = std::make_unique<GameWorld>(tree.path(), worldDir.path());
    makeContext();
  }
  void TearDown() override {
    // The message owner goes while the bus it is registered on still exists, and the context goes
    // before the director it points to.
    owner.reset();
    ctx.reset();
    director.end();
  }

  // Gives a new context over the same folders: settings such as UPDATE_GAME start afresh, while
  // upd/ on disk and the collected reports stay as they were.
  void makeContext() {
    // The old owner is registered with the old context's bus, so it is dropped before that context
    // is replaced.
    owner.reset();
    ctx = std::make_unique<hall::AppContext>(FileUtils(tree.path(), writable.path()),
                                             std::make_unique<native::FakeBridge>(native::TargetPlatform::Linux));
    ctx->director = &director;
    for (const auto& path : ctx->updateFolder.searchPaths()) ctx->files.addSearchPath(path);
    ctx->conf.CHANNEL_ID = "1020001001";
    ctx->conf.PRODUCT_ID = 102;
    // Both check addresses lead to the local server, so a lobby run asks nobody else.
    ctx->conf.POINT_URL_MAIN = ctx->conf.POINT_URL = server.url(HttpDevServer::kCheckPath);
    owner = std::make_unique<hall::MsgOwner>();
    ctx->bus.addMsgCallBack(*owner, hall::MSG_GAME_UPDATE_PROGRESS, [this](std::string_view, const hall::MsgArgs& a) {
      ASSERT_EQ(a.size(), 3u);
      reports.push_back({static_cast<int>(a[0].asInt()), a[1].asDouble(), a[2]});
      // Looked up during the broadcast, because afterwards only the final state of the folder
      // could be seen. The entry has the same index as its report, which lets a test tell whether
      // a value came before or after the commit.
      installedAtReport.push_back(FileUtils::isFile(upd() + "src/app/game/fishing/flist.json"));
    });
  }
  std::string upd() const { return writable.path() + "upd/"; }

  // Publishes the world and stores its description as the last lobby run
  // would have.
  void publish() {
    // Writes the world to worldDir, points the server at it, then puts the description into upd/.
    // The packages themselves are not installed by this; a test calls install for those it wants
    // present.
    std::string error;
    ASSERT_TRUE(world->publish(error)) << error;
    server.serveUpdateWorld(worldDir.path());
    storeDescription();
  }
  // base: the server the description points at (ours when empty).
  void storeDescription(std::string base = {}) {
    auto text = FileUtils::readFile(worldDir / "mobile/UpdateInfo.json").value();
    if (base.empty()) base = server.url();
    // 10 is the length of the placeholder. The search starts over after each replacement and ends
    // when none is left, so the base itself must not contain the placeholder.
    for (auto pos = text.find("{{server}}"); pos != std::string::npos; pos = text.find("{{server}}"))
      text.replace(pos, 10, base);
    put(upd() + "UpdateInfo.json", text);
  }
  void install(const GamePackage& p) { ASSERT_TRUE(GameWorld::install(upd(), p)); }

  bool runUntil(const std::function<bool()>& done) { return testing::runFramesUntil(clock, ctx->http, done); }
  // One frame is a sixtieth of a second of manual time plus one http poll; frames(3) is thus 0.05
  // s on the clock, whatever the real time spent.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      clock.advance(1.0 / 60);
      ctx->http.poll();
    }
  }
  // A run to its end; callers drop it before the context goes.
  std::shared_ptr<UpdateController> runGame(int id, bool force, bool expected = true) {
    auto c = UpdateController::create(*ctx);
    EXPECT_EQ(c->updateGame(id, force), expected);
    // Expects reports to be empty on entry as well: a test that makes several runs clears them in
    // between, or the reports of the previous run would trip this check.
    EXPECT_TRUE(reports.empty()) << "broadcast from inside updateGame";
    EXPECT_TRUE(runUntil([&] { return c->ended(); })) << "the run did not end";
    // Without these extra frames a second end report, sent after the run has ended, would go
    // unseen.
    frames(3);  // anything late would show now
    return c;
  }

  // Counts exact path matches, so /main and /backup requests for the same file are told apart.
  std::size_t requests(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : server.received()) n += r.path == path;
    return n;
  }
  std::string current(const std::string& name) const {
    auto path = ctx->updateFolder.currentCopy(name);
    return path ? FileUtils::readFile(*path).value_or("") : "<none>";
  }
  std::vector<double> values() const {
    std::vector<double> v;
    for (const auto& r : reports) v.push_back(r.value);
    return v;
  }
};

TEST_F(GameRun, NothingToFetchGivesFalseWithoutARequest) {
  struct Case {
    const char* what;
    std::function<void(GameRun&)> arrange;
  } cases[] = {
      {"UPDATE_GAME off", [](GameRun& t) { t.ctx->conf.UPDATE_GAME = false; }},
      {"no description", [](GameRun& t) { std::filesystem::remove(t.upd() + "UpdateInfo.json"); }},
      {"a description that does not load", [](GameRun& t) { put(t.upd() + "UpdateInfo.json", "{\"package\": 3}"); }},
      {"the game at the published version",
       [](GameRun& t) {
         // Both packages of the chain have to be current; with only the game installed, common
         // would still be fetched.
         t.install(game(100001, "fishing", 7));
         t.install(kCommon);
       }},
  };
  world->add(kCommon);
  world->add(game(100001, "fishing", 7));
  publish();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case starts from the same state: the new context undoes UPDATE_GAME = false, the stored
    // description replaces a removed or broken one, and clearing src drops installed packages.
    makeContext();
    storeDescription();
    std::filesystem::remove_all(upd() + "src");
    k.arrange(*this);
    // The server lives through all the cases, so the check compares its request count before and
    // after the call.
    const std::size_t before = server.received().size();
    auto c = UpdateController::create(*ctx);
    EXPECT_FALSE(c->updateGame(100001, true));
    frames(3);
    EXPECT_EQ(server.received().size(), before);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(c->ended());
  }
}

TEST_F(GameRun, APendingDescriptionComesFirst) {
  world->add(kCommon);
  world->add(game(100001, "fishing", 7));
  publish();
  install(kCommon);
  install(game(100001, "fishing", 7));
  // The stored one says the game is behind, the pending one that it is current.
  auto stored = engine::Value::parseJson(FileUtils::readFile(upd() + "UpdateInfo.json").value()).value();
  put(upd() + "UpdateInfo.json.upd", stored.dump());
  // Version 7 is installed. The .upd file already written says 7, and UpdateInfo.json now says 8,
  // so a run that read the latter would find an update and return true.
  stored["package"]["100001"]["version"] = 8;
  put(upd() + "UpdateInfo.json", stored.dump());
  auto c = UpdateController::create(*ctx);
  EXPECT_FALSE(c->updateGame(100001, true));
}

TEST_F(GameRun, ANeverInstalledGameComesAsManifestThenZipAnd1000AfterUnpacking) {
  world->add(kCommon);
  world->add(game(100001, "fishing", 7));
  publish();
  auto c = runGame(100001, true);
  // Two packages, because fishing names 99 as its next and common is not installed either.
  EXPECT_EQ(c->outcome(), "committed 2 packages");
  EXPECT_EQ(current("src/app/game/fishing/res/f3.json"), "{\"v\": 7}");
  EXPECT_EQ(current("src/app/game/common/rules.json"), "{\"seats\": 4}");
  auto m = hall::loadManifestFile(upd() + "src/app/game/fishing/flist.json");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->version, 7);
  // Manifests first, then one zip per package; no single file.
  const auto got = server.received();
  std::vector<std::string> paths;
  for (const auto& r : got) paths.push_back(r.path);
  const std::vector<std::string> want = {"/main/src/app/game/fishing/flist.json", "/main/src/app/game/common/flist.json",
                                         "/main/src/app/game/fishing.zip", "/main/src/app/game/common.zip"};
  ASSERT_EQ(paths.size(), 4u);
  // Compared as sets: the two manifests may arrive in either order, and so may the two zips, but
  // no zip may come before a manifest.
  EXPECT_EQ(std::set(paths.begin(), paths.begin() + 2), std::set(want.begin(), want.begin() + 2));
  EXPECT_EQ(std::set(paths.begin() + 2, paths.end()), std::set(want.begin() + 2, want.end()));

  const auto v = values();
  ASSERT_GE(v.size(), 3u);
  EXPECT_EQ(v.back(), UpdateController::kGameDone);
  EXPECT_TRUE(installedAtReport.back()) << "1000 before the commit";
  // Goes over every report but the last. Values lie in 0 to 100 and strictly rise, so a repeated
  // percentage fails the test, and each was sent while the package was not yet installed.
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    EXPECT_GE(v[i], 0);
    EXPECT_LE(v[i], 100);
    if (i > 0) {
      EXPECT_GT(v[i], v[i - 1]);
    }
    EXPECT_FALSE(installedAtReport[i]);
  }
  // Full progress means that the downloads are complete; unpacking and commit still follow, and
  // only then comes the end code.
  EXPECT_EQ(v[v.size() - 2], 100);
  for (const auto& r : reports) EXPECT_EQ(r.id, 100001);
  const engine::Value& last = reports.back().record;
  // The record counts the two zips as files; the two manifests, though also requested, are not
  // included.
  EXPECT_EQ(last.getInt("filesDone"), 2);
  EXPECT_EQ(last.getInt("filesTotal"), 2);
  EXPECT_GT(last.getInt("bytesTotal"), 0);
  EXPECT_EQ(last.getInt("bytesDone"), last.getInt("bytesTotal"));
  // Nothing of the run stays behind.
  EXPECT_TRUE(FileUtils::listDirectory(ctx->updateFolder.stagesRoot()).empty());
}

TEST_F(GameRun, AnInstalledGameFetchesItsThreeChangedFilesAndANonForcedRunSaysNothing) {
  const GamePackage v7 = game(100001, "fishing", 7);
  install(kCommon);
  install(v7);
  // Of the six files version 8 has, f0 and f2 differ from the installed ones and new.json is
  // missing, which makes three to fetch. The other three keep their version 7 text.
  GamePackage v8 = v7.with("res/f0.json", "zero", 8).with("res/f2.json", "two", 8).with("res/new.json", "new", 8);
  world->add(kCommon);
  world->add(v8);
  publish();
  auto c = runGame(100001, false);
  EXPECT_EQ(c->outcome(), "committed 1 packages");
  // The run did commit, so silence here comes from force being false and not from a lack of work.
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(current("src/app/game/fishing/res/f0.json"), "zero");
  EXPECT_EQ(current("src/app/game/fishing/res/f1.json"), "{\"v\": 7}");
  EXPECT_EQ(current("src/app/game/fishing/res/new.json"), "new");
  EXPECT_EQ(hall::loadManifestFile(upd() + "src/app/game/fishing/flist.json")->version, 8);
  EXPECT_EQ(requests("/main/src/app/game/fishing.zip"), 0u);
  EXPECT_EQ(requests("/main/src/app/game/fishing/res/f1.json"), 0u);
  EXPECT_EQ(requests("/main/src/app/game/common/flist.json"), 0u);  // current
  std::size_t files = 0;
  // Counts every request below res/, so a fourth, unneeded file would show even if no test line
  // names it.
  for (const auto& r : server.received()) files += r.path.starts_with("/main/src/app/game/fishing/res/");
  EXPECT_EQ(files, 3u);
}

TEST_F(GameRun, AForcedZipFailingOnBothAddressesReportsMinusOneOnceAndNo1000) {
  world->add(kCommon);
  world->add(game(100001, "fishing", 7));
  publish();
  install(kCommon);
  // The fault is set by the path inside the world, without /main or /backup, so it hits both
  // addresses. The run tries each once and then gives up.
  server.setUpdateFault("src/app/game/fishing.zip", {.kind = Fault::Kind::NotFound});
  auto c = runGame(100001, true);
  EXPECT_EQ(c->retType(), hall::UpdateConfig::UpdateRetType::NETWORK_ERROR);
  EXPECT_EQ(requests("/main/src/app/game/fishing.zip"), 1u);
  EXPECT_EQ(requests("/backup/src/app/game/fishing.zip"), 1u);
  // The whole list is compared: a progress value before the failure, or a second failure report,
  // would break the equality.
  EXPECT_EQ(values(), std::vector<double>{UpdateController::kGameFailed});
  EXPECT_FALSE(FileUtils::isDirectory(upd() + "src/app/game/fishing"));
  EXPECT_TRUE(log.contains("[ERROR]: 更新失败: 1 : NETWORK_ERROR"));
}

TEST_F(GameRun, EachBadZipReportsMinusOneWithThePackageFolderUnchanged) {
  using Bad = GameWorld::BadZip;
  struct Case {
    Bad how;
    hall::UpdateConfig::UpdateRetType code;
  } cases[] = {
      {Bad::Slip, hall::UpdateConfig::UpdateRetType::UNZIP_ERROR},
      {Bad::Link, hall::UpdateConfig::UpdateRetType::UNZIP_ERROR},
      {Bad::Unlisted, hall::UpdateConfig::UpdateRetType::UNZIP_ERROR},
      {Bad::WrongMd5, hall::UpdateConfig::UpdateRetType::MD5_ERROR},
  };
  // 30 changed files: the installed game is fetched as its zip.
  const GamePackage v7 = game(100001, "fishing", 7, 30);
  // Installed once, outside the loop: every case must leave version 7 untouched, so each round
  // also starts from what the previous failed run left behind.
  install(kCommon);
  install(v7);
  world->add(kCommon);
  world->add(game(100001, "fishing", 8, 30));
  publish();
  for (const auto& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.how));
    // Replaces only the zip in the served folder. The description and the loose manifest remain
    // those of the good version 8, so the run gets as far as the zip before it fails.
    ASSERT_TRUE(world->spoilZip(100001, k.how));
    reports.clear();
    auto c = runGame(100001, true);
    EXPECT_EQ(c->retType(), k.code);
    // The zip arrived whole (100); its unpacking failed: -1 once, no 1000.
    const auto v = values();
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[v.size() - 2], 100);
    EXPECT_EQ(v.back(), UpdateController::kGameFailed);
    // The end code has to appear exactly once, and the success code not at all, even in the frames
    // after the end.
    EXPECT_EQ(std::count(v.begin(), v.end(), UpdateController::kGameFailed), 1);
    EXPECT_EQ(std::count(v.begin(), v.end(), UpdateController::kGameDone), 0);
    for (const auto& f : v7.files) EXPECT_EQ(current(v7.folder() + f.name), f.bytes);
    // The loop above proves the old files are intact; the count of 30 proves that nothing was
    // added beside them, such as a file from a half-unpacked zip.
    EXPECT_EQ(FileUtils::listDirectory(upd() + v7.folder() + "res").size(), 30u);
    EXPECT_EQ(hall::loadManifestFile(upd() + v7.manifestPath())->version, 7);
    EXPECT_FALSE(std::filesystem::exists(writable.path() + "escape.txt"));
    // Where "../../escape.txt" would land if joined to the package folder: two levels up from
    // src/app/game/fishing is src/app.
    EXPECT_FALSE(std::filesystem::exists(upd() + "src/app/escape.txt"));
  }
}

TEST_F(GameRun, ALocalManifestThatDoesNotLoadGivesTrueThenMinusOneOnTheNextFrame) {
  world->add(kCommon);
  world->add(game(100001, "fishing", 7));
  publish();
  install(kCommon);
  put(upd() + "src/app/game/fishing/flist.json", "not a manifest");
  auto c = UpdateController::create(*ctx);
  // The call still answers true, since the failure is found but not broadcast from inside it. The
  // caller can rely on hearing the result later, as with a run that goes to the network.
  EXPECT_TRUE(c->updateGame(100001, true));
  EXPECT_TRUE(reports.empty());
  frames(1);
  EXPECT_EQ(values(), std::vector<double>{UpdateController::kGameFailed});
  // Further frames show that the postponed report is sent once and not on every frame.
  frames(5);
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(c->retType(), hall::UpdateConfig::UpdateRetType::OTHER_ERROR);
}

TEST_F(GameRun, AGameMayChangeOnlyItsOwnFolders) {
  struct Case {
    const char* what;
    std::function<void(engine::Value&)> spoil;  // the stored description
  } cases[] = {
      {"a chain that reaches a hall package", [](engine::Value& d) { d["package"]["99"]["nextPackageId"] = 6; }},
      {"a game folder holding the hall's", [](engine::Value& d) {
         // An empty zipPath with the name src makes the game's folder src itself, which encloses
         // everything under src and not just the game.
         d["package"]["100001"]["zipPath"] = "";
         d["package"]["100001"]["packageName"] = "src";
         d["package"]["100001"]["flistPath"] = "src/flist.json";
       }},
      {"a game folder over the hall's files", [](engine::Value& d) {
         // This makes the game's folder res/ui, where the installed tree already has skin.json.
         d["package"]["100001"]["zipPath"] = "res/";
         d["package"]["100001"]["packageName"] = "ui";
         d["package"]["100001"]["flistPath"] = "res/ui/flist.json";
       }},
  };
  world->add(kCommon);
  world->add(game(100001, "fishing", 7));
  publish();
  const std::string good = FileUtils::readFile(upd() + "UpdateInfo.json").value();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    reports.clear();
    // Parsed anew for each case, so one case's damage does not carry over into the next.
    auto d = engine::Value::parseJson(good).value();
    k.spoil(d);
    put(upd() + "UpdateInfo.json", d.dump());
    const std::size_t before = server.received().size();
    auto c = runGame(100001, true);
    EXPECT_TRUE(c->failed());
    EXPECT_EQ(values(), std::vector<double>{UpdateController::kGameFailed});
    // These three are refused on the description alone, before anything is requested.
    EXPECT_EQ(server.received().size(), before);
  }
  // A published manifest listing a file of another folder.
  put(upd() + "UpdateInfo.json", good);
  // The manifest is otherwise right; the added entry has a matching MD5 and size (5 bytes for
  // "taken"), so only its place outside the game's folder can be the reason for refusal. The run
  // must fetch the manifest to see this, but stops before the zip.
  auto m = world->package(100001).manifest();
  m.fileInfoList.push_back({"res/one.txt", hall::Md5::of("taken"), 5});
  put(worldDir / "files/src/app/game/fishing/flist.json", hall::toJson(m));
  reports.clear();
  auto c = runGame(100001, true);
  EXPECT_EQ(values(), std::vector<double>{UpdateController::kGameFailed});
  EXPECT_EQ(current("res/one.txt"), "one");
  EXPECT_EQ(requests("/main/src/app/game/fishing.zip"), 0u);
}

TEST_F(GameRun, TwoRunsSideBySideEachCommitTheirOwnPackage) {
  // With common current, the two chains share no package that needs work, and each run commits
  // only its own game.
  install(kCommon);
  world->add(kCommon);
  world->add(game(100001, "fishing", 7));
  world->add(game(100002, "cards", 4, 40));
  publish();
  auto a = UpdateController::create(*ctx);
  auto b = UpdateController::create(*ctx);
  ASSERT_TRUE(a->updateGame(100001, true));
  ASSERT_TRUE(b->updateGame(100002, true));
  // Both runs share one context and one http, so the same frames drive them at once.
  ASSERT_TRUE(runUntil([&] { return a->ended() && b->ended(); }));
  frames(3);
  EXPECT_FALSE(a->failed()) << a->outcome();
  EXPECT_FALSE(b->failed()) << b->outcome();
  EXPECT_EQ(current("src/app/game/fishing/res/f4.json"), "{\"v\": 7}");
  EXPECT_EQ(current("src/app/game/cards/res/f39.json"), "{\"v\": 4}");
  int done1 = 0, done2 = 0;
  // The reports of both runs come in mixed over the same message; the id sorts them out. Exactly
  // one end code per game means that neither run reports for the other.
  for (const auto& r : reports)
    if (r.value == UpdateController::kGameDone) (r.id == 100001 ? done1 : done2)++;
  EXPECT_EQ(done1, 1);
  EXPECT_EQ(done2, 1);
}

TEST_F(GameRun, TheInAppRunRefreshesTheInstalledGamesInAscendingOrder) {
  install(kCommon);
  // Installed in descending order of id, so the ascending order checked below cannot simply follow
  // from the order of installation.
  install(game(100002, "cards", 4));
  install(game(100001, "fishing", 7));
  world->add(kCommon);
  world->add(game(100001, "fishing", 8));
  world->add(game(100002, "cards", 5));
  world->add(game(100003, "dice", 1));  // not installed: not fetched
  publish();
  std::filesystem::remove(upd() + "UpdateInfo.json");  // the run fetches it
  server.setCheckReply({});
  auto lobby = UpdateController::create(*ctx);
  lobby->startPointUpdate(true);
  // Waits for the context's list of runs to empty, not for the lobby run alone, so that the
  // refreshes of the games are over too.
  ASSERT_TRUE(runUntil([&] { return ctx->updateRuns.empty(); }));
  EXPECT_EQ(current("src/app/game/fishing/res/f0.json"), "{\"v\": 8}");
  EXPECT_EQ(current("src/app/game/cards/res/f0.json"), "{\"v\": 5}");
  EXPECT_TRUE(reports.empty());
  std::vector<std::string> manifests;
  // Common has no entry in the expected list because its installed version is the published one.
  for (const auto& r : server.received())
    if (r.path.starts_with("/main/src/app/game/") && r.path.ends_with("flist.json")) manifests.push_back(r.path);
  EXPECT_EQ(manifests, (std::vector<std::string>{"/main/src/app/game/fishing/flist.json",
                                                  "/main/src/app/game/cards/flist.json"}));
  EXPECT_EQ(requests("/main/src/app/game/dice/flist.json"), 0u);
}

TEST_F(GameRun, NoGameIsRefreshedWhileOneIsEntered) {
  install(kCommon);
  install(game(100001, "fishing", 7));
  world->add(kCommon);
  // Version 8 is published against the installed 7, so a refresh would have work to do; what holds
  // it back is the entered game.
  world->add(game(100001, "fishing", 8));
  publish();
  std::filesystem::remove(upd() + "UpdateInfo.json");
  hall::testing::Journal journal;
  hall::testing::FakeGameModule fishing("fishing", journal);
  // The game has to be in place before the run starts; the next test covers the case where it is
  // entered later.
  ctx->gameController.replace(fishing.instance());
  auto lobby = UpdateController::create(*ctx);
  lobby->startPointUpdate(true);
  ASSERT_TRUE(runUntil([&] { return ctx->updateRuns.empty(); }));
  frames(3);
  EXPECT_EQ(requests("/main/src/app/game/fishing/flist.json"), 0u);
  EXPECT_EQ(current("src/app/game/fishing/res/f0.json"), "{\"v\": 7}");
  EXPECT_TRUE(log.contains("a game is entered; the installed games are not refreshed"));
}

TEST_F(GameRun, ARefreshThatReachesItsCommitWhileAGameIsEnteredCommitsNothing) {
  install(kCommon);
  install(game(100001, "fishing", 7));
  world->add(kCommon);
  // One changed file, f1.json, is enough to give the refresh a download and a commit.
  world->add(game(100001, "fishing", 7).with("res/f1.json", "one", 8));
  publish();
  std::filesystem::remove(upd() + "UpdateInfo.json");
  auto lobby = UpdateController::create(*ctx);
  lobby->startPointUpdate(true);
  // The player enters the game while its refresh is under way.
  ASSERT_TRUE(runUntil([&] { return requests("/main/src/app/game/fishing/flist.json") == 1; }));
  // The manifest request proves that the refresh got past its start-time check, so only the check
  // at the commit can stop it now.
  hall::testing::Journal journal;
  hall::testing::FakeGameModule fishing("fishing", journal);
  ctx->gameController.replace(fishing.instance());
  ASSERT_TRUE(runUntil([&] { return ctx->updateRuns.empty(); }));
  // The download does go on after the game is entered; it is the commit that is withheld, and the
  // staged files are then removed.
  EXPECT_EQ(requests("/main/src/app/game/fishing/res/f1.json"), 1u);
  EXPECT_EQ(current("src/app/game/fishing/res/f1.json"), "{\"v\": 7}");
  EXPECT_EQ(hall::loadManifestFile(upd() + "src/app/game/fishing/flist.json")->version, 7);
  EXPECT_TRUE(log.contains("run ended: not committed: a game is entered"));
  EXPECT_TRUE(FileUtils::listDirectory(ctx->updateFolder.stagesRoot()).empty());
}

// A game run of 100001 in a child process with its own server (no thread
// crosses the fork); drive starts it and either lets it end or kills the
// child. The wait status.
int inChild(GameRun& t, const std::function<void(HttpDevServer&, UpdateController&)>& drive) {
  // Buffered output would be copied into the child by the fork and could be printed twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // The child leaves through _exit or a signal on every path, so it never returns into the test
    // runner or runs the parent's cleanup. Its exit codes name the step: 3 the server did not
    // start, 4 updateGame returned false, 5 the run failed, 0 success.
    HttpDevServer child;
    if (!child.start()) ::_exit(3);
    child.serveUpdateWorld(t.worldDir.path());
    // Written to the upd/ folder that parent and child share on disk, now with the address of the
    // child's server.
    t.storeDescription(child.url());
    auto c = UpdateController::create(*t.ctx);
    drive(child, *c);
    ::_exit(c->failed() ? 5 : 0);
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid ? status : -1;
}

// -1 means that fork or waitpid failed and holds no wait status, so it is ruled out before the
// macros look at it. Requiring SIGKILL keeps a crash in the child from passing as the intended
// kill.
bool killed(int status) { return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

// The child killed at its nth commit checkpoint; the parent then does what
// the next start does first.
TEST_F(GameRun, AKillInsideTheFolderSwapLeavesTheOldOrTheNewPackageAfterRecovery) {
  const GamePackage v7 = game(100001, "fishing", 7, 30);
  const GamePackage v8 = game(100001, "fishing", 8, 30);
  world->add(kCommon);
  world->add(v8);
  std::string error;
  ASSERT_TRUE(world->publish(error)) << error;
  // Stopped before the first fork, as the child brings its own server; this is also why the world
  // is published directly and not through the fixture's publish.
  server.stop();
  int swaps = 0;
  // Round n dies at checkpoint n. With k checkpoints, rounds 1 to k end in a kill and round k + 1
  // runs to its end, which is how the loop finds out that it has covered them all.
  for (int n = 1;; ++n) {
    SCOPED_TRACE("killed at checkpoint " + std::to_string(n));
    // Each round starts again from version 7, since the previous recovery left version 8 in place.
    std::filesystem::remove_all(upd());
    install(kCommon);
    install(v7);
    const int status = inChild(*this, [&](HttpDevServer&, UpdateController& c) {
      int seen = 0;
      c.setCommitCheckpoint([&](std::string_view point) {
        // seen lives in the child and starts at 0 in each round, so with n = 3 the first two
        // checkpoints pass and the third kills.
        if (++seen < n) return;
        // The point where it dies, for the parent.
        (void)FileUtils::writeFileAtomic(writable.path() + "killed-at", std::string(point));
        ::kill(::getpid(), SIGKILL);
      });
      if (!c.updateGame(100001, true)) ::_exit(4);
      runUntil([&] { return c.ended(); });
    });
    if (!killed(status)) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
    // The child's memory is gone, so the name of its last checkpoint comes back through a file. It
    // is removed at once, or the final round, which kills nothing, would read an old name.
    const std::string point = FileUtils::readFile(writable.path() + "killed-at").value_or("");
    std::filesystem::remove(writable.path() + "killed-at");
    swaps += killed(status) && point == "swap";
    // Works from what is on disk, as the killed process left nothing else behind.
    hall::UpdateJournal(ctx->updateFolder).recover();
    // Every checkpoint lies after the intent record: the new package, whole.
    auto m = hall::loadManifestFile(upd() + v7.manifestPath());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->version, 8);
    for (const auto& f : v8.files) EXPECT_EQ(current(v8.folder() + f.name), f.bytes);
    // Together with the comparison above this rules out a mix of old and new: every version 8 file
    // is right and there are no others.
    EXPECT_EQ(FileUtils::listDirectory(upd() + v8.folder() + "res").size(), 30u);
    EXPECT_FALSE(FileUtils::isFile(upd() + ".journal"));
    // Stops on a failure too; otherwise a broken recovery would be reported again for each later
    // checkpoint.
    if (!killed(status) || HasFailure()) break;
  }
  EXPECT_EQ(swaps, 2);  // aside, then in

  // Killed mid-download, before the record: the old package, whole.
  std::filesystem::remove_all(upd());
  install(kCommon);
  install(v7);
  const int status = inChild(*this, [&](HttpDevServer& child, UpdateController& c) {
    // All 30 files differ, so the package comes as its zip, and the stall after 100 bytes holds
    // that download open.
    child.setUpdateFault("src/app/game/fishing.zip", {.kind = Fault::Kind::Stall, .afterBytes = 100});
    if (!c.updateGame(100001, true)) ::_exit(4);
    // Common is current, so the first request is the fishing manifest and the second its zip: at
    // two the run is inside the zip download.
    runUntil([&] { return child.received().size() >= 2; });
    ::kill(::getpid(), SIGKILL);
  });
  EXPECT_TRUE(killed(status));
  hall::UpdateJournal(ctx->updateFolder).recover();
  EXPECT_EQ(hall::loadManifestFile(upd() + v7.manifestPath())->version, 7);
  for (const auto& f : v7.files) EXPECT_EQ(current(v7.folder() + f.name), f.bytes);
  // Recovery also clears the unfinished stage, so the aborted download leaves nothing behind.
  EXPECT_TRUE(FileUtils::listDirectory(ctx->updateFolder.stagesRoot()).empty());
}

}  // namespace
}  // namespace devserver
