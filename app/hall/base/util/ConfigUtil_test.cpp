/*
 * Tests the design-table look-ups and the text helpers against real files and a freshly made RSA
 * key. Most table tests build a fixture whose cfg is the object under test; writeTable puts a
 * table file in place and t.open is the switch list that cfg reads. Since cfg caches tables, a
 * test that rewrites a table already read must call removeDesign before it sees the new rows. Log
 * captures check both that a message appears and that silent cases stay silent.
 */
#include "app/hall/base/util/ConfigUtil.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

#include "app/hall/base/util/testsupport/DesignTablesFixture.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

using engine::Value;

using Tables = testing::DesignTablesFixture;

// Works only on nodes that came through fromFunction or getChildrenById, since these write the
// "id" field into the row.
std::vector<std::int64_t> ids(const std::vector<Value*>& nodes) {
  std::vector<std::int64_t> out;
  for (const Value* n : nodes) out.push_back((*n)["id"].asInt());
  return out;
}

TEST(ConfigUtilStrings, FindsRowsByNumberOrDigitsInEachTable) {
  Tables t;
  struct Case {
    std::int64_t id;
    int table;
    const char* text;
  } cases[] = {{92, 1, "确定"}, {5, 4, "确认"}, {6, 4, "取消"}, {38, 5, "没有游戏"}, {2, 3, "加载超时，稍后请重试…"}};
  for (const auto& c : cases) EXPECT_EQ(t.cfg.STR(c.id, c.table), c.text) << c.id << "/" << c.table;
  // Leaving out the table means value_1.
  EXPECT_EQ(t.cfg.STR(12), t.cfg.STR(12, 1));
  EXPECT_EQ(t.cfg.STR("6", 4), "取消");
  EXPECT_EQ(t.cfg.STR("5", 4), t.cfg.STR(5, 4));
}

TEST(ConfigUtilStrings, MissingRowTableOrBadIdIsAnError) {
  Tables t;
  // Three different causes end in the same exception: no row 94 in value_1, no file for value_6,
  // and digits that do not parse.
  EXPECT_THROW(t.cfg.STR(94), DesignError);
  EXPECT_THROW(t.cfg.STR(1, 6), DesignError);
  EXPECT_THROW(t.cfg.STR("x5", 1), DesignError);
}

TEST(ConfigUtilStrings, RowWithoutValueGivesEmptyText) {
  Tables t;
  // Row 1 exists but is empty, which must stay apart from a missing row: the first gives "", the
  // second throws.
  t.writeTable("value_9", R"({"1": {}, "2": {"value": "有"}})");
  EXPECT_EQ(t.cfg.STR(1, 9), "");
  EXPECT_EQ(t.cfg.STR(2, 9), "有");
}

TEST(ConfigUtilTips, SignOfTheIdChoosesTheTable) {
  Tables t;
  // The id is a Value, so every case enters through the Value overload, and the quoted ones also
  // pass through the digits overload. 0 belongs with the negative codes; the positive ids come
  // from the other table.
  struct Case {
    Value id;
    int type;
    const char* tip;
  } cases[] = {
      {0, 1, "成功"},          {-2, 1, "操作超时"},          {-11, 1, "金币不足"},
      {"-11", 1, "金币不足"},  {-19, 1, "参数错误"},          {203, 3, "参数错误"},
      {227, 2, "购买成功！"},  {"234", 1, "无法录音，请检查并设置应用的录音权限"},
      {1101, 3, "账户不能为空，请输入"}, {500, 1, "充值成功!"},
  };
  for (const auto& c : cases) {
    auto row = t.cfg.getErrorTipById(c.id);
    ASSERT_TRUE(row) << c.id.dump();
    EXPECT_EQ(row->type, c.type) << c.id.dump();
    EXPECT_EQ(row->tip, c.tip) << c.id.dump();
    EXPECT_EQ(row->title, "");
  }
  // Two codes may carry the same text, so a tip does not identify its code.
  EXPECT_EQ(t.cfg.getErrorTipById(-5)->tip, t.cfg.getErrorTipById(-7)->tip);
}

TEST(ConfigUtilTips, AbsentForNoIdOrNoRowAndErrorForNonNumber) {
  Tables t;
  EXPECT_FALSE(t.cfg.getErrorTipById(Value()));
  // One id on each side of zero, so both tables are asked for a row they lack.
  EXPECT_FALSE(t.cfg.getErrorTipById(229));
  EXPECT_FALSE(t.cfg.getErrorTipById(-99999));
  EXPECT_THROW(t.cfg.getErrorTipById("abc"), DesignError);
  // A list is neither null, text nor number, so it falls through to the throw at the end of the
  // Value overload.
  EXPECT_THROW(t.cfg.getErrorTipById(Value::list()), DesignError);
}

TEST(ConfigUtilDesign, CachesUntilRemovedAndUpdatedFilesWin) {
  Tables t;
  t.writeTable("VjoMsgCfg", R"({"1": {"value": "old"}})");
  auto first = t.cfg.fromDesign("VjoMsgCfg");
  EXPECT_EQ((*first)["1"]["value"].asString(), "old");
  // Compares the shared pointers, so it proves one common table and not just equal content.
  EXPECT_EQ(t.cfg.fromDesign("VjoMsgCfg"), first) << "every reader shares one table";

  // The file now differs from the cache, and the old text must still come back until removeDesign
  // drops the entry.
  t.writeTable("VjoMsgCfg", R"({"1": {"value": "new"}})");
  EXPECT_EQ((*t.cfg.fromDesign("VjoMsgCfg"))["1"]["value"].asString(), "old");
  t.cfg.removeDesign("VjoMsgCfg");
  EXPECT_FALSE(t.cfg.isCached("VjoMsgCfg"));
  EXPECT_EQ((*t.cfg.fromDesign("VjoMsgCfg"))["1"]["value"].asString(), "new");
  // The shared pointer in first keeps the old table alive after the cache let go of it, and
  // loading the new file does not touch it.
  EXPECT_EQ((*first)["1"]["value"].asString(), "old") << "a holder keeps its table";
}

TEST(ConfigUtilDesign, MissingOrMalformedFileIsAnError) {
  Tables t;
  EXPECT_THROW(t.cfg.fromDesign("NoSuchTable"), DesignError);
  t.writeTable("Broken", "{\"1\": ");
  EXPECT_THROW(t.cfg.fromDesign("Broken"), DesignError);
  // A failed parse must leave no entry, otherwise a repaired file would not be read.
  EXPECT_FALSE(t.cfg.isCached("Broken"));
}

// The look-ups that carry on without the data give the reason as a value
// where the accessors throw it; an absent row is no reason.
TEST(ConfigUtilDesign, LookupsGiveTheReasonAsAValue) {
  Tables t;
  t.writeTable("Broken", "{\"1\": ");
  auto missing = t.cfg.designTable("NoSuchTable");
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.error(), "design table not found: app/hall/config/design/NoSuchTable.json");
  auto broken = t.cfg.designTable("Broken");
  EXPECT_FALSE(broken);
  // Only the start is compared, because the parser's own wording follows it.
  EXPECT_TRUE(broken.error().starts_with("design table malformed: app/hall/config/design/Broken.json")) << broken.error();
  auto found = t.cfg.designTable("value_1");
  ASSERT_TRUE(found);
  EXPECT_TRUE(found.error().empty());
  // Both ways of asking must hand out the same cached table, compared by pointer.
  EXPECT_EQ(*found, t.cfg.fromDesign("value_1"));

  EXPECT_EQ(t.cfg.uiString(92, 1), std::optional<std::string>("确定"));
  // For a UI string a missing row is a reason, unlike the tip look-up below, where a missing row
  // is absent with an empty error.
  EXPECT_EQ(t.cfg.uiString(94).error(), "no UI string 94 in value_1");
  EXPECT_EQ(t.cfg.uiString(1, 6).error(), "design table not found: app/hall/config/design/value_6.json");

  EXPECT_EQ(t.cfg.errorTip(-11)->tip, "金币不足");
  auto noTip = t.cfg.errorTip(229);
  EXPECT_FALSE(noTip);
  EXPECT_TRUE(noTip.error().empty());
  EXPECT_EQ(t.cfg.portalId(107), std::optional<std::int64_t>(100000));
  EXPECT_TRUE(t.cfg.publicInfo("phonenub"));

  EXPECT_EQ(jsonValue("[101]"), std::optional<Value>(Value::list({101})));
  EXPECT_FALSE(jsonValue(""));
  // Empty text and malformed text are both absent; only the error tells them apart.
  EXPECT_TRUE(jsonValue("").error().empty());
  EXPECT_TRUE(jsonValue("[101").error().starts_with("malformed JSON")) << jsonValue("[101").error();
}

TEST(ConfigUtilProducts, PortalsAndEnterScenePaths) {
  Tables t;
  // 0 is a real portal id here, so it must not be confused with the absent answer for product 104.
  EXPECT_EQ(t.cfg.getPortalIDByProductID(102), 0);
  EXPECT_EQ(t.cfg.getPortalIDByProductID(107), 100000);
  EXPECT_EQ(t.cfg.getPortalIDByProductID(108), 200000);
  EXPECT_FALSE(t.cfg.getPortalIDByProductID(104));

  // Records each portal the look-up is asked for, to show when it is called at all.
  std::vector<std::int64_t> asked;
  auto lookup = [&](std::int64_t portal) -> std::optional<std::string> {
    asked.push_back(portal);
    if (portal == 200000) return std::string("fishing.Entrance");
    return std::nullopt;
  };
  EXPECT_EQ(t.cfg.getEnterScenePathByProductID(108, lookup), "fishing.Entrance");
  EXPECT_FALSE(t.cfg.getEnterScenePathByProductID(104, lookup));
  // Product 104 has no portal, so the look-up must not run for it: only the call for product 108
  // is recorded.
  EXPECT_EQ(asked, std::vector<std::int64_t>{200000});
}

TEST(ConfigUtilProducts, QuickEntryIsTheFirstRowOfTheProduct) {
  Tables t;
  engine::log::Capture log;
  auto entry = t.cfg.getQuickEntry();
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->nodeId, 110201);
  EXPECT_EQ(entry->option, 0);
  t.cfg.setProductId(103);
  EXPECT_FALSE(t.cfg.getQuickEntry());
  // The list has rows but none for product 103. Only an empty or wrongly shaped list is logged.
  EXPECT_TRUE(log.lines().empty()) << "no match is silent";

  // Two rows for one product: the answer must be node 5, the first in file order. The list was
  // cached by the calls above, hence the removeDesign.
  t.writeTable("VjoShorcutCfg", R"([{"proId": 103, "nodeId": 5, "option": 1}, {"proId": 103, "nodeId": 6, "option": 2}])");
  t.cfg.removeDesign("VjoShorcutCfg");
  EXPECT_EQ(t.cfg.getQuickEntry()->nodeId, 5);
  t.writeTable("VjoShorcutCfg", "[]");
  t.cfg.removeDesign("VjoShorcutCfg");
  EXPECT_FALSE(t.cfg.getQuickEntry());
  EXPECT_TRUE(log.contains("[ERROR]: get nil when attempt to get quick entry!"));
}

TEST(ConfigUtilProducts, PublicSettings) {
  Tables t;
  auto phone = t.cfg.getPublicInfor("phonenub");
  ASSERT_TRUE(phone);
  EXPECT_EQ(phone->value, Value("400-000-0000"));
  auto bonus = t.cfg.getPublicInfor("rebateRoomCard");
  ASSERT_TRUE(bonus);
  // The setting's value is itself a JSON text, so it takes a second decoding step to reach its
  // fields.
  auto decoded = fromJson(bonus->value);
  ASSERT_TRUE(decoded);
  EXPECT_EQ((*decoded)["roomCard"].asInt(), 10);
  EXPECT_EQ((*decoded)["rebate"].asInt(), 1);
  EXPECT_EQ(t.cfg.getPublicInfor("modifyNickCost")->limit, Value(100000));

  engine::log::Capture log;
  EXPECT_FALSE(t.cfg.getPublicInfor("noSuchSetting"));
  EXPECT_TRUE(log.contains("[ERROR]: get nil when attempt to get function database name!"));
}

TEST(ConfigUtilNodes, StatusBeforeAndAfterTheSwitchList) {
  Tables t;
  // While no list has arrived everything shows, even 99, which has no row: the missing list is
  // noticed before the row is looked up.
  for (std::int64_t id : {1, 2, 4, 99, 100000, 100001}) EXPECT_EQ(t.cfg.getFuncOpenStatus(id), 0) << id;

  // The configuration holds a reference to t.open, so assigning here is enough to change the
  // answers.
  t.open = std::set<int>{1};
  EXPECT_EQ(t.cfg.getFuncOpenStatus(1), 0) << "opened despite switchMode 1";
  EXPECT_EQ(t.cfg.getFuncOpenStatus(2), 1) << "closed: its switchMode";
  EXPECT_EQ(t.cfg.getFuncOpenStatus(4), 0) << "switchMode 0 shows either way";
  EXPECT_EQ(t.cfg.getFuncOpenStatus(99), std::nullopt) << "no row";
  EXPECT_EQ(t.cfg.getFuncOpenStatus(100001), 0) << "games always show";

  t.open = std::set<int>{2};
  EXPECT_EQ(t.cfg.getFuncOpenStatus(1), 1) << "each list replaces the last";
  EXPECT_EQ(t.cfg.getFuncOpenStatus(2), 0);

  t.cfg.setDebugMode(true);
  // Debug mode is tested first, so it overrides the list and also the missing row of 99.
  EXPECT_EQ(t.cfg.getFuncOpenStatus(1), 0);
  EXPECT_EQ(t.cfg.getFuncOpenStatus(99), 0);
}

TEST(ConfigUtilNodes, PortalIdItselfIsLookedUpLikeAHallFunction) {
  Tables t;
  t.writeTable("VjoAppShowNodeCfg", R"({"500": {"fileName": "MiniNodes", "functionGwPhoneId": 0, "facetype": 4}})");
  t.writeTable("MiniNodes", R"({"7": {"father": 0, "setSort": 1, "switchMode": 2, "entryType": 0}})");
  t.cfg.setProductId(500);
  // An empty set differs from no set: the switches have arrived and opened nothing, so switchMode
  // decides.
  t.open = std::set<int>{};
  EXPECT_EQ(t.cfg.getFuncOpenStatus(7), 2);
  // The limit is exclusive. 100000 is not above it and is looked up in MiniNodes, where it has no
  // row; 100001 is above it and needs none.
  EXPECT_EQ(t.cfg.getFuncOpenStatus(100000), std::nullopt);
  EXPECT_EQ(t.cfg.getFuncOpenStatus(100001), 0);
}

TEST(ConfigUtilNodes, ChildrenSkipHiddenKeepGreyAndSortBySetSort) {
  Tables t;
  t.writeTable("VjoAppShowNodeCfg", R"({"500": {"fileName": "MiniNodes", "functionGwPhoneId": 0, "facetype": 4}})");
  t.writeTable("MiniNodes", R"({
    "10": {"father": 0, "setSort": 5, "switchMode": 0, "entryType": 3},
    "11": {"father": 0, "setSort": 1, "switchMode": 2, "entryType": 3},
    "12": {"father": 0, "setSort": 3, "switchMode": 1, "entryType": 3},
    "13": {"father": 0, "setSort": 2, "switchMode": 0, "entryType": 2},
    "14": {"father": 10, "setSort": 0, "switchMode": 0, "entryType": 3}})");
  t.cfg.setProductId(500);
  // Node 13 is left out for its entryType 2 and node 14 for its father 10. The rest sort by
  // setSort 1, 3, 5.
  EXPECT_EQ(ids(*t.cfg.getChildrenById(0, 3)), (std::vector<std::int64_t>{11, 12, 10})) << "nothing hidden yet";
  t.open = std::set<int>{};
  // With an empty list node 12 has switchMode 1 and goes, while node 11 has 2 and stays.
  EXPECT_EQ(ids(*t.cfg.getChildrenById(0, 3)), (std::vector<std::int64_t>{11, 10}));
  // Without a type filter node 13 joins, between setSort 1 and 5.
  EXPECT_EQ(ids(*t.cfg.getChildrenById(0)), (std::vector<std::int64_t>{11, 13, 10}));
  EXPECT_EQ(ids(*t.cfg.getChildrenById(10)), std::vector<std::int64_t>{14});
  // A node without children gives an empty list; absent is kept for a product without a node
  // table.
  EXPECT_TRUE(t.cfg.getChildrenById(14)->empty());
}

TEST(ConfigUtilNodes, PackagedMenuChildrenAndSharedIds) {
  Tables t;
  EXPECT_EQ(ids(*t.cfg.getChildrenById(4)), (std::vector<std::int64_t>{1, 2}));
  Value* shop = t.cfg.fromFunction(2);
  ASSERT_TRUE(shop);
  EXPECT_EQ((*shop)["name"].asString(), "商城");
  EXPECT_EQ((*shop)["id"].asInt(), 2);
  // Read through a separate call, which shows that fromFunction changed the cached row and not a
  // copy.
  EXPECT_EQ((*t.cfg.getFunctionData())["2"]["id"].asInt(), 2) << "the id is added to the shared row";
  EXPECT_FALSE(t.cfg.fromFunction(99));
}

TEST(ConfigUtilNodes, ProductWithoutNodeTable) {
  Tables t;
  t.cfg.setProductId(104);
  engine::log::Capture log;
  EXPECT_FALSE(t.cfg.getFunctionData());
  EXPECT_FALSE(t.cfg.getChildrenById(0));
  EXPECT_FALSE(t.cfg.fromFunction(1));
  // Answered before the node table is asked for, so this call logs nothing.
  EXPECT_EQ(t.cfg.getFuncOpenStatus(1), 0) << "switches not arrived";
  t.open = std::set<int>{1};
  EXPECT_EQ(t.cfg.getFuncOpenStatus(1), std::nullopt);
  // One line each from getFunctionData, getChildrenById, fromFunction and the status query made
  // after the list was set.
  EXPECT_EQ(log.count("[ERROR]: get nil when attempt to get function database name!"), 4u);
}

TEST(ConfigUtilJson, EdgeValues) {
  EXPECT_FALSE(fromJson(""));
  EXPECT_FALSE(fromJson(Value()));
  // Only text is decoded. A number is absent rather than an error, even though it could be read as
  // JSON.
  EXPECT_FALSE(fromJson(Value(101)));
  EXPECT_EQ(*fromJson("[101]"), Value::list({101}));
  // A bare string or boolean is a complete JSON document, not just lists and records.
  EXPECT_EQ(*fromJson("\"x\""), Value("x"));
  EXPECT_EQ(*fromJson("false"), Value(false));
  EXPECT_THROW(fromJson("[101"), DesignError);
  // The round trip covers nesting, non-ASCII text, a fraction and a null field, which must survive
  // as a field.
  Value v = Value::record({{"a", Value::list({1, "二", 2.5})}, {"b", Value()}});
  EXPECT_EQ(*fromJson(toJson(v)), v);
}

TEST(ConfigUtilText, StrSplitNeverGivesEmptyPieces) {
  struct Case {
    const char* text;
    const char* seps;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,,b", ",", {"a", "b"}}, {",a,", ",", {"a"}}, {"", ",", {}}, {",,,", ",", {}},
      {"a b;c", " ;", {"a", "b", "c"}}, {"abc", ",", {"abc"}},
  };
  for (const auto& c : cases) EXPECT_EQ(strSplit(c.text, c.seps), c.pieces) << c.text;
}

TEST(ConfigUtilText, CsvQuotingBothWays) {
  EXPECT_EQ(escapeCSV("plain"), "plain");
  EXPECT_EQ(escapeCSV("a,b"), "\"a,b\"");
  EXPECT_EQ(escapeCSV("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(toCSV({"1", "a,b", "", "q\""}), "1,\"a,b\",,\"q\"\"\"");

  // One field for each case the writer and reader must agree on: a comma, inner quotes, an empty
  // text and a plain one.
  std::vector<std::string> row = {"x,y", "he said \"no\"", "", "42"};
  auto back = fromCSV("ignored\nc1,c2,c3,c4\n" + toCSV(row) + "\n");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]["c1"].asString(), "x,y");
  EXPECT_EQ(back[0]["c2"].asString(), "he said \"no\"");
  EXPECT_EQ(back[0]["c3"].asString(), "");
  EXPECT_EQ(back[0]["c4"].asString(), "42");
}

TEST(ConfigUtilText, CsvReading) {
  // The blank lines vanish, so three records remain, and the doubled comma in the titles adds no
  // column. Record 2 drops " junk" after the closing quote and gets an empty note from its
  // trailing comma; record 3 has only an id.
  auto records = fromCSV(
      "title line, skipped\r\n"
      "id:int,,name:string,note\r\n"
      "\r\n"
      "1,\"a,b\",x\r\n"
      "\n"
      "2,\"q\"\"q\" junk,\r\n"
      "3\n");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], Value::record({{"id", "1"}, {"name", "a,b"}, {"note", "x"}}));
  EXPECT_EQ(records[1], Value::record({{"id", "2"}, {"name", "q\"q"}, {"note", ""}}));
  EXPECT_EQ(records[2], Value::record({{"id", "3"}}));
  EXPECT_TRUE(fromCSV("only one line").empty());
  // A quote left open and a third field under two titles both throw; a line with too few fields
  // does not.
  EXPECT_THROW(fromCSV("t\na,b\n1,\"open"), DesignError);
  EXPECT_THROW(fromCSV("t\na,b\n1,2,3"), DesignError);
}

TEST(ConfigUtilText, CsvCellsComeFromTheLocalCodePage) {
  // The cell is four GBK bytes, two for each of the two characters.
  auto records = fromCSV("t\nname\n\xd6\xd0\xce\xc4\n");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["name"].asString(), "中文");
}

TEST(ConfigUtilText, FromDbReadsTheDataFolder) {
  Tables t;
  ASSERT_TRUE(engine::FileUtils::createDirectories(t.tmp / "over/data"));
  // Written below over/ in the temporary folder, yet asked for by its bare name: fromDB adds
  // "data/" and the search paths do the rest.
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(t.tmp / "over/data/items.csv", "t\nid,name\n7,x\n"));
  auto rows = t.cfg.fromDB("items.csv");
  ASSERT_EQ(rows.size(), 1u);
  // CSV cells stay texts, so the id is "7" and not a number.
  EXPECT_EQ(rows[0]["id"].asString(), "7");
  EXPECT_THROW(t.cfg.fromDB("none.csv"), DesignError);
}

TEST(ConfigUtilText, CodePages) {
  EXPECT_EQ(A2U("\xd6\xd0\xce\xc4 ok"), "中文 ok");
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(A2U("a\xff" "b"), "a\xEF\xBF\xBD" "b") << "a bad byte is replaced, the rest kept";
  EXPECT_EQ(U2A("中文a"), "\xd6\xd0\xce\xc4" "a");
  // Two Chinese characters at two bytes each plus three letters make 7.
  EXPECT_EQ(U2A("昵称abc").size(), 7u) << "a Chinese character counts two";
  // The character takes four bytes in UTF-8 but must give a single "?".
  EXPECT_EQ(U2A("a\xF0\x9F\x98\x80" "b"), "a?b") << "a character GBK lacks";
  EXPECT_EQ(A2U(U2A("修改昵称成功")), "修改昵称成功");
}

TEST(ConfigUtilText, ResourceKeys) {
  std::map<std::string, std::string> out;
  loadRes2Table(out, {"res/ui/bg.png", "a/add.png", "plain"});
  EXPECT_EQ(out.at("bg_png"), "res/ui/bg.png");
  // In "add.png" the letters "dd" and the dot form one run, so "a", "_" and "png" remain.
  EXPECT_EQ(out.at("a_png"), "a/add.png");
  EXPECT_EQ(out.at("plain"), "plain");
}

// A fresh 1024-bit key: public half as base64 DER, private half to decrypt.
struct RsaKey {
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key{EVP_RSA_gen(1024), EVP_PKEY_free};
  std::string publicBase64() const {
    // Starting from null makes i2d_PUBKEY allocate the buffer itself, so it has to be released
    // with OPENSSL_free.
    unsigned char* der = nullptr;
    int n = i2d_PUBKEY(key.get(), &der);
    std::string out(4 * ((static_cast<std::size_t>(n) + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), der, n);
    OPENSSL_free(der);
    return out;
  }
  std::string decrypt(const std::string& base64) const {
    std::string cipher(base64.size(), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(cipher.data()),
                            reinterpret_cast<const unsigned char*>(base64.data()), static_cast<int>(base64.size()));
    // As when decoding a key, the padding comes back as zero bytes and must go, or the length
    // would not be a multiple of 128.
    std::size_t pad = base64.ends_with("==") ? 2 : base64.ends_with('=') ? 1 : 0;
    cipher.resize(static_cast<std::size_t>(n) - pad);
    // A 1024-bit key gives 128-byte blocks. The markers returned on failure differ from each
    // expected text, so the comparison fails and shows the cause.
    if (cipher.size() % 128 != 0) return "<not whole blocks>";
    std::string plain;
    for (std::size_t pos = 0; pos < cipher.size(); pos += 128) {
      std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                  EVP_PKEY_CTX_free);
      EVP_PKEY_decrypt_init(ctx.get());
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING);
      unsigned char out[128];
      // Room on entry, plain length on return: a block gives back at most 117 bytes, and a last
      // one often fewer.
      std::size_t len = sizeof out;
      if (EVP_PKEY_decrypt(ctx.get(), out, &len, reinterpret_cast<const unsigned char*>(cipher.data() + pos), 128) <= 0)
        return "<decrypt failed>";
      plain.append(reinterpret_cast<char*>(out), len);
    }
    return plain;
  }
};

TEST(ConfigUtilText, RsaWithThePublicKeySetting) {
  RsaKey rsa;
  std::string key = rsa.publicBase64();
  // 216 characters are 54 groups of four, so at most 162 bytes of DER.
  EXPECT_EQ(key.size(), 216u);
  std::string shortText = "{\"account\":\"a1\"}";
  // Longer than the 117 bytes one block can take, so it needs three blocks and checks that they
  // join in order.
  std::string longText(300, 'x');
  for (const std::string& text : {shortText, longText}) {
    auto cipher = U2R(text, key);
    ASSERT_TRUE(cipher);
    // The padding is random and the cipher text differs on each run, so the test decrypts it
    // instead of comparing it with a fixed text.
    EXPECT_EQ(rsa.decrypt(*cipher), text);
  }

  Tables t;
  engine::log::Capture log;
  // Without a key of its own the build's key is used: one 1024-bit block.
  auto withBuildKey = t.cfg.U2R("x");
  ASSERT_TRUE(withBuildKey);
  // One block of 128 bytes is 172 characters in base64.
  EXPECT_EQ(withBuildKey->size(), 172u) << *withBuildKey;
  t.cfg.setRsaPublicKey("");
  EXPECT_FALSE(t.cfg.U2R("x")) << "no key configured";
  EXPECT_TRUE(log.contains("[ERROR]: get nil when attempt to get RsaPublicKey!"));
  // This key is not empty, so it gets past the first check, but no usable public key can be read
  // from it and the answer is absent again.
  t.cfg.setRsaPublicKey("bm90IGEga2V5");
  EXPECT_FALSE(t.cfg.U2R("x"));
  t.cfg.setRsaPublicKey(key);
  // A good key set after the failed ones works at once, as the key is parsed anew on each call.
  EXPECT_EQ(rsa.decrypt(*t.cfg.U2R("hello")), "hello");
}

}  // namespace
}  // namespace hall
