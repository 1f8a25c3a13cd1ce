/*
 * Exercises the hall's Player record through its public surface: typed getters and setters,
 * by-name access, bulk fills from server records, reset, the log dump, the attribute sync and the
 * account-binding replies. Each test builds its own Player, so no state passes between them. Where
 * a rejected input matters, a log Capture is opened before the call and searched afterwards. The
 * sync tests also load the key table from the packaged design data, so they depend on that table's
 * row order as well as on the code.
 */
#include "app/hall/base/define/Player.h"

#include <gtest/gtest.h>

#include "app/hall/base/util/ConfigUtil.h"
#include "engine/base/Log.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

using engine::Value;

TEST(Player, GoldTravelsInHundredthsAndIsShownDivided) {
  Player p;
  // By name the 12345 is taken as hundredths, while getGoldCoin and getParam answer 12345 / 100 =
  // 123.45. Reading a gold field with getParam and handing the result to setParam would therefore
  // not round-trip.
  EXPECT_TRUE(p.setParam("GoldCoin", 12345));
  EXPECT_DOUBLE_EQ(p.getGoldCoin(), 123.45);
  EXPECT_EQ(p.getGoldCoinHundredths(), 12345) << "sent back exactly";
  EXPECT_EQ(*p.getParam("GoldCoin"), Value(123.45));

  // One record mixes a wire alias with a plain field name, and the gold arrives once as an integer
  // and once as a real number; both end as whole hundredths.
  p.setInfo(Value::record({{"m_nBankGoldCoin", 1}, {"GoldCoin", 7.0}}));
  EXPECT_EQ(p.getBankGoldCoinHundredths(), 1);
  EXPECT_DOUBLE_EQ(p.getBankGoldCoin(), 0.01);
  EXPECT_EQ(p.getGoldCoinHundredths(), 7) << "a field name is scaled too";

  p.setGoldCoin(0.29);  // a displayed amount, as typed by the player
  EXPECT_EQ(p.getGoldCoinHundredths(), 29) << "rounded, never truncated to 28";
  // Both ways of scaling down are tried, division by 100 and multiplication by 0.01, because they
  // can differ in the last bits of a double. Rounding to the nearest hundredth has to absorb that
  // from 1 up to 999999999999.
  for (std::int64_t h : {1LL, 29LL, 205LL, 12345LL, 100000001LL, 999999999999LL}) {
    EXPECT_EQ(Player::toHundredths(Player::fromHundredths(h)), h);
    EXPECT_EQ(Player::toHundredths(static_cast<double>(h) * 0.01), h);
  }
}

TEST(Player, SetInfoTakesAliasesAndFieldNames) {
  Player p;
  engine::log::Capture log;
  // The first entries reach their fields through aliases, ExchangeLeftTimes and Address by their
  // own names. The last three have no field to land in and must be logged without stopping the
  // others.
  p.setInfo(Value::record({
      {"m_nAccountID", 1001},
      {"nickName", "小明"},
      {"m_nMemberLevel", 3},
      {"m_nRechargeMoney", 50},
      {"avatarID", 7},
      {"m_nAvatarFrameID", 2},
      {"m_unlockAvatarList", Value::list({1, 2})},
      {"m_nTokenRoundInning", 4},
      {"level", 9},
      {"ExchangeLeftTimes", 5},
      {"Address", Value::record({{"city", "杭州"}})},
      {"exp", 100},
      {"aBean", 1},
      {"noSuchKey", 1},
  }));
  EXPECT_EQ(p.getAccountID(), 1001);
  EXPECT_EQ(p.getNickName(), "小明");
  EXPECT_EQ(p.getVipLevel(), 3);
  EXPECT_EQ(p.getVipMoney(), 50) << "yuan, not scaled";
  EXPECT_EQ(p.getFaceID(), 7);
  EXPECT_EQ(p.getFrameID(), 2);
  EXPECT_EQ(p.getUnlockSystemAvatarList(), Value::list({1, 2}));
  EXPECT_EQ(p.getTokenRoomInning(), 4);
  EXPECT_EQ(p.getLevel(), 9);
  EXPECT_EQ(p.getExchangeLeftTimes(), 5);
  EXPECT_EQ(p.getAddress()["city"].asString(), "杭州");
  // The log wording separates two cases: an alias that is known but has no field behind it says
  // "(alias)", while a name that is neither alias nor field is reported bare.
  EXPECT_TRUE(log.contains("exp (alias) not found in BaseInfo, Player:setInfo()"));
  EXPECT_TRUE(log.contains("aBean (alias) not found in BaseInfo, Player:setInfo()"));
  EXPECT_TRUE(log.contains("noSuchKey not found in BaseInfo, Player:setInfo()"));

  log.clear();
  p.setInfo_(Value::record({{"nickName", "x"}, {"NickName", "阿明"}}));
  EXPECT_EQ(p.getNickName(), "阿明");
  EXPECT_TRUE(log.contains("nickName not found in BaseInfo, Player:setInfo_()")) << "no aliases here";
}

TEST(Player, ByNameAccess) {
  Player p;
  EXPECT_FALSE(p.setParam("BankDiamond", 1));
  EXPECT_FALSE(p.getParam("BankDiamond"));
  EXPECT_FALSE(p.setParam("Info", 1));
  // Adding or removing a line of HALL_PLAYER_FIELDS changes this count, so the number has to move
  // with the list.
  EXPECT_EQ(Player::fieldNames().size(), 37u);
  EXPECT_EQ(*p.getParam("TokenInfo"), Value(engine::Record()));
  EXPECT_EQ(*p.getParam("CustomAvatarList"), Value::list());

  engine::log::Capture log;
  EXPECT_TRUE(p.setParam("VipLevel", "4")) << "a number sent as digits";
  EXPECT_EQ(p.getVipLevel(), 4);
  // True only means that the name is a field. The list is the wrong kind for a number, so the
  // earlier 4 stays and the log names the field.
  EXPECT_TRUE(p.setParam("VipLevel", Value::list()));
  EXPECT_EQ(p.getVipLevel(), 4) << "a value of the wrong kind changes nothing";
  EXPECT_TRUE(log.contains("VipLevel"));
  p.setPromoteNum(7);
  EXPECT_EQ(p.getPromoteNum(), 7);
}

TEST(Player, ResetBringsBackTheDefaultsAndIsLoginFollowsTheAccount) {
  Player p;
  EXPECT_FALSE(p.isLogin());
  EXPECT_EQ(p.getLevel(), 0);
  EXPECT_EQ(p.getDiamond(), 0);
  EXPECT_EQ(p.getPromoteNum(), 0);
  p.setInfo(Value::record({{"m_nAccountID", 5}, {"m_nGoldCoin", 900}, {"m_strNickName", "n"},
                           {"m_smsCoolTimeList", Value::list({30})}}));
  p.setTokenInfo(Value::record({{"m_nDayToken", 1}}));
  EXPECT_TRUE(p.isLogin());
  p.reset();
  EXPECT_FALSE(p.isLogin());
  // Walking fieldNames() lets a newly added field be checked against its kind's default without
  // touching this test. Gold comes back from getParam as a displayed amount, hence the comparison
  // as a double.
  for (std::string_view name : Player::fieldNames()) {
    Value v = *p.getParam(name);
    switch (*Player::kindOf(name)) {
      case Player::Kind::INT:
      case Player::Kind::GOLD: EXPECT_EQ(v.asDouble(), 0.0) << name; break;
      case Player::Kind::TEXT: EXPECT_EQ(v, Value("")) << name; break;
      case Player::Kind::LIST: EXPECT_EQ(v, Value::list()) << name; break;
      case Player::Kind::MAP: EXPECT_EQ(v, Value(engine::Record())) << name; break;
    }
  }
  p.setInfo(Value::record({{"accountID", -3}}));
  EXPECT_TRUE(p.isLogin()) << "any id but 0";
}

TEST(Player, DumpMasksIdentifyingFields) {
  Player p;
  p.setInfo(Value::record({{"m_nAccountID", 42}, {"m_strIDCard", "110101199001011234"},
                           {"m_strRealName", "张三"}, {"m_strPhoneNumber", "13800138000"},
                           {"m_strAlipayID", "pay@x.cn"}, {"m_strBankID", "6222020000000000"},
                           {"m_strBankRealName", "张三"}, {"m_strBindThirdAccList", "[{\"thirdAcc\":\"oX9\"}]"}}));
  p.setApplyToken("tok-secret");
  engine::log::Capture log;
  p.dump();
  EXPECT_TRUE(log.contains("----- Player -----"));
  EXPECT_TRUE(log.contains("AccountID = 42"));
  // "tok-secret" has 10 characters; the length is shown in place of the text.
  EXPECT_TRUE(log.contains("ApplyToken = <10 chars>"));
  for (const char* secret : {"110101199001011234", "张三", "13800138000", "pay@x.cn", "6222020000000000", "oX9",
                             "tok-secret"})
    EXPECT_FALSE(log.contains(secret)) << secret;
  log.clear();
  p.dump("login");
  EXPECT_TRUE(log.contains("----- login -----"));
}

// Loads the sync key table from the package. The members are built in declaration order, and that
// order matters: files needs the path of tmp, and cfg takes files and open.
struct SyncTable {
  engine::testing::TempDir tmp;
  engine::FileUtils files{HALL_PACKAGE_DIR, tmp.path()};
  FuncOpenList open;
  ConfigUtil cfg{files, open, 102};
  SyncTable() { files.setSearchPaths({"res/"}); }
  const Value& keys() { return *cfg.fromDesign("VjoPlayerBaseInfoCfg"); }
};

// Builds one sync item with both a number and a text filled in, so a test can show that the value
// not meant for the field's kind is ignored.
Value item(std::int64_t id, Value number, std::string text) {
  return Value::record({{"m_syncKeyID", id}, {"m_numberVal", std::move(number)}, {"m_strVal", std::move(text)}});
}

TEST(Player, AttributeSyncTakesEachValueByTheKindOfItsField) {
  SyncTable t;
  Player p;
  // A non-empty list is set first; otherwise the empty list expected after the sync could not be
  // told from the default.
  p.setUnlockSystemAvatarList(Value::list({3}));
  engine::log::Capture log;
  // Key ids follow the rows of the key table, not the order of HALL_PLAYER_FIELDS: GoldCoin is key
  // 10 here but the twelfth field. Its number 100 is in hundredths and so reads as 1.0.
  p.applyAttributeSync(Value::list({
                           item(3, 0, "新昵称"),        // text field: the text
                           item(8, 5, "ignored"),       // number field: the number
                           item(10, 100, ""),           // gold: hundredths
                           item(15, 0, ""),             // list field, empty text: empty list
                           item(16, 0, "[101,102]"),    // list field: JSON
                           item(24, 9, "x"),            // no such key id
                           item(0, 9, "x"),
                       }),
                       t.keys());
  EXPECT_EQ(p.getNickName(), "新昵称");
  EXPECT_EQ(p.getVipLevel(), 5);
  EXPECT_DOUBLE_EQ(p.getGoldCoin(), 1.0);
  EXPECT_EQ(p.getUnlockSystemAvatarList(), Value::list());
  EXPECT_EQ(p.getCustomAvatarList(), Value::list({101, 102}));
  EXPECT_EQ(log.count("attribute sync key id without a field"), 2u);

  // Key 16 carries broken JSON and is left out, while key 12 in the same batch sets the bank gold
  // to 250 hundredths, shown as 2.5.
  p.applyAttributeSync(Value::list({item(16, 0, "[1,"), item(12, 250, "")}), t.keys());
  EXPECT_EQ(p.getCustomAvatarList(), Value::list({101, 102})) << "malformed JSON leaves the field";
  EXPECT_DOUBLE_EQ(p.getBankGoldCoin(), 2.5) << "and the other items still apply";
}

TEST(Player, UserCentreBindingsMakeTheAccountRegular) {
  Player p;
  // A non-zero return code must leave the account as it was; only 0 makes it regular.
  p.applyBindPhoneAck(Value::record({{"m_nRetCode", 3}}));
  EXPECT_EQ(p.getIsRegularAccount(), 0);
  p.applyBindPhoneAck(Value::record({{"m_nRetCode", 0}}));
  EXPECT_EQ(p.getIsRegularAccount(), 1);

  Player q;
  q.applyBindThirdPartyAck(Value::record({{"m_nResult", 1}}), 1, "oAbc");
  EXPECT_EQ(q.getBindThirdAccList(), "");
  // The quote inside the openid checks that the binding text is escaped as JSON. It is parsed back
  // and compared as a value, so key order and spacing do not matter.
  q.applyBindThirdPartyAck(Value::record({{"m_nResult", 0}}), 1, "oA\"bc");
  EXPECT_EQ(q.getIsRegularAccount(), 1);
  auto list = fromJson(q.getBindThirdAccList());
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, Value::list({Value::record({{"type", 1}, {"thirdAcc", "oA\"bc"}})}));
}

}  // namespace
}  // namespace hall
