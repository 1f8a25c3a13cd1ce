/*
 * Checks the game catalogue against real files in a temporary directory that holds a package root
 * and a writable root. A test writes the design tables, the stored update description or the
 * manifests it needs, and then asks the catalogue, which reads them when it is called. The
 * catalogue's own table is different: it is read once, when the object is built, and comes from
 * the shipped resources at the end of the search paths. Many expectations are on the captured log
 * as well as on the answers, since the log is what tells one failed look-up from another. Fixture
 * files therefore have to be in place before the look-up that uses them.
 */
#include "app/hall/main/model/RoomData.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "app/assetmgr/UpdateFolder.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgNames.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

using engine::Value;

// A package root of its own (the packaged manifests and fixture tables),
// the update folder in the writable path, and the shipped res/ behind them
// for the catalogue and the message table.
class RoomDataTest : public ::testing::Test {
 public:
  // The order matters: the search paths must be set before RoomData is built, because its
  // constructor finds the catalogue's table through them, and the context must exist first because
  // RoomData keeps a reference to it. Earlier paths win, so an updated file hides a packaged one
  // and a fixture table hides a shipped one.
  void SetUp() override {
    ctx = std::make_unique<AppContext>(engine::FileUtils(dir / "pkg/", dir / "w/"));
    ctx->files.setSearchPaths({upd() + "res/", upd() + "src/", dir / "pkg/res/", std::string(HALL_PACKAGE_DIR) + "/res/"});
    ctx->conf.PRODUCT_ID = 102;
    ctx->design = std::make_unique<ConfigUtil>(ctx->files, ctx->funcOpenList, 102);
    rooms = std::make_unique<RoomData>(*ctx);
  }

  std::string upd() const { return ctx->updateFolder.root(); }
  // Cuts the path at its last slash to make the parent folders first, so a test can name a deep
  // path straight away. The assertions leave this helper only: a failed write marks the test as
  // failed, but the test body carries on.
  static void put(const std::string& path, std::string_view text) {
    ASSERT_TRUE(engine::FileUtils::createDirectories(path.substr(0, path.rfind('/'))));
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(path, text));
  }
  // Lands in the package root's res/, which is searched before the shipped res/, so a fixture
  // table replaces a shipped one of the same name for this test.
  void table(const std::string& name, std::string_view json) {
    put(dir / "pkg/res/app/hall/config/design/" + name + ".json", json);
  }
  // The stored description with packages {id, version, next}.
  void describe(std::initializer_list<std::array<int, 3>> packages) {
    // Keyed by the package id as text: {400000, 5, 99} becomes the entry "400000" with version 5
    // whose chain goes on to package 99. A next id of 0 ends the chain.
    Value map = Value::record();
    for (auto [id, version, next] : packages)
      map[std::to_string(id)] = Value::record({{"flistPath", flist(id)},
                                               {"version", version},
                                               {"nextPackageId", next},
                                               {"zipPath", "src/app/game/"},
                                               {"packageName", "p" + std::to_string(id)},
                                               {"zipSize", 1}});
    Value urls = Value::record({{"mainUrl", "http://main/"}, {"reserveUrl", "http://backup/"}});
    Value d = Value::record({{"forceUpdate", 0},
                             {"apkVersion", 1},
                             {"downloadapkUrl", urls},
                             {"updateUrl", urls},
                             {"downloadUrl", urls},
                             {"package", map}});
    // Goes to the stored description, the one the checks read, and not to the pending one beside
    // it.
    put(ctx->updateFolder.description(), d.dump());
  }
  // Relative to a root, so the committed and the packaged copy of a manifest differ only in the
  // root put before this path.
  static std::string flist(int id) { return "src/app/game/p" + std::to_string(id) + "/flist.json"; }
  // The file list stays empty because these tests turn on the version number alone.
  static std::string manifest(int version) { return R"({"version": )" + std::to_string(version) + R"(, "fileInfoList": []})"; }
  void committed(int id, int version) { put(upd() + flist(id), manifest(version)); }
  void packaged(int id, int version) { put(dir / "pkg/" + flist(id), manifest(version)); }

  // Members are destroyed from the bottom up: the catalogue before the context it refers to, then
  // the directory, and last the log capture, which also sees lines written while the others are
  // built and torn down.
  engine::log::Capture log;
  engine::testing::TempDir dir;
  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<RoomData> rooms;
};

TEST_F(RoomDataTest, PortalsPackagesAndTiles) {
  // The shipped table holds every constant, in this order, twelve of them
  // with an entry scene.
  std::vector<std::int64_t> ids;
  int withScene = 0;
  for (const auto& p : rooms->portals()) {
    ids.push_back(p.portalId);
    // Adds 1 for a portal with a scene and 0 for one without.
    withScene += p.enterScene.has_value();
  }
  EXPECT_EQ(ids, (std::vector<std::int64_t>{RoomData::LANDLORD, RoomData::FISHING, RoomData::TEXAS, RoomData::MJ,
                                           RoomData::CCMJ, RoomData::TDHU, RoomData::CRAZYOX, RoomData::LUCKY,
                                           RoomData::GOBANG, RoomData::DANTIAO, RoomData::DVST, RoomData::BJL,
                                           RoomData::GOLD, RoomData::PLUTUS}));
  // Fourteen portals less two: MJ, which stands for the shared package, and TEXAS have no entry
  // scene.
  EXPECT_EQ(withScene, 12);

  EXPECT_EQ(rooms->getEnterScenePath(RoomData::DANTIAO), "src.app.game.Pokersolo.src.scene.DantMainScene");
  // Covers two things at once: both mahjong variants open the same scene, and getGameConfString
  // answers just what getEnterScenePath does. Neither side is empty, since the count above leaves
  // only MJ and TEXAS without a scene.
  EXPECT_EQ(rooms->getGameConfString(RoomData::CCMJ), rooms->getEnterScenePath(RoomData::TDHU));
  EXPECT_EQ(rooms->getEnterScenePath(RoomData::MJ), std::nullopt);
  EXPECT_EQ(rooms->getEnterScenePath(123), std::nullopt);

  struct Case {
    std::int64_t portal;
    std::optional<std::int64_t> package;
    std::int64_t tile;
  };
  // Both variants lead to package 400000, as MJ itself does. The id 123 shows that the two
  // look-ups treat an unknown game differently: no package at all, but the same tile number 200 as
  // a known game without a tile, so 200 does not prove that a game exists.
  for (const Case& c : {Case{RoomData::CCMJ, RoomData::MJ, 200}, Case{RoomData::TDHU, RoomData::MJ, 200},
                        Case{RoomData::MJ, RoomData::MJ, 200}, Case{RoomData::TEXAS, RoomData::TEXAS, 200},
                        Case{RoomData::DVST, RoomData::DVST, 14}, Case{RoomData::FISHING, RoomData::FISHING, 10},
                        Case{123, std::nullopt, 200}}) {
    EXPECT_EQ(rooms->getPackageIdByPortalId(c.portal), c.package) << c.portal;
    EXPECT_EQ(rooms->getBtnIdByGameId(c.portal), c.tile) << c.portal;
  }
  // The reverse look-up passes unknown numbers through, so feeding it kNoTile gives back 200,
  // which is no portal id. A caller has to test for that itself.
  for (auto [tile, game] : {std::pair<std::int64_t, std::int64_t>{10, RoomData::FISHING}, {11, RoomData::CRAZYOX},
                            {12, RoomData::PLUTUS}, {13, RoomData::DANTIAO}, {14, RoomData::DVST},
                            {15, RoomData::LANDLORD}, {16, RoomData::BJL}, {17, RoomData::GOLD}, {200, 200}, {9, 9}})
    EXPECT_EQ(rooms->getGameByBtnId(tile), game) << tile;
}

// The product id is changed on the live context without rebuilding the catalogue, which works
// because the configuration is read at each call.
TEST_F(RoomDataTest, SinglePackIsTheProductsPortalGame) {
  ctx->conf.PRODUCT_ID = 107;  // the landlord single-game build
  EXPECT_TRUE(rooms->isSinglePack(RoomData::LANDLORD));
  EXPECT_FALSE(rooms->isSinglePack(RoomData::FISHING));
  ctx->conf.PRODUCT_ID = 102;  // the full hall
  // The full hall has no single game, and that absence must not be mistaken for a match with
  // portal id 0.
  EXPECT_FALSE(rooms->isSinglePack(0));
  EXPECT_FALSE(rooms->isSinglePack(RoomData::LANDLORD));
}

TEST_F(RoomDataTest, GameUpdatesOffMakesEveryGameInstalledAndCurrent) {
  ctx->conf.UPDATE_GAME = false;
  // With game updates on, this description would make both answers false, so the true answers
  // below show that the switch is looked at before any package. Even 123, which the catalogue does
  // not hold, passes.
  describe({});  // even a description naming nothing
  for (std::int64_t id : {RoomData::DVST, RoomData::CCMJ, std::int64_t{123}}) {
    EXPECT_TRUE(rooms->isGameExist(id)) << id;
    EXPECT_TRUE(rooms->isGameUp2Date(id)) << id;
  }
}

TEST_F(RoomDataTest, WithoutAStoredDescriptionNothingIsInstalledButAllIsCurrent) {
  // A pending description is no stored one.
  put(ctx->updateFolder.pendingDescription(), "{}");
  // The two checks part here: without a stored description there is no proof of an installation,
  // but also no newer version to be behind. Callers that need both facts have to ask both
  // questions.
  EXPECT_FALSE(rooms->isGameExist(RoomData::DVST));
  EXPECT_TRUE(rooms->isGameUp2Date(RoomData::DVST));
  EXPECT_TRUE(rooms->isGameUp2Date(123));
  // One line for each of the three calls above; this message is not among those held back after
  // the first time.
  EXPECT_EQ(log.count(RoomData::kNoUpdateInfo), 3u);
}

// A game is installed when each package on its chain has a readable manifest, and current when
// each manifest is also at least as new as the description says. Every case is asked for both
// variants, so a variant judged by its own id instead of the shared package would fail here.
TEST_F(RoomDataTest, InstalledAndCurrentAlongTheChain) {
  // The mahjong variants are judged by the package they share, 400000 -> 99.
  struct Case {
    const char* what;
    std::function<void(RoomDataTest&)> arrange;
    bool exist, current;
    // Null means only that no version line may appear; other log lines are not looked at in that
    // case.
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"both committed, versions equal",
       [](RoomDataTest& t) {
         // The plain chain: 400000 at version 5 leads to 99 at version 3, whose next id 0 ends it.
         // Most later cases change one thing about it.
         t.describe({{400000, 5, 99}, {99, 3, 0}});
         t.committed(400000, 5);
         t.committed(99, 3);
       },
       true, true, nullptr},
      {"committed manifest one version behind",
       [](RoomDataTest& t) {
         t.describe({{400000, 5, 99}, {99, 3, 0}});
         // 4 is below the described 5, so the game is present but not current. The log line gives
         // the manifest's version first and the described one second: 4/5.
         t.committed(400000, 4);
         t.committed(99, 3);
       },
       true, false, "Flist Version smaller then UpdateInfo: 4/5"},
      {"packaged only and new enough",
       [](RoomDataTest& t) {
         t.describe({{400000, 5, 99}, {99, 3, 0}});
         // Newer than described counts as current: 6 against 5 passes just as 3 against 3 does.
         t.packaged(400000, 6);
         t.packaged(99, 3);
       },
       true, true, nullptr},
      {"packaged only and older: no version line",
       [](RoomDataTest& t) {
         t.describe({{400000, 5, 99}, {99, 3, 0}});
         t.committed(400000, 5);
         // The packaged 2 is below the described 3 and makes the game out of date, yet the version
         // line is written only for a committed manifest.
         t.packaged(99, 2);
       },
       true, false, nullptr},
      {"the committed copy wins over a newer packaged one",
       [](RoomDataTest& t) {
         t.describe({{400000, 5, 99}, {99, 3, 0}});
         t.committed(400000, 4);
         // Version 9 would satisfy the described 5, but the committed 4 is the one that counts.
         // The check does not pick the better of the two copies.
         t.packaged(400000, 9);
         t.committed(99, 3);
       },
       true, false, "Flist Version smaller then UpdateInfo: 4/5"},
      {"a manifest missing at the end of the chain",
       [](RoomDataTest& t) {
         t.describe({{400000, 5, 99}, {99, 3, 0}});
         // Package 99 has no manifest in either root. One gap at the end spoils the whole chain,
         // and a missing manifest makes the game not current as well as not installed.
         t.committed(400000, 5);
       },
       false, false, nullptr},
      {"a package the description lacks, after good ones",
       [](RoomDataTest& t) {
         // The first package is in order, so the failure shows that the walk goes on to 77 and
         // reports that id rather than the game's own.
         t.describe({{400000, 5, 77}});
         t.committed(400000, 5);
       },
       false, false, "[ERROR]: Get nil when attempt to get package by id: 77"},
      {"the game's own package missing",
       [](RoomDataTest& t) { t.describe({{99, 3, 0}}); },
       false, false, "[ERROR]: Get nil when attempt to get package by id: 400000"},
      {"a chain coming back to its start",
       [](RoomDataTest& t) {
         // 99 points back to 400000. Both manifests are good, so it is the loop alone that gives
         // false; without a limit the walk would not finish.
         t.describe({{400000, 5, 99}, {99, 3, 400000}});
         t.committed(400000, 5);
         t.committed(99, 3);
       },
       false, false, "does not end"},
      {"an unreadable committed manifest, with a good packaged one",
       [](RoomDataTest& t) {
         t.describe({{400000, 5, 99}, {99, 3, 0}});
         // A committed manifest that exists but cannot be parsed is a failure, not an absence: the
         // check does not fall back to the good packaged copy.
         put(t.upd() + flist(400000), "{not json");
         t.packaged(400000, 5);
         t.committed(99, 3);
       },
       false, false, "does not load"},
      {"an unreadable description",
       [](RoomDataTest& t) { put(t.ctx->updateFolder.description(), R"({"package": 1})"); },
       false, false, "the stored update description does not load"},
  };
  for (const Case& c : cases) {
    // Manifests left by the case before would count as installed, so both roots are emptied. The
    // catalogue's table survives this because it comes from the shipped resources. The folder test
    // covers a root that does not exist yet.
    for (const std::string& folder : {upd(), dir / "pkg/"})
      if (engine::FileUtils::isDirectory(folder)) {
        ASSERT_TRUE(engine::FileUtils::removeDirectory(folder));
      }
    // The record of lines already logged lives in the object, so a new one lets each case log its
    // failure afresh.
    rooms = std::make_unique<RoomData>(*ctx);
    c.arrange(*this);
    // Cleared after the files are arranged and the object is built, so that what is found below
    // was logged by the four checks of this case.
    log.clear();
    for (std::int64_t game : {RoomData::CCMJ, RoomData::TDHU}) {
      EXPECT_EQ(rooms->isGameExist(game), c.exist) << c.what << " " << game;
      EXPECT_EQ(rooms->isGameUp2Date(game), c.current) << c.what << " " << game;
    }
    if (c.logged) {
      EXPECT_TRUE(log.contains(c.logged)) << c.what;
    } else {
      EXPECT_FALSE(log.contains("Flist Version")) << c.what;
    }
  }
}

TEST_F(RoomDataTest, UnloadableDataAndEndlessChainsAreLoggedOnce) {
  describe({{400000, 5, 99}, {99, 3, 400000}});
  committed(400000, 5);
  committed(99, 3);
  // Six failing calls in all, three of each kind, must leave a single line: the two checks share
  // the record of what was logged.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(rooms->isGameExist(RoomData::CCMJ));
    EXPECT_FALSE(rooms->isGameUp2Date(RoomData::CCMJ));
  }
  EXPECT_EQ(log.count("does not end"), 1u);

  // Valid JSON, but a list where a manifest is a record, so it must fail to load like broken text.
  // The description written next ends its chain properly, leaving this manifest as the only fault.
  put(upd() + flist(99), "[]");
  describe({{400000, 5, 99}, {99, 3, 0}});
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(rooms->isGameExist(RoomData::CCMJ));
  // A different failure gets its own line even though the same object has already logged the
  // endless chain.
  EXPECT_EQ(log.count("does not load"), 1u);
}

TEST_F(RoomDataTest, AGameOutsideThePackageTableIsNeitherInstalledNorCurrent) {
  // The description is sound and its one package is installed, so the answers depend only on 123
  // having no package id in the catalogue.
  describe({{99, 3, 0}});
  committed(99, 3);
  EXPECT_FALSE(rooms->isGameExist(123));
  EXPECT_FALSE(rooms->isGameUp2Date(123));
  // One line per call: unlike a file that does not load, an unknown package is reported each time.
  EXPECT_EQ(log.count(RoomData::kNoPackage), 2u);
}

TEST_F(RoomDataTest, TheChecksChangeNoFile) {
  describe({{400000, 5, 99}, {99, 3, 0}});
  committed(400000, 4);
  // A manifest of the right version, but under the pending name. Package 99 has no other, so the
  // chain stays incomplete.
  put(upd() + flist(99) + ".upd", manifest(3));
  // The listing would change if a check renamed the pending manifest into place or removed it.
  auto before = engine::FileUtils::listDirectory(upd() + "src/app/game/p99/");
  EXPECT_FALSE(rooms->isGameExist(RoomData::CCMJ));  // a pending manifest never counts
  EXPECT_FALSE(rooms->isGameUp2Date(RoomData::CCMJ));
  EXPECT_EQ(engine::FileUtils::listDirectory(upd() + "src/app/game/p99/"), before);
  // The outdated manifest must keep its old version too: finding it behind is no reason to rewrite
  // it.
  EXPECT_EQ(*engine::FileUtils::readFile(upd() + flist(400000)), manifest(4));
}

// Only one leading "src." is taken off, so "src.src.a" gives "src/a.json". Empty parts, as in
// "app..Y" or a dot at either end, and slashes of either kind give an empty name, which keeps a
// path from reaching outside the dotted form.
TEST_F(RoomDataTest, ModuleMarkers) {
  for (auto [path, file] : {std::pair<const char*, const char*>{"src.app.game.common.DVTGameController",
                                                                  "app/game/common/DVTGameController.json"},
                            {"app.game.x.Y", "app/game/x/Y.json"},
                            {"src.src.a", "src/a.json"},
                            {"app..Y", ""},
                            {"", ""},
                            {"src.", ""},
                            {".app.Y", ""},
                            {"app.Y.", ""},
                            {"app/Y", ""},
                            {"app.x\\Y", ""}})
    EXPECT_EQ(RoomData::markerFile(path), file) << path;

  const std::string solo = "src.app.game.pokersolo.Room";
  // Knows both spellings, so when the upper-case path is refused further down, the refusal must
  // come from the marker and not from the registry.
  auto registered = [&](std::string_view p) { return p == solo || p == "src.app.game.Pokersolo.Room"; };
  auto none = [](std::string_view) { return false; };
  EXPECT_FALSE(rooms->isLuaExist(solo, registered));  // no marker yet
  put(dir / "pkg/res/app/game/pokersolo/Room.json", R"({"module": "src.app.game.pokersolo.Room"})");
  EXPECT_TRUE(rooms->isLuaExist(solo, registered));
  EXPECT_FALSE(rooms->isLuaExist(solo, none));
  // An empty std::function would throw if it were called, so a missing registry has to be caught
  // first and answered as not registered.
  EXPECT_FALSE(rooms->isLuaExist(solo, nullptr));
  // A marker names one path exactly: the upper-case path is another module,
  // whatever the file system makes of the name.
  put(dir / "pkg/res/app/game/Pokersolo/Room.json", R"({"module": "src.app.game.pokersolo.Room"})");
  // The marker under this name holds the lower-case path. Where the file system ignores case, the
  // write above simply replaced the first marker with the same text, so the test holds on either
  // kind.
  EXPECT_FALSE(rooms->isLuaExist("src.app.game.Pokersolo.Room", registered));
  // The updated copy comes first.
  put(upd() + "res/app/game/pokersolo/Room.json", R"({"module": "something else"})");
  // The packaged marker is still good, but the updated one hides it; a wrong module name does not
  // send the search on to the next copy.
  EXPECT_FALSE(rooms->isLuaExist(solo, registered));
  put(upd() + "res/app/game/pokersolo/Room.json", "not json");
  // Asked without the registry, so the false answer comes from the unreadable marker alone.
  EXPECT_FALSE(rooms->hasModuleMarker(solo));
}

// The text is taken from the shipped message table, with each @showN@ replaced by the parameter of
// that name, starting at show0. The expected strings therefore follow that table and change with
// it.
TEST_F(RoomDataTest, SceneTips) {
  struct Case {
    const char* what;
    int id;
    std::string params;
    std::string message;
    Value extra;  // fields beside type, m_msgTipId and message
    // Equals the m_type sent with each notice; only the case whose parameters carry their own type
    // expects something else.
    int type = 2;
  };
  // Replacing counts up and stops at the first number missing: with show0 and show2 given, @show1@
  // stays in the text, and show2 is still copied into the record as a field.
  const std::vector<Case> cases = {
      {"two parameters", 5, R"({"show0": "午夜赛", "show1": 3})", "您已报名的 [午夜赛]   与当前比赛开赛间隔不足3分钟，游戏时间冲突",
       Value::record({{"show0", "午夜赛"}, {"show1", 3}})},
      {"a gap ends the replacing", 5, R"({"show0": "甲", "show2": "丙"})",
       "您已报名的 [甲]   与当前比赛开赛间隔不足@show1@分钟，游戏时间冲突", Value::record({{"show0", "甲"}, {"show2", "丙"}})},
      {"empty parameters", 9, "", "退赛成功，已返还报名费！", Value::record()},
      {"a value holding its own place is put in once", 1, R"({"show0": "@show0@x"})", "您已报名 [@show0@x]  ，不能报名比赛",
       Value::record({{"show0", "@show0@x"}})},
      {"parameters replace the fields, never the text", 12,
       R"({"type": 1, "m_msgTipId": 77, "message": "x", "enterGameId": 151001, "show0": 30})",
       "此房间正在维护中，维护时间大约30分钟，还请稍后再试",
       Value::record({{"enterGameId", 151001}, {"show0", 30}}), 1},
      {"parameters that are no object", 12, "[1]", "此房间正在维护中，维护时间大约@show0@分钟，还请稍后再试", Value::record()},
  };
  for (const Case& c : cases) {
    auto tip = rooms->getTipsMessageForShow(
        Value::record({{"m_msgTipId", c.id}, {"m_type", 2}, {"m_params", c.params}}));
    ASSERT_TRUE(tip) << c.what;
    EXPECT_EQ((*tip)["message"], Value(c.message)) << c.what;
    EXPECT_EQ((*tip)["type"], Value(c.type)) << c.what;
    // In the one case whose parameters include m_msgTipId, the 77 from there replaces the 12 that
    // was sent, although the text is still that of tip 12. The case is recognised by the start of
    // its description, so rewording that breaks this line.
    EXPECT_EQ((*tip)["m_msgTipId"], Value(std::string_view(c.what).starts_with("parameters replace") ? 77 : c.id))
        << c.what;
    for (const auto& f : c.extra.asRecord()) EXPECT_EQ((*tip)[f.key], f.value) << c.what << " " << f.key;
    // The three fixed fields plus the extras and nothing more: two parameters make a record of
    // five.
    EXPECT_EQ(tip->size(), 3 + c.extra.size()) << c.what;
  }
  EXPECT_EQ(rooms->getTipsMessageForShow(Value::record({{"m_msgTipId", 99}, {"m_type", 1}, {"m_params", ""}})),
            std::nullopt);
  EXPECT_TRUE(log.contains(std::string(RoomData::kNoTip) + "99"));
}

// Portals 100000 (landlord) and 200000 (fishing) both hold a room node of
// kind 7; 300000 (Texas, no entry scene) holds kind 8; rooms 5001 and 5002
// share a node id order the table does not follow.
constexpr std::string_view kNodes = R"({
  "200000": {"father": 0, "name": "捕鱼", "setSort": 1, "funcId": "", "gameType": "", "entryType": 1, "switchMode": 0},
  "100000": {"father": 0, "name": "斗地主", "setSort": 2, "funcId": "", "gameType": "", "entryType": 1, "switchMode": 0},
  "300000": {"father": 0, "name": "德州", "setSort": 3, "funcId": "", "gameType": "", "entryType": 1, "switchMode": 0},
  "210001": {"father": 200000, "name": "鱼房", "setSort": 1, "funcId": "5001", "gameType": 7, "entryType": 5, "switchMode": 0},
  "110001": {"father": 100000, "name": "地主房", "setSort": 2, "funcId": "5001", "gameType": 7, "entryType": 5, "switchMode": 0},
  "110000": {"father": 100000, "name": "地主首房", "setSort": 1, "funcId": "5002", "gameType": 9, "entryType": 5, "switchMode": 0},
  "310001": {"father": 300000, "name": "德州房", "setSort": 1, "funcId": "5003", "gameType": 8, "entryType": 5, "switchMode": 0},
  "99": {"father": 0, "name": "小号", "setSort": 1, "funcId": "5004", "gameType": 7, "entryType": 0, "switchMode": 0}
})";
// Room 5001 has two rows that differ in kind and type, so a look-up that took the last one would
// show. Room 5002 has a node but no row here. The conditions are JSON kept as text inside the
// column, which is why their quotes are escaped.
constexpr std::string_view kRooms = R"([
  {"gameAtomTypeId": 5001, "gameKindType": 7, "roomType": 4, "condition1": "", "condition2": "", "condition3": ""},
  {"gameAtomTypeId": 5001, "gameKindType": 9, "roomType": 2, "condition1": "", "condition2": "", "condition3": ""},
  {"gameAtomTypeId": 5003, "gameKindType": 8, "roomType": 3, "condition1": "", "condition2": "{\"gold\": 5}", "condition3": ""},
  {"gameAtomTypeId": 5004, "gameKindType": 6, "roomType": 3, "condition1": "[1]", "condition2": "2", "condition3": "{}"}
])";

TEST_F(RoomDataTest, RoomsAndTheirGames) {
  table("VjoShowNodeCfg", kNodes);
  table("VjoGameRoomCfg", kRooms);

  // The first row of an id.
  ASSERT_NE(rooms->getRoomDataById(5001), nullptr);
  // The second row of 5001 would give kind 9 here and type 2 below.
  EXPECT_EQ(rooms->getRoomDataById(5001)->getInt("gameKindType"), 7);
  EXPECT_EQ(rooms->getRoomTypeById(5001), 4);
  EXPECT_EQ(rooms->getRoomTypeById(5003), 3);

  // Kind 7 lies under fishing and landlord: the catalogue's order decides.
  EXPECT_EQ(rooms->getGameTypeByRoomId(5001), RoomData::LANDLORD);
  ASSERT_NE(rooms->getPortalDataByAtomId(5001), nullptr);
  EXPECT_EQ(rooms->getPortalDataByAtomId(5001)->getInt("id"), RoomData::LANDLORD);
  // A portal without an entry scene is no game of a room.
  EXPECT_EQ(rooms->getGameTypeByRoomId(5003), std::nullopt);
  EXPECT_TRUE(log.contains(std::string(RoomData::kNoGameType) + "5003"));
  // Fails because no game type was found, and adds its own line to the one from that look-up.
  EXPECT_EQ(rooms->getPortalDataByAtomId(5003), nullptr);
  EXPECT_TRUE(log.contains(std::string(RoomData::kNoGamePortal) + "5003"));

  // The room's own node: the lowest id from 100000 up.
  ASSERT_NE(rooms->getRoomPortalDataByAtomId(5001), nullptr);
  // Nodes 210001 and 110001 both name room 5001, and the table text has 210001 first; going by
  // ascending id gives 110001.
  EXPECT_EQ(rooms->getRoomPortalDataByAtomId(5001)->getInt("id"), 110001);
  EXPECT_EQ(rooms->getRoomPortalDataByAtomId(5004), nullptr);  // node 99 is no game node
  EXPECT_TRUE(log.contains(std::string(RoomData::kNoRoomPortal) + "5004"));

  for (std::int64_t missing : {std::int64_t{5005}, std::int64_t{0}}) {
    log.clear();
    EXPECT_EQ(rooms->getRoomDataById(missing), nullptr);
    EXPECT_EQ(rooms->getRoomTypeById(missing), std::nullopt);
    EXPECT_EQ(rooms->getGameTypeByRoomId(missing), std::nullopt);
    EXPECT_EQ(rooms->getPortalDataByAtomId(missing), nullptr);
    // Each of the four look-ups starts from the room's row, so a missing room leaves this line
    // four times, once per call.
    EXPECT_EQ(log.count(std::string(RoomData::kNoRoom) + std::to_string(missing)), 4u);
  }

  auto children = rooms->getChildrenByGameId(RoomData::LANDLORD);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0]->getInt("id"), 110000);  // by setSort
  EXPECT_TRUE(rooms->getChildrenByGameId(12345).empty());
  EXPECT_EQ(rooms->getGameDataById(12345), nullptr);
}

TEST_F(RoomDataTest, RoomConditions) {
  table("VjoGameRoomCfg", kRooms);
  // Three empty columns give no items at all, not three empty ones.
  EXPECT_TRUE(rooms->getRoomConditionsByRoomData(*rooms->getRoomDataById(5001)).empty());
  auto one = rooms->getRoomConditionsByRoomData(*rooms->getRoomDataById(5003));
  ASSERT_EQ(one.size(), 1u);
  // The id is the column's number and not the place in the result: the only item comes from
  // condition2, so it is 2.
  EXPECT_EQ(one[0].conditionId, 2);
  // The selection, fit and name are left at their defaults; what is filled in from the row is the
  // id and the decoded condition.
  EXPECT_EQ(one[0].isSelect, 0);
  EXPECT_EQ(one[0].isFit, 0);
  EXPECT_EQ(one[0].conditionName, "");
  EXPECT_EQ(one[0].condition, Value::record({{"gold", 5}}));
  auto three = rooms->getRoomConditionsByRoomData(*rooms->getRoomDataById(5004));
  ASSERT_EQ(three.size(), 3u);
  // A condition may be any JSON value: here a list, a number and an empty object. The text "{}" is
  // not an empty column, so the third item is kept.
  EXPECT_EQ(three[0].condition, Value::list({1}));
  EXPECT_EQ(three[1].condition, Value(2));
  EXPECT_EQ(three[2].conditionId, 3);
}

TEST_F(RoomDataTest, GameListFromTheZoneList) {
  table("VjoShowNodeCfg", kNodes);
  int updates = 0;
  MsgOwner owner;
  ctx->bus.addMsgCallBack(owner, MSG_GAMELIST_UPDATE, [&](std::string_view, const MsgArgs&) { ++updates; });
  EXPECT_TRUE(rooms->GameList().empty());

  // A room node stands for its game; the same game twice is listed once
  // with the first entry's sort.
  rooms->initGameZoneList({{RoomData::LANDLORD, 9}, {210001, 4}, {110001, 1}, {RoomData::TEXAS, 0}});
  // Landlord has sort 9; node 210001 brings in its parent, fishing, with 4; node 110001 leads to
  // landlord again and is dropped along with its sort of 1. Texas, the portal without an entry
  // scene, is not listed despite the lowest sort. What is left is ordered 4, then 9.
  ASSERT_EQ(rooms->GameList().size(), 2u);
  EXPECT_EQ(rooms->GameList()[0]->getInt("id"), RoomData::FISHING);
  EXPECT_EQ(rooms->GameList()[1]->getInt("setSort"), 9);
  EXPECT_EQ(rooms->TempGameListId(), (std::vector<std::int64_t>{RoomData::FISHING, RoomData::LANDLORD}));
  EXPECT_EQ(updates, 1);
  // The sort is the shared node's: the function-node look-ups see it.
  EXPECT_EQ(rooms->getGameDataById(RoomData::LANDLORD)->getInt("setSort"), 9);

  rooms->initGameZoneList({{RoomData::LANDLORD, 0}, {RoomData::FISHING, 1}});  // same set, new order
  // The new sorts 0 and 1 turn the order round, but the ids are the same, so no broadcast goes
  // out. A listener cannot count on it to learn of a new order.
  EXPECT_EQ(rooms->TempGameListId(), (std::vector<std::int64_t>{RoomData::LANDLORD, RoomData::FISHING}));
  EXPECT_EQ(updates, 1);
  // One id fewer is a change of the set, so this call does broadcast.
  rooms->initGameZoneList({{RoomData::FISHING, 1}});
  EXPECT_EQ(updates, 2);
}

}  // namespace
}  // namespace hall
