/*
 * Checks the room, tile and function switch tables as shipped, then what is left when a table is
 * broken. The fixture's search paths look in a temporary folder before the package's resources, so
 * over() can replace one table for one test while the others still load from the package. The
 * exact counts, ids and paths below mirror the data files and must change with them. A log capture
 * lets a test check that a failed load was reported.
 */
#include "app/newHall/data/GameSwitchData.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/hall/base/AppContext.h"
#include "app/hall/main/model/RoomData.h"
#include "engine/base/Log.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

using engine::Value;

// The shipped tables.
class GameSwitchDataTest : public ::testing::Test {
 protected:
  engine::log::Capture log;
  engine::testing::TempDir dir;
  engine::FileUtils files{HALL_PACKAGE_DIR, dir / "w/"};
  // GameSwitchData keeps a reference to this, so a test can assign it after building the data and
  // see the change at the next call.
  FuncOpenList opened;

  // over/ comes first, so a file written there hides the shipped one of the same name.
  void SetUp() override { files.setSearchPaths({dir / "over/", "res/"}); }
  // Reduces rows to their ids in the same order, so that comparing the result also checks table
  // order.
  std::vector<std::int64_t> ids(const std::vector<SwitchRow>& rows) {
    std::vector<std::int64_t> out;
    for (const SwitchRow& r : rows) out.push_back(r.gameId);
    return out;
  }
  void over(const std::string& name, std::string_view json) {
    ASSERT_TRUE(engine::FileUtils::createDirectories(dir / "over/app/newHall/data/"));
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir / "over/app/newHall/data/" + name + ".json", json));
  }
};

TEST_F(GameSwitchDataTest, RoomsOfATile) {
  GameSwitchData data(files, opened);
  ASSERT_EQ(data.rows().size(), 13u);
  EXPECT_EQ(ids(data.getRoomList(10)), (std::vector<std::int64_t>{106001, 106002, 106003}));
  EXPECT_EQ(ids(data.getRoomList(15)), (std::vector<std::int64_t>{101101, 101102, 101103}));
  EXPECT_EQ(ids(data.getRoomList(12)), (std::vector<std::int64_t>{181001}));
  // Tile ids start at 10, so 9 has no rows; the answer is an empty list, not an error.
  EXPECT_TRUE(data.getRoomList(9).empty());
  // A new list each time: changing it changes no later answer.
  auto list = data.getRoomList(14);
  list[0].controllerPath = "x";
  EXPECT_EQ(data.getRoomList(14)[0].controllerPath, "src.app.game.common.DVTGameController");
  EXPECT_EQ(data.getRoomList(14)[0].name, "龙虎斗");
  EXPECT_EQ(data.getRoomList(10)[2].limitMoney, 10000);
}

TEST_F(GameSwitchDataTest, EntryModesAndTheTileCount) {
  GameSwitchData data(files, opened);
  EXPECT_EQ(data.getGameCount(), 8);
  // 18 and 9 lie outside the tile ids and have no entry. They read as false just like 10, 15 and
  // 17, which open the room list.
  for (auto [kind, quick] : {std::pair{10, false}, {11, true}, {12, true}, {13, true}, {14, true}, {15, false},
                             {16, true}, {17, false}, {18, false}, {9, false}})
    EXPECT_EQ(data.isQuickGame(kind), quick) << kind;
}

TEST_F(GameSwitchDataTest, PathsOfARoom) {
  GameSwitchData data(files, opened);
  EXPECT_EQ(data.getControllerPath(101102), "src.app.game.common.LandlordGameController");
  EXPECT_EQ(data.getGamePath(141001), "src.app.game.pokersolo.src.scene.DantMainScene");  // lower-case p
  EXPECT_EQ(data.getGamePath(151001), "src.app.game.DragonVsTiger.src.dragonVsTigerGame.view.DragonVsTigerScene");
  // An id without a room gives nullopt, which a caller can tell from a path that is present but
  // empty.
  for (std::int64_t notARoom : {std::int64_t{100000}, std::int64_t{0}, std::int64_t{-1}}) {
    EXPECT_EQ(data.getControllerPath(notARoom), std::nullopt) << notARoom;
    EXPECT_EQ(data.getGamePath(notARoom), std::nullopt) << notARoom;
  }
}

TEST_F(GameSwitchDataTest, OpenTilesFollowTheOpenedSet) {
  GameSwitchData data(files, opened);
  EXPECT_FALSE(data.isOpenGame(13));  // no function switches yet
  // A set that has arrived but is empty opens no tile either. The same data object is used
  // throughout, so this also checks that it copies nothing from the list.
  opened = std::set<int>{};
  EXPECT_FALSE(data.isOpenGame(13));
  // Every tile but 13 is open here, so the next two checks tell a closed tile from an open one.
  opened = std::set<int>{10, 11, 12, 14, 15, 16, 17};
  EXPECT_FALSE(data.isOpenGame(13));
  EXPECT_TRUE(data.isOpenGame(14));
  EXPECT_FALSE(data.isOpenGame(std::int64_t{1} << 32 | 14));  // no wrap into a small id
}

TEST_F(GameSwitchDataTest, FunctionSwitches) {
  GameSwitchData data(files, opened);
  const auto& rows = data.functionSwitches().rows();
  ASSERT_EQ(rows.size(), 17u);
  std::vector<std::pair<std::string, std::int64_t>> keys;
  for (const auto& r : rows) {
    keys.emplace_back(r.key, r.kind);
    EXPECT_EQ(r.resource, "") << r.key;
    EXPECT_FALSE(r.name.empty()) << r.key;
  }
  // The vectors are compared in order, so moving a row in the data file fails this as well as
  // changing its kind.
  EXPECT_EQ(keys, (std::vector<std::pair<std::string, std::int64_t>>{
                      {"logout", 1}, {"regular", 1}, {"set", 1}, {"builtin", 2}, {"service", 2}, {"vip", 3},
                      {"rank_today_win", 4}, {"rank_today_online_time", 4}, {"rank_level", 4},
                      {"exchange_alipay", 5}, {"exchange_bank", 5}, {"bank_withdrawals", 6}, {"bank_deposit", 6},
                      {"regular_gift", 7}, {"agent", 8}, {"recharge_alipay", 9}, {"recharge_vip", 9}}));
}

TEST_F(GameSwitchDataTest, EveryRoomLiesOnATileOfTheCatalogue) {
  GameSwitchData data(files, opened);
  AppContext ctx(engine::FileUtils(HALL_PACKAGE_DIR, dir / "w/"));
  // The context has its own FileUtils, so its search paths are set separately, here without the
  // override folder.
  ctx.files.setSearchPaths({"res/"});
  RoomData catalogue(ctx);
  for (const SwitchRow& r : data.rows()) {
    // The tile id must translate into a different game id, and that game id must lead back to the
    // same tile. The tile also needs an entry mode, though false is accepted.
    const std::int64_t game = catalogue.getGameByBtnId(r.kindId);
    EXPECT_NE(game, r.kindId) << r.gameId;
    EXPECT_EQ(catalogue.getBtnIdByGameId(game), r.kindId) << r.gameId;
    EXPECT_TRUE(data.quickGames().entries().contains(r.kindId)) << r.gameId;
  }
}

TEST_F(GameSwitchDataTest, ATableThatDoesNotLoadOffersNothing) {
  const std::string good = R"({"gameId": 1, "name": "a", "key": "k", "kindId": 10, "resource": "", "limitMoney": 0,
                               "scenePath": "s", "controllerPath": "c"})";
  EXPECT_TRUE(GameSwitchData::parse(*Value::parseJson("[" + good + "]")));
  for (const char* field : {"gameId", "name", "key", "kindId", "resource", "limitMoney", "scenePath",
                            "controllerPath"}) {
    // Each round erases one of the eight fields from a copy. The good row stands first in the
    // list, so this also shows that a later bad row discards an earlier good one.
    Value row = *Value::parseJson(good);
    row.asRecord().erase(field);
    EXPECT_FALSE(GameSwitchData::parse(Value::list({Value::parseJson(good).value(), row}))) << field;
  }
  // gameId is read first, so its text value fails the row before the missing fields matter.
  EXPECT_FALSE(GameSwitchData::parse(*Value::parseJson(R"([{"gameId": "1"}])")));
  EXPECT_FALSE(GameSwitchData::parse(Value::record()));
  EXPECT_FALSE(QuickGameData::parse(*Value::parseJson(R"({"10": 1})")));
  EXPECT_FALSE(QuickGameData::parse(*Value::parseJson(R"({"ten": true})")));

  // The second row is empty, so the good room 1 must vanish with it; the look-up of path 1 below
  // relies on that.
  over("GameSwitchData", "[" + good + ", {}]");
  over("QuickGameData", "{not json");
  GameSwitchData data(files, opened);
  EXPECT_TRUE(data.rows().empty());
  EXPECT_EQ(data.getGameCount(), 0);
  // Tile 11 is true in the shipped table. False here shows that a broken override does not fall
  // back to the shipped file.
  EXPECT_FALSE(data.isQuickGame(11));
  EXPECT_EQ(data.getControllerPath(1), std::nullopt);
  EXPECT_TRUE(log.contains("GameSwitchData: the room table does not load"));
  EXPECT_TRUE(log.contains("QuickGameData: the tile table does not load"));
  EXPECT_EQ(data.functionSwitches().rows().size(), 17u);  // its own file still loads
}

}  // namespace
}  // namespace hall
