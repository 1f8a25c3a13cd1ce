// Every packaged design table loads, holds the rows it should, and the only
// rows beyond those are the sample rows that the folder's README lists.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app/hall/base/util/ConfigUtil.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

using engine::Value;
using Keys = std::set<std::int64_t>;

const std::string kFolder = std::string(HALL_PACKAGE_DIR) + "/res/app/hall/config/design/";

// Declaration order is construction order here: files needs the path of tmp, and cfg takes files
// and open. The search path is set in the constructor body, after cfg exists but before a test can
// ask it for a table. Each test makes its own Tables, so no loaded state passes between tests.
struct Tables {
  engine::testing::TempDir tmp;
  engine::FileUtils files{HALL_PACKAGE_DIR, tmp.path()};
  FuncOpenList open;
  ConfigUtil cfg{files, open, 102};
  Tables() { files.setSearchPaths({"res/"}); }
};

// Both ends are included and may come in either order, so range(-20, 0) gives 21 keys, zero among
// them.
Keys range(std::int64_t from, std::int64_t to) {
  Keys k;
  for (std::int64_t i = std::min(from, to); i <= std::max(from, to); ++i) k.insert(i);
  return k;
}

// README: "| `Table` | 1, 2, 3 |" rows of the sample table.
std::map<std::string, Keys> sampleKeys() {
  // A README that cannot be opened yields no lines and so an empty map; the size assertion in the
  // first test turns that into a failure.
  std::ifstream in(kFolder + "README.md");
  std::map<std::string, Keys> out;
  // The whole line has to match: a backticked name, then a cell of nothing but digits, commas and
  // spaces. Headings, separator rows and prose are passed over. Ids are split on a comma followed
  // by a space, so "1, 2, 3" gives three keys.
  std::regex row(R"(^\| `(\w+)` \| ([0-9, ]+) \|$)");
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    for (const std::string& id : strSplit(m[2].str(), ", ")) out[m[1].str()].insert(std::stoll(id));
  }
  return out;
}

// A record table is identified by its keys read as numbers, a list table by the listKey column of
// each row, so a list needs listKey. The result is a set: a row repeated in a list does not show
// up here.
Keys keysOf(const Value& table, const char* listKey = nullptr) {
  Keys k;
  if (table.isRecord()) {
    for (const auto& f : table.asRecord()) k.insert(parseIdText(f.key));
  } else {
    for (const Value& row : table.asList()) k.insert(row[listKey].asInt());
  }
  return k;
}

TEST(DesignTables, EveryTableHoldsItsRowsAndOnlyListedSamples) {
  struct Expect {
    const char* name;
    Keys given;
    const char* listKey = nullptr;  // list tables: the column that names a row
  };
  // The tip ids come in four blocks with gaps between them: 29 + 5 + 8 + 9 = 51, the count checked
  // further down.
  Keys tips = range(200, 228);
  for (auto k : range(230, 234)) tips.insert(k);
  for (auto k : range(500, 507)) tips.insert(k);
  for (auto k : range(1101, 1109)) tips.insert(k);
  Keys mails = range(1, 25);
  for (auto k : {30, 31, 32}) mails.insert(k);
  Keys ways = range(1, 8);
  for (auto k : {18, 19, 27, 28, 29, 30, 31, 32, 33, 34, 35}) ways.insert(k);
  const Expect expected[] = {
      {"VjoErrorCodeCfg", range(-20, 0)},
      {"VjoAppShowNodeCfg", {101, 102, 103, 106, 107, 108, 109, 247, 248, 249}},
      {"VjoAppstoreCfg", range(1, 10)},
      {"VjoPayCfg", range(1, 7)},
      {"VjoGameKindCfg", {101, 102, 105, 106, 109, 120, 123, 124, 125, 141, 160}},
      {"VjoGameRoomCfg", {101101, 101102}, "gameAtomTypeId"},
      {"VjoHeadIconCfg", range(1, 20), "avatarID"},
      {"VjoMsgCfg", range(1, 15)},
      {"VjoMailCfg", mails},
      {"VjoCityInfoCfg", range(1, 30)},
      {"VjoDiscardedCfg", {1}},
      {"VjoNotUseCfg", {1}},
      {"VjoMallGoldCfg", {1, 2}},
      {"VjoNoticeCfg", {1, 2, 3}},
      {"VjoTextTipsCfg", tips},
      {"value_1", range(1, 93)},
      {"value_2", range(1, 45)},
      {"value_3", range(1, 3)},
      {"value_4", range(1, 92)},
      {"value_5", range(1, 66)},
      {"VjoShowNodeCfg", range(1, 7)},
      {"VjoShareCfg", {1}},
      {"VjoShareCfg2", ways},
      {"VjoThirdPlatformCfg", range(0, 17)},
  };
  auto samples = sampleKeys();
  // This has to run before the loop below, because samples[e.name] adds an empty entry for each
  // table without samples and would change the size.
  ASSERT_EQ(samples.size(), 4u) << "README sample table not found";
  Tables t;
  std::set<std::string> checked;
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    Keys want = e.given;
    // insert reports false for an id already in the set, so a README sample that repeats a given
    // row fails instead of merging unnoticed.
    for (auto k : samples[e.name]) EXPECT_TRUE(want.insert(k).second) << "sample " << k << " is a given row";
    // Whole sets are compared, so a missing row and an unlisted extra row both fail.
    EXPECT_EQ(keysOf(*t.cfg.fromDesign(e.name), e.listKey), want);
    checked.insert(e.name);
  }
  // Catches a README entry for a table that expected does not name, whose sample rows would
  // otherwise go unchecked.
  for (const auto& [name, keys] : samples) EXPECT_TRUE(checked.contains(name)) << name;

  // Row counts as the tables are described.
  EXPECT_EQ(expected[0].given.size(), 21u);
  EXPECT_EQ(tips.size(), 51u);
  EXPECT_EQ(mails.size(), 28u);
  EXPECT_EQ(ways.size(), 19u);
  std::size_t strings = 0;
  // The five string tables add up as 93 + 45 + 3 + 92 + 66 = 299.
  for (int i = 1; i <= 5; ++i) strings += t.cfg.fromDesign("value_" + std::to_string(i))->size();
  EXPECT_EQ(strings, 299u);
  EXPECT_EQ(t.cfg.fromDesign("VjoCommonText")->size(), 41u);
  EXPECT_EQ(t.cfg.fromDesign("VjoPlayerBaseInfoCfg")->size(), 23u);
  EXPECT_EQ(t.cfg.fromDesign("VjoShorcutCfg")->size(), 4u);
  EXPECT_EQ(t.cfg.fromDesign("VjoGameRoomCfg")->at(0).size(), 50u) << "columns";
  EXPECT_EQ((*t.cfg.fromDesign("VjoShowNodeCfg"))["1"].size(), 21u) << "columns";
  EXPECT_TRUE(t.cfg.fromDesign("UserProtoContent")->isString());
  const Value& icons = *t.cfg.fromDesign("VjoShareIconCfg");
  // The two records are compared whole, so checking the keys of one below covers the other.
  EXPECT_EQ(icons["LOGO_LOCAL_PATH"], icons["LOGO_HTTP_PATH"]);
  EXPECT_EQ(keysOf(icons["LOGO_LOCAL_PATH"]), (Keys{102, 103, 247, 248, 249}));
}

// Rows whose marks are easy to get wrong in transcription.
TEST(DesignTables, TextsKeepTheirExactMarks) {
  Tables t;
  // The length is in bytes: five characters of three UTF-8 bytes each make 15, and the backslash
  // and the n bring it to 17.
  EXPECT_EQ(t.cfg.STR(16, 4).substr(0, 17), "领奖说明：\\n") << "a backslash and n, not a line break";
  EXPECT_EQ(t.cfg.STR(85, 4), "服务器维护中，预计维护时间:\n");
  EXPECT_EQ(t.cfg.STR(21, 4), "单次充值%d元即可额外获得以下奖品");
  EXPECT_EQ(t.cfg.STR(29, 1), "加载中，请稍等…");
  EXPECT_EQ(t.cfg.STR(1, 3), "正在进入房间...");
  // The sentence is stored in three pieces whose reading order is 53, 55, 54, not the order of
  // their ids.
  EXPECT_EQ(t.cfg.STR(53, 5) + t.cfg.STR(55, 5) + t.cfg.STR(54, 5),
            "您的账号已在其他电脑使用常用设备登录，如非本人操作，请及时修改密码或联系客服");
  // Tip 500 ends in an ASCII exclamation mark and tip 504 in a full-width one; the two must not be
  // evened out.
  EXPECT_EQ(t.cfg.getErrorTipById(500)->tip, "充值成功!");
  EXPECT_EQ(t.cfg.getErrorTipById(504)->tip, "购买成功！");

  const Value& msg = *t.cfg.fromDesign("VjoMsgCfg");
  EXPECT_EQ(msg["1"]["value"].asString(), "您已报名 [@show0@]  ，不能报名比赛");
  const Value& ways = *t.cfg.fromDesign("VjoShareCfg2");
  // shareContent is a text holding JSON, so it is parsed before it can be indexed. The spaces are
  // part of the expected text, including the double one in the middle and the one at the end.
  auto triple = *fromJson(ways["27"]["shareContent"]);
  EXPECT_EQ(triple.at(0).at(1).asString(), "斗地主  房间号 %s1 ");
  EXPECT_EQ(fromJson(ways["1"]["shareContent"])->at(0).at(1).asString(), "Palvo游戏,游戏机中的战斗机!");
  // Just the end of the address is compared, which leaves the host free to differ. The
  // angle-bracket placeholders must still be there unfilled.
  EXPECT_TRUE(ways["19"]["linkAddress"].asString().ends_with("/share/10/0?accountId=<userid>&appNum=<channelId>"));
  EXPECT_EQ(ways["19"]["isQrcode"].asInt(), 1);

  const Value& store = *t.cfg.fromDesign("VjoAppstoreCfg");
  EXPECT_EQ(store["1"]["iOSCode"].asString(), "dorvb3_.");
  EXPECT_EQ(store["9"]["iOSCode"].asString(), "dorvk45_.");
  EXPECT_EQ(store["10"]["iOSCode"].asString(), "dorvlb3_.");
  EXPECT_EQ(store["1"]["ChestID"], Value(""));

  const Value& sync = *t.cfg.fromDesign("VjoPlayerBaseInfoCfg");
  // Rows of this list are picked by position from zero, so their order matters as well as their
  // content; 22 is the last of the 23 rows.
  EXPECT_EQ(sync.at(9)["key"].asString(), "GoldCoin");
  EXPECT_EQ(sync.at(11)["key"].asString(), "BankGoldCoin");
  EXPECT_EQ(sync.at(22)["key"].asString(), "StrBankID");

  const Value& rooms = *t.cfg.fromDesign("VjoGameRoomCfg");
  auto score = *fromJson(rooms.at(1)["roomMinScore"]);
  EXPECT_EQ(score["100"]["min"].asInt(), 5000);
  EXPECT_EQ(t.cfg.fromDesign("VjoCityInfoCfg")->operator[]("30")["AreaName"].asString(), "宁夏回族");
  EXPECT_EQ(fromJson(t.cfg.getPublicInfor("mjCoinChannelNum")->value)->at(0), Value("1090001401"));
}

// Sample data must let every hall room find its game.
TEST(DesignTables, EveryRoomFindsItsGameNode) {
  Tables t;
  const Value& rooms = *t.cfg.fromDesign("VjoGameRoomCfg");
  for (const Value& room : rooms.asList()) {
    std::int64_t kind = room["gameKindType"].asInt();
    bool found = false;
    // The search goes two levels down: the children of node 0, then the children of each of those.
    // A match on the first level itself does not count.
    auto portals = t.cfg.getChildrenById(0, 1);
    ASSERT_TRUE(portals);
    for (const Value* portal : *portals) {
      auto children = t.cfg.getChildrenById((*portal)["id"].asInt());
      // gameType is tested for being a number before asInt reads it, so nodes with another kind of
      // value are passed over. Once found is true it stays true through the remaining nodes.
      for (const Value* child : *children)
        found = found || ((*child)["gameType"].isNumber() && (*child)["gameType"].asInt() == kind);
    }
    EXPECT_TRUE(found) << room["gameAtomTypeId"].asInt();
  }
  // Row 51 is outside the given rows 1 to 7, so this checks a sample row, which must carry usable
  // values too.
  const Value& pay = (*t.cfg.fromDesign("VjoPayCfg"))["51"];
  EXPECT_EQ(pay["goodsType"].asInt(), 0);
  EXPECT_TRUE(pay["goldRate"].isNumber());
  EXPECT_TRUE(fromJson(pay["prodId"])->asList().size() > 0);
}

}  // namespace
}  // namespace hall
