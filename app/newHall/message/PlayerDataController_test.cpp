/*
 * Feeds named hall messages to a real PlayerDataController and checks what reaches the player
 * record and the services beside it. Each test calls open() first, which builds a context around a
 * fake native bridge and creates the controller last. Messages then go in through deliver(), and
 * results are read from ctx->player, from the calls the fake bridge recorded, and from heard, the
 * log of two bus messages. Those two are the record's change notice and the error tip, so a test
 * can also prove that nothing was announced.
 */
#include "app/newHall/message/PlayerDataController.h"

#include <gtest/gtest.h>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/PacketBuffer.h"
#include "app/hall/base/third/OutsideServices.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/main/model/MsgBurialData.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"
#include "native/HostApi.h"

namespace hall {
namespace {

using engine::Value;

// Key ids of the shipped key table.
constexpr int kGold = 10, kNick = 3, kCustomAvatars = 16;

// Nothing is built in the constructor, because tests choose the channel and platform through
// open(). Until open() has run, ctx, ctl and fake are null, and deliver() would go through a null
// context.
class PlayerData : public ::testing::Test {
 protected:
  // The order matters: NetworkCore takes the director, files, conf and bus, so the channel is set
  // before it is made, and the services the controller reaches through the context are in place
  // before the controller itself.
  void open(const char* channel = "1020001001", int target = native::TargetPlatform::Android) {
    auto bridge = std::make_unique<native::FakeBridge>(target);
    // The raw pointer is taken before the bridge is moved into the context. It does not own the
    // bridge and is good for as long as ctx lives.
    fake = bridge.get();
    ctx = std::make_unique<AppContext>(engine::FileUtils(HALL_PACKAGE_DIR, dir / "w/"), std::move(bridge));
    ctx->files.setSearchPaths({std::string(HALL_PACKAGE_DIR) + "/res/"});
    ctx->director = &director;
    ctx->conf.CHANNEL_ID = channel;
    ctx->network = std::make_unique<NetworkCore>(director, ctx->files, ctx->conf, ctx->bus);
    ctx->design = std::make_unique<ConfigUtil>(ctx->files, ctx->funcOpenList, 0);
    ctx->smsCoolTimeList = std::make_unique<SmsCoolTimeList>(director.scheduler());
    // The log keeps the first argument of a message, or a default Value when it came without
    // arguments, so reading heard[i].second needs no check of its own.
    for (std::string_view name : {MSG_PLAYER_UPDATE_SUCCESS, MSG_SHOW_ERROR_TIPS})
      ctx->bus.addMsgCallBack(owner, name, [this](std::string_view n, const MsgArgs& args) {
        heard.emplace_back(n, args.empty() ? Value() : args[0]);
      });
    createOutsideServices(*ctx);
    fake->answerValue(native::host::android::AliYunClient, native::host::method::updateOSS, Value());
    ctl = std::make_unique<PlayerDataController>(*ctx);
  }
  // heard is declared last and so is destroyed first, while the callbacks still write to it.
  // Removing them here means no message sent during teardown can reach a dead vector.
  ~PlayerData() override {
    ctl.reset();
    owner.removeAll();
  }
  // Through the dispatcher, as the hall connection delivers it.
  void deliver(std::string_view name, const Value& msg) {
    ctx->network->dispatcher().onLogonSvrData(ConnectionId("LOBBY_SERVER"), name, msg);
  }
  // The comparison adds 1 for a matching name and 0 otherwise.
  std::size_t count(std::string_view name) const {
    std::size_t n = 0;
    for (const auto& [h, v] : heard) n += h == name;
    return n;
  }
  // An item carries both a number and a text, and the key decides which one counts: the gold case
  // fills the number, the nickname case the text.
  static Value item(int key, std::int64_t number, std::string text = "") {
    return Value::record({{"m_syncKeyID", key}, {"m_numberVal", number}, {"m_strVal", std::move(text)}});
  }
  // The values are given by position, not by name. For CS_A2C_GetApplyToken_Ack that is the code,
  // then the token, as in {0, "tok-2"}.
  std::string relayBody(std::string_view name, const Value::List& values) {
    return PacketBuffer(ctx->network->protocol()).makePacket(name, values, false).value();
  }

  // Declaration order is a rule here: the context keeps a pointer to director, and director a
  // reference to clock, so both stand above ctx and outlive it.
  engine::log::Capture log;
  engine::testing::TempDir dir;
  engine::ManualClock clock;
  engine::Director director{clock};
  native::FakeBridge* fake = nullptr;
  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<PlayerDataController> ctl;
  MsgOwner owner;
  std::vector<std::pair<std::string, Value>> heard;
};

// One controller serves all the cases in turn. Gold arrives in hundredths, so 12345 must read back
// as 123.45. The empty sync shows that the announcement follows the message, not an actual change.
TEST_F(PlayerData, AttributeSyncCases) {
  struct Case {
    std::string what;
    Value items;
    std::function<void(const Player&)> check;
  };
  std::vector<Case> cases = {
      {"gold in hundredths", Value::list({item(kGold, 12345)}),
       [](const Player& p) { EXPECT_DOUBLE_EQ(p.getGoldCoin(), 123.45); }},
      {"a list field from an empty text", Value::list({item(kCustomAvatars, 0, "")}),
       [](const Player& p) { EXPECT_EQ(p.getCustomAvatarList(), Value::list()); }},
      {"a list field from a JSON array", Value::list({item(kCustomAvatars, 0, "[3,7]")}),
       [](const Player& p) { EXPECT_EQ(p.getCustomAvatarList(), Value::list({3, 7})); }},
      {"the later of two items", Value::list({item(kNick, 0, "first"), item(kNick, 0, "second")}),
       [](const Player& p) { EXPECT_EQ(p.getNickName(), "second"); }},
      {"an empty sync", Value::list(), [](const Player&) {}},
  };
  open();
  for (const Case& c : cases) {
    heard.clear();
    // The avatar list starts as {1} in each case, so the empty-text case proves that the old list
    // was replaced, not just that it had been empty from the start.
    ctx->player.setCustomAvatarList(Value::list({1}));
    deliver("CS_H2C_SyncBaseAttr_Nty", Value::record({{"m_syncAttrList", c.items}}));
    c.check(ctx->player);
    EXPECT_EQ(count(MSG_PLAYER_UPDATE_SUCCESS), 1u) << c.what;
  }
}

// The token set beforehand is missing from the message and must survive, so the record is merged
// field by field rather than rebuilt.
TEST_F(PlayerData, AccountDataFillsThePlayerCountersAndCrashReporter) {
  open();
  ctx->player.setApplyToken("kept");
  deliver("CS_H2C_AccountDataNty",
          Value::record({{"m_nAccountID", 10001},
                         {"m_strAccountName", "dev01"},
                         {"m_strNickName", "牌友😀!"},
                         {"m_nGoldCoin", 12345},
                         {"m_smsCoolTimeList", Value::list({0, 30, 0})}}));
  EXPECT_EQ(ctx->player.getAccountID(), 10001);
  EXPECT_EQ(ctx->player.getAccountName(), "dev01");
  EXPECT_DOUBLE_EQ(ctx->player.getGoldCoin(), 123.45);
  EXPECT_EQ(ctx->player.getApplyToken(), "kept");
  EXPECT_EQ(count(MSG_PLAYER_UPDATE_SUCCESS), 1u);
  // The list {0, 30, 0} answers 30 for get(2), so the cool-downs are counted from 1.
  EXPECT_EQ(ctx->smsCoolTimeList->get(2), 30);
  EXPECT_TRUE(ctx->smsCoolTimeList->ticking());
  EXPECT_EQ(ctx->bugly.userId(), "10001");
  EXPECT_EQ(ctx->bugly.userValue("nickname"), ToolKit::safeUtf8("牌友😀!"));
  // The official channel has no channel SDK to tell.
  EXPECT_FALSE(fake->called(native::host::android::AppActivity, "sendPlyerInforToSdk"));
}

// The level 4 is set on the player beforehand and is not in the message, while the member level 2
// is. Both reach the SDK, so it is told from the record after the message was applied. The numbers
// are handed over as texts.
TEST_F(PlayerData, AThirdChannelHandsThePlayerToItsSdk) {
  open("1020002001");
  ctx->player.setLevel(4);
  deliver("CS_H2C_AccountDataNty", Value::record({{"m_nAccountID", 7}, {"m_strAccountName", "a7"}, {"m_nMemberLevel", 2}}));
  const native::FakeBridge::Call* call = fake->lastCall(native::host::android::AppActivity, "sendPlyerInforToSdk");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->args, Value::list({"7", "a7", "2", "4"}));
}

// The first answer carries code -7 and yields an error tip with that code; the second carries 0
// and sets the token.
TEST_F(PlayerData, RelayedAnswersAreHandledInOrder) {
  open();
  // A relay body carries one message; two answers come as two relays.
  deliver("CS_H2C_TransMsg_Ack",
          Value::record({{"m_nRetCode", 0}, {"m_strMsg", relayBody("CS_A2C_GetApplyToken_Ack", {-7, ""})}}));
  deliver("CS_H2C_TransMsg_Ack",
          Value::record({{"m_nRetCode", 0}, {"m_strMsg", relayBody("CS_A2C_GetApplyToken_Ack", {0, "tok-2"})}}));
  EXPECT_EQ(ctx->player.getApplyToken(), "tok-2");
  ASSERT_EQ(count(MSG_SHOW_ERROR_TIPS), 1u);
  EXPECT_EQ(heard[0].second, Value(-7));

  // A refused relay keeps the token; one without a code does nothing.
  deliver("CS_H2C_TransMsg_Ack", Value::record({{"m_nRetCode", -3}, {"m_strMsg", relayBody("CS_A2C_GetApplyToken_Ack", {0, "x"})}}));
  deliver("CS_H2C_TransMsg_Ack", Value::record({{"m_strMsg", relayBody("CS_A2C_GetApplyToken_Ack", {0, "y"})}}));
  EXPECT_EQ(ctx->player.getApplyToken(), "tok-2");
  // The refusal with -3 adds one tip to the earlier one. The relay without a code adds none, which
  // gives 2.
  EXPECT_EQ(count(MSG_SHOW_ERROR_TIPS), 2u);
}

// The token counters and the promoter count change the record silently, so the count of
// announcements is still 0 after both.
TEST_F(PlayerData, TokenInfoPromoterCountAvatarAndCloudKeys) {
  open();
  Value info = Value::record({{"m_nDayToken", 3}, {"m_nCalcToken", 40}});
  deliver("CS_S2C_TokenInfo_Nty", info);
  EXPECT_EQ(ctx->player.getTokenInfo()["m_nCalcToken"], Value(40));
  deliver("CS_S2C_PromoteNum_Nty", Value::record({{"m_nPromoteNum", 12}}));
  EXPECT_EQ(ctx->player.getPromoteNum(), 12);
  EXPECT_EQ(count(MSG_PLAYER_UPDATE_SUCCESS), 0u);

  // "ab" has 2 bytes, within the placeholder limit of 3, so not even the WeChat user record is
  // created. The full address that follows creates it.
  deliver("CS_H2C_ThirdAccAvatarURLChange_Nty", Value::record({{"m_strAvatarURL", "ab"}}));
  EXPECT_FALSE(ctx->wxUserInfor);
  deliver("CS_H2C_ThirdAccAvatarURLChange_Nty", Value::record({{"m_strAvatarURL", "http://a/b.png"}}));
  ASSERT_TRUE(ctx->wxUserInfor);
  EXPECT_EQ(ctx->wxUserInfor->headImgUrl, "http://a/b.png");

  auto keys = [](int type) {
    return Value::record({{"m_nRetCode", 0}, {"m_nReqType", type}, {"m_strRequestId", "id"},
                          {"m_strRequestKey", "key"}, {"m_strRequestToken", "tok"}, {"m_nExpireSecond", 3600}});
  };
  // Counts the updateOSS calls the bridge recorded. Types 2 and 1 add one each, type 9 adds none,
  // and only type 2 is followed by an announcement.
  auto handedToStore = [&] {
    std::size_t n = 0;
    for (const auto& c : fake->calls()) n += c.method == native::host::method::updateOSS;
    return n;
  };
  deliver("CS_H2C_GetAliAccessKey_Ack", keys(2));
  EXPECT_EQ(count(MSG_PLAYER_UPDATE_SUCCESS), 1u) << "download keys let views load pictures";
  deliver("CS_H2C_GetAliAccessKey_Ack", keys(1));
  EXPECT_EQ(handedToStore(), 2u);
  deliver("CS_H2C_GetAliAccessKey_Ack", keys(9));
  EXPECT_EQ(handedToStore(), 2u);
  EXPECT_EQ(count(MSG_PLAYER_UPDATE_SUCCESS), 1u);
  deliver("CS_H2C_GetAliAccessKey_Ack", Value::record({{"m_nRetCode", -12}, {"m_nReqType", 1}}));
  ASSERT_EQ(count(MSG_SHOW_ERROR_TIPS), 1u);
  EXPECT_EQ(heard.back().second, Value(-12));
}

// An account number of 0 after the message shows that the handler did not run, since the message
// carries 5.
TEST_F(PlayerData, OnDestoryRemovesEveryRegistration) {
  open();
  ctl->onDestory();
  deliver("CS_H2C_AccountDataNty", Value::record({{"m_nAccountID", 5}}));
  EXPECT_EQ(ctx->player.getAccountID(), 0);
}

}  // namespace
}  // namespace hall
