// The user centre's bindings against the local servers: WeChat bound to a
// guest (and the next start logging in by it), an openid of another
// player, a failed authorisation, the platform flag, and phone binding.
#include <gtest/gtest.h>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/WechatAuthorizeGate.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/newHall/message/UserCenterController.h"
#include "engine/platform/Preferences.h"
#include "native/FakeBridge.h"
#include "app/hall/main/control/GameDataController.h"
#include "app/newHall/message/LoginController.h"
#include "tools/devserver/UserCenterWorld.h"
#include "tools/devserver/testsupport/LoginFixture.h"

namespace hall {
namespace {

using engine::Value;
using testing::LoginFixture;

constexpr const char* kCode = devserver::LoginWorld::kDevSmsCode;
constexpr const char* kOpenid = "wxbind0001";

class UserCenter : public LoginFixture {
 protected:
  UserCenter() {
    // Set in the constructor, which runs before any client is opened. The lambda reads target when
    // it is called, so a test picks its platform by changing target before guestInHall().
    makeBridge = [this] {
      auto b = std::make_unique<native::FakeBridge>(target);
      phone = b.get();
      return b;
    };
  }

  // Opens a client, replaces its WeChat authorisation, then logs in as a guest. The gate and the
  // listener have to be in place before login(), and a test must set target, authOk and openid
  // before the step that uses them.
  void guestInHall() {
    openClient();
    // The WeChat authorisation plays the host and the OAuth service.
    ctx->wechatAuthorize = std::make_unique<WechatAuthorizeGate>(director.scheduler(), [this](auto done) {
      // Runs once for each authorisation really started, so the counter shows whether a second
      // binding got this far. openid and authOk are read at that moment, and the answer is given
      // at once, within the call.
      ++authorisations;
      if (authOk) ctx->wxUserInfor = WxUserInfor{openid, "access-1", "refresh-1", 1, {}, {}, {}};
      done(authOk);
    });
    ctx->bus.addMsgCallBack(owner, MSG_BIND_PHONE_SUCCESS, [this](std::string_view, const MsgArgs& a) {
      // An answer without arguments is kept as an empty Value, so the number of entries still
      // equals the number of broadcasts.
      phoneAnswers.push_back(a.empty() ? Value() : a[0]);
    });
    ctl().login();
    // Login is over only when the scene has its success, the hall login is no longer pending and
    // pinging has begun; earlier, a request could run into the login itself.
    ASSERT_TRUE(pumpUntil([&] {
      return scene->successes > 0 && !ctl().hallLoginPending() && ctx->network->dispatcher().isPinging();
    }));
  }
  UserCenterController& center() { return *ctx->globals.g_UserCenterController; }
  // Counts over everything the hall server has received, across client restarts too. Since waitFor
  // takes a zero-based position, the count before a call is the position of the request that call
  // will send.
  std::size_t received(std::string_view name) {
    std::size_t n = 0;
    for (const auto& r : server.hall().received()) n += r.name == name;
    return n;
  }
  // Gives the callback's outcome, or nothing if none came before pumpUntil gave up; a silent
  // binding then fails the comparison instead of hanging the test.
  std::optional<int> bind() {
    std::optional<int> outcome;
    ToolKit::bindingWx(*ctx, [&outcome](int o) { outcome = o; });
    pumpUntil([&] { return outcome.has_value(); }, 100);
    return outcome;
  }

  // Android is the default, so bindings carry platform flag 1 unless a test changes it.
  int target = native::TargetPlatform::Android;
  native::FakeBridge* phone = nullptr;
  std::string openid = kOpenid;
  bool authOk = true;
  int authorisations = 0;
  std::vector<Value> phoneAnswers;
  MsgOwner owner;
  // Built on the inherited server, which exists before this member and outlives it.
  devserver::UserCenterWorld userCenterWorld{server};
};

TEST_F(UserCenter, WechatBoundToAGuestMakesItAWechatAccountThatTheNextStartLogsInBy) {
  guestInHall();
  const std::int64_t id = ctx->player.getAccountID();
  // The login may already have broadcast this message, so the test compares with the count before
  // the binding.
  std::size_t switches = count(MSG_FUNCSWITCH_UPDATE);
  EXPECT_EQ(bind(), UserCenterController::kBound);

  auto req = server.hall().waitFor("CS_C2H_BindThirdPartyAcc_Req");
  ASSERT_TRUE(req);
  EXPECT_EQ(req->msgs["m_strThirdAccount"], Value(kOpenid));
  EXPECT_EQ(req->msgs["m_nThirdAccType"], Value(1));
  EXPECT_EQ(req->msgs["m_strToken"], Value("access-1"));
  // The extension field is a JSON text inside the message, so it is parsed before it is compared.
  EXPECT_EQ(Value::parseJson(req->msgs.getString("m_strExtend")), Value::record({{"refresh_token", "refresh-1"}}));
  EXPECT_TRUE(req->msgs["m_deviceInfo"].isRecord());

  EXPECT_EQ(ctx->player.getIsRegularAccount(), 1);
  // The player keeps the bound accounts as a JSON string as well; the new entry has the platform
  // flag as its type and the openid as its account.
  EXPECT_EQ(Value::parseJson(ctx->player.getBindThirdAccList()),
            Value::list({Value::record({{"type", 1}, {"thirdAcc", kOpenid}})}));
  EXPECT_EQ(count(MSG_FUNCSWITCH_UPDATE), switches + 1);
  // The stored record has turned from the guest into the WeChat account, which is what the next
  // start reads.
  AccountPtr record = ctl().gameDataCtl().getLastAccountData();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->account, kOpenid);
  EXPECT_EQ(record->loginType, AccountRecord::kWx);
  EXPECT_FALSE(record->password.empty());
  // The stored password has to be the token from the binding's answer. Keeping "access-1" would
  // leave the next login with an outdated credential.
  EXPECT_EQ(record->password, ctx->wxUserInfor->token) << "the answer's token replaces the access token";
  EXPECT_EQ(ToolKit::getLoginType(*ctx->userDefault), GlobalDefine::LoginType::wx);
  EXPECT_EQ(toasts.back(), UserCenterController::kBoundToast);
  EXPECT_TRUE(world->accountById(id)->regular);

  // The next start logs in by the stored WeChat record, as the same player.
  openClient();
  ctl().login();
  ASSERT_TRUE(pumpUntil([&] { return scene->successes > 0 && !ctl().hallLoginPending(); }));
  // The third-party request proves that the start used the stored record and not a new guest
  // login; the equal account id below proves that it reached the same player.
  auto external = server.login().waitFor("CS_C2L_ThirdPartyAccLogin_Req");
  ASSERT_TRUE(external);
  EXPECT_EQ(external->msgs["m_strThirdAccount"], Value(kOpenid));
  EXPECT_EQ(ctx->player.getAccountID(), id);
}

TEST_F(UserCenter, AnOpenidOfAnotherPlayerAnswersOneAndChangesNothing) {
  // The openid has to belong to someone else before the binding, so that the server refuses it.
  world->addExternal(kOpenid, "someone-else");
  guestInHall();
  // Kept from before the attempt, to show afterwards that the refused binding did not replace the
  // stored record.
  const std::string guest = ctl().gameDataCtl().getLastAccountData()->account;
  EXPECT_EQ(bind(), UserCenterController::kOtherPlayer);
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_SHOW_ERROR_TIPS) > 0; }));
  // Searches from the newest message backwards, so an older tip from the login cannot be taken for
  // this one. The tip carries the server's own code, -326, while the caller hears kOtherPlayer.
  auto tip = std::find_if(heard.rbegin(), heard.rend(), [](const auto& h) { return h.first == MSG_SHOW_ERROR_TIPS; });
  EXPECT_EQ(tip->second, Value(-326));
  EXPECT_EQ(ctx->player.getIsRegularAccount(), 0);
  EXPECT_EQ(ctx->player.getBindThirdAccList(), "");
  EXPECT_EQ(ctl().gameDataCtl().getLastAccountData()->account, guest);
  EXPECT_NE(ToolKit::getLoginType(*ctx->userDefault), GlobalDefine::LoginType::wx);
}

TEST_F(UserCenter, AFailedAuthorisationAnswersTwoAndSendsNothing) {
  authOk = false;
  guestInHall();
  std::optional<int> outcome;
  ToolKit::bindingWx(*ctx, [&](int o) { outcome = o; });
  // Checked without pumping: the fake authorisation answers at once, and its refusal reaches the
  // callback within the same call.
  EXPECT_EQ(outcome, UserCenterController::kNoAuthorisation);
  // Half a second gives a wrongly sent request time to arrive before the count is taken.
  pumpFor(0.5);
  EXPECT_EQ(received("CS_C2H_BindThirdPartyAcc_Req"), 0u);
}

TEST_F(UserCenter, TheCoolDownDropsASecondBindingAndOnlyTheNewestCallbackIsTold) {
  guestInHall();
  std::vector<std::string> told;
  center().bingdingWx([&](int o) { told.push_back("first " + std::to_string(o)); });
  // Comes while the first binding is unanswered. It starts no authorisation of its own, but its
  // callback takes the place of the first one and receives the first one's result.
  center().bingdingWx([&](int o) { told.push_back("second " + std::to_string(o)); });
  ASSERT_TRUE(pumpUntil([&] { return !told.empty(); }));
  // Goes on after the first answer, so that a late call to the replaced callback or a second
  // request would still be seen.
  pumpFor(0.5);
  EXPECT_EQ(told, std::vector<std::string>{"second 0"});
  EXPECT_EQ(authorisations, 1);
  EXPECT_EQ(received("CS_C2H_BindThirdPartyAcc_Req"), 1u);
}

TEST_F(UserCenter, ThePlatformFlagIsOneOnAndroidZeroOnIosAndADesktopSendsNothingAndAnswersTwo) {
  struct Case {
    int target;
    // The flag expected in the request, or nothing where the platform must not send one.
    std::optional<int> flag;
  };
  for (const Case& c : {Case{native::TargetPlatform::IPhone, 0}, Case{native::TargetPlatform::Linux, std::nullopt}}) {
    // Has to come before guestInHall(), which opens the client and so builds the bridge for this
    // target.
    target = c.target;
    guestInHall();
    auto outcome = bind();
    if (c.flag) {
      EXPECT_EQ(outcome, UserCenterController::kBound) << c.target;
      // The count less one is the position of the newest request: after the first binding the
      // count is 1, so position 0 is read.
      auto req = server.hall().waitFor("CS_C2H_BindThirdPartyAcc_Req", 2000, received("CS_C2H_BindThirdPartyAcc_Req") - 1);
      ASSERT_TRUE(req);
      EXPECT_EQ(req->msgs["m_nThirdAccType"], Value(*c.flag));
    } else {
      EXPECT_EQ(outcome, UserCenterController::kNoAuthorisation) << "nothing is sent, and the caller still hears";
    }
    // The first openid now belongs to the iPhone case's player, so using it again could be refused
    // as another player's.
    openid = "wxbind0002";  // a new guest per case
  }
  // Counted over both cases: the one request is the iPhone's, so the desktop sent none.
  EXPECT_EQ(received("CS_C2H_BindThirdPartyAcc_Req"), 1u);
}

TEST_F(UserCenter, ABoundPhoneMakesTheAccountRegularAndARefusalChangesNothing) {
  guestInHall();
  // A wrong code first: the refusal is broadcast with its code, and neither the player nor the
  // stored record may take over the number.
  center().bindingPhone("13900000021", "000000");
  ASSERT_TRUE(pumpUntil([&] { return phoneAnswers.size() == 1; }));
  EXPECT_EQ(phoneAnswers[0], Value::record({{"m_nRetCode", -203}}));
  EXPECT_EQ(ctx->player.getIsRegularAccount(), 0);
  EXPECT_TRUE(ctl().gameDataCtl().getLastAccountData()->tell.empty());

  center().bindingPhone("13900000021", kCode);
  ASSERT_TRUE(pumpUntil([&] { return phoneAnswers.size() == 2; }));
  EXPECT_EQ(phoneAnswers[1], Value::record({{"m_nRetCode", 0}}));
  EXPECT_EQ(ctx->player.getIsRegularAccount(), 1);
  AccountPtr record = ctl().gameDataCtl().getLastAccountData();
  // Success shows in three places: the player's flag, the stored record, which also stops being a
  // visitor's, and the server's own account.
  EXPECT_EQ(record->tell, "13900000021");
  EXPECT_EQ(record->isVisitor, false);
  EXPECT_EQ(world->accountById(ctx->player.getAccountID())->phone, "13900000021");
  // Position 1 is the second request; position 0 was the one refused for its code.
  auto req = server.hall().waitFor("CS_C2H_BindPhoneNumReq", 2000, 1);
  ASSERT_TRUE(req);
  EXPECT_EQ(req->msgs["m_strPhoneNumber"], Value("13900000021"));
}

TEST_F(UserCenter, AnyOtherRefusalReachesTheCallerAsTheServersCode) {
  guestInHall();
  // The prepared refusal serves one request only. -9 has no outcome of its own, so the caller gets
  // it unchanged, unlike -326, which becomes kOtherPlayer.
  server.hall().on("CS_C2H_BindThirdPartyAcc_Req").once().reply(
      "CS_H2C_BindThirdPartyAcc_Ack", Value::record({{"m_nResult", -9}, {"m_strToken", ""}, {"m_strAvatarURL", ""}}));
  EXPECT_EQ(bind(), -9);
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_SHOW_ERROR_TIPS) > 0; }));
  EXPECT_EQ(ctx->player.getIsRegularAccount(), 0);
}

TEST_F(UserCenter, SmsCodesGoToTheirServerByNoticeTypeAndOtherTypesSendNothing) {
  guestInHall();
  const std::size_t before = world->smsSent().size();
  // These types are refused on the spot: the call returns false, and the checks below find neither
  // a message sent nor an answer broadcast.
  for (std::int64_t type : {4, 5, 8, 9}) EXPECT_FALSE(center().getSmsNotice("13900000031", type)) << type;
  pumpFor(0.5);
  EXPECT_EQ(world->smsSent().size(), before);
  EXPECT_EQ(count(MSG_SEND_YZM_ASK), 0u);

  EXPECT_TRUE(center().getSmsNotice("13900000032", 2));
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_SEND_YZM_ASK) == 1; }));
  // No waiting time is needed: the answer has already been broadcast, so the request must be in
  // the hall server's record. Type 2 goes over the hall connection.
  EXPECT_TRUE(server.hall().waitFor("CS_GetNoticeSMSReq", 0));
  // With the login connection down it is made first, and the request goes
  // once.
  ctx->network->connections().closeConnect("LOGIN_SERVER");
  // The closing needs some pumping to take effect; the assertion below makes sure that the
  // connection is really down before type 3 is asked for.
  pumpFor(0.3);
  ASSERT_FALSE(loginUp());
  EXPECT_TRUE(center().getSmsNotice("13900000033", 3));
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_SEND_YZM_ASK) == 2; }));
  std::size_t onLogin = 0;
  // Exactly one: the request held until the connection was up must be neither lost nor sent again.
  for (const auto& r : server.login().received()) onLogin += r.name == "CS_GetNoticeSMSReq";
  EXPECT_EQ(onLogin, 1u);
  auto sent = world->smsSent();
  ASSERT_EQ(sent.size(), before + 2);
  // Entry before is the type 2 message, so before + 1 is the one that had to wait for its
  // connection.
  EXPECT_EQ(sent[before + 1], (std::pair<std::string, std::int64_t>{"13900000033", 3}));
}

TEST_F(UserCenter, RequestsCarryTheirValuesInOrder) {
  guestInHall();
  struct Case {
    std::function<void()> call;
    std::string name;
    Value fields;
  };
  // Each row is a call, the message it must send and the fields to check. The avatar call with one
  // argument shows its defaults, 0 and 0. For nicknames the second argument selects the payment
  // item: 1, 2 and 3 become 10000, 10001 and 207, while another value such as 555 is sent as it
  // is.
  const std::vector<Case> cases = {
      {[&] { center().changeHeadIcon(5); }, "CS_C2H_ChangeAvatar_Req",
       Value::record({{"m_nNewAvatarID", 5}, {"m_nOptType", 0}, {"m_nThirdType", 0}})},
      {[&] { center().changeHeadIcon(120, 1, 3); }, "CS_C2H_ChangeAvatar_Req",
       Value::record({{"m_nNewAvatarID", 120}, {"m_nOptType", 1}, {"m_nThirdType", 3}})},
      {[&] { center().changeHeadFrame(2); }, "CS_C2H_ChangeAvatarFame_Req", Value::record({{"m_nNewAvatarFrameID", 2}})},
      {[&] { center().changeNickname("甲乙丙丁", 1); }, "CS_C2H_ModifyNickName_Req",
       Value::record({{"m_strNickName", "甲乙丙丁"}, {"m_CostPid", 10000}})},
      {[&] { center().changeNickname("甲乙丙丁", 2); }, "CS_C2H_ModifyNickName_Req",
       Value::record({{"m_strNickName", "甲乙丙丁"}, {"m_CostPid", 10001}})},
      {[&] { center().changeNickname("甲乙丙丁", 3); }, "CS_C2H_ModifyNickName_Req",
       Value::record({{"m_strNickName", "甲乙丙丁"}, {"m_CostPid", 207}})},
      {[&] { center().changeNickname("甲乙丙丁", 555); }, "CS_C2H_ModifyNickName_Req",
       Value::record({{"m_strNickName", "甲乙丙丁"}, {"m_CostPid", 555}})},
      {[&] { center().queryApplyRewards(); }, "CS_C2H_GetExchangeRes2OldPlatformOrder_Req",
       Value::record({{"m_nFrom", 1}, {"m_nTo", 999}})},
      {[&] { center().bindingID("11010119900307663X", "张三"); }, "CS_C2H_BindIDCard_Req",
       Value::record({{"m_strIDCard", "11010119900307663X"}, {"m_strRealName", "张三"}})},
  };
  for (const Case& c : cases) {
    // Taken before the call because several rows send the same message. For the second nickname
    // row it is 1, so waitFor skips the first row's request.
    const std::size_t n = received(c.name);
    c.call();
    auto req = server.hall().waitFor(c.name, 3000, n);
    ASSERT_TRUE(req) << c.name;
    // Only the fields listed in the row are compared; others in the request are ignored.
    for (const auto& [field, value] : c.fields.asRecord()) EXPECT_EQ(req->msgs[field], value) << c.name << " " << field;
  }
}

// Every field of `expected` as it is in `actual` (decoded answers carry
// their custom parameters too).
::testing::AssertionResult holds(const Value& actual, const Value& expected) {
  // Anything that is not a record must be equal as a whole, lists included; this is also where the
  // recursion ends.
  if (!expected.isRecord()) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.dump() << " is not " << expected.dump();
  }
  // Goes by the expected fields, so extra ones in actual do no harm: {"m_nRetCode": -7} holds for
  // an answer that has other fields beside it. A missing field fails, and the first mismatch found
  // is returned with its own message.
  for (const auto& [field, value] : expected.asRecord()) {
    const Value* got = actual.find(field);
    if (!got) return ::testing::AssertionFailure() << actual.dump() << " has no " << field;
    if (auto r = holds(*got, value); !r) return r;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(UserCenter, EveryAnswerIsBroadcastOnceWhateverItsResult) {
  guestInHall();
  std::vector<std::pair<std::string, Value>> told;
  MsgOwner listen;
  // Listens to all of these messages at once, so an answer broadcast under a wrong name, or under
  // two names, shows up as well.
  for (std::string_view name : {MSG_CHANGE_HEADICON_ASK, MSG_CHANGE_NICKNAME_SUCCES, MSG_CHANGE_HEADFRAME_ASK,
                                MSG_CHANGE_LOGIN_PWD_SUCCES, MSG_BINDING_ID_SUCCES, MSG_CHECKOUT_REWARDS_SUCCESS,
                                MSG_APPLY_EXCHANG_REWARDS_SUCCESS, MSG_QUERY_REWARDS_STATUS_SUCCES,
                                MSG_FINDPWD_CHECK_PHONE_ASK, MSG_FINDPWD_RESET_ASK})
    ctx->bus.addMsgCallBack(listen, name, [&](std::string_view n, const MsgArgs& a) {
      told.emplace_back(n, a.empty() ? Value() : a[0]);
    });
  struct Case {
    std::string answer;
    Value fields;
    std::string_view broadcast;
    Value arg;
  };
  const Value failed = Value::record({{"m_nRetCode", -7}});
  // Three shapes of argument are expected: the answer's fields as a record, the bare result code,
  // or the answer wrapped in a record under "_data" or "__data". The two keys differ by an
  // underscore, and listeners depend on the exact one.
  const std::vector<Case> cases = {
      {"CS_H2C_ChangeAvatar_Ack", Value::record({{"m_nRetCode", -7}, {"m_nNewAvatarID", 4}}), MSG_CHANGE_HEADICON_ASK,
       Value::record({{"m_nRetCode", -7}, {"m_nNewAvatarID", 4}})},
      {"CS_H2C_ModifyNickName_Ack", failed, MSG_CHANGE_NICKNAME_SUCCES, Value(-7)},
      {"CS_H2C_ChangeAvatarFame_Ack", Value::record({{"m_nRetCode", 0}, {"m_nNewAvatarFrameID", 3}}),
       MSG_CHANGE_HEADFRAME_ASK, Value::record({{"m_nRetCode", 0}, {"m_nNewAvatarFrameID", 3}})},
      {"CS_H2C_ModifyPassword_Ack", failed, MSG_CHANGE_LOGIN_PWD_SUCCES, Value(-7)},
      {"CS_H2C_BindIDCard_Ack", Value::record({{"m_nRetCode", 0}}), MSG_BINDING_ID_SUCCES, Value(0)},
      {"CS_H2C_ExchangeRes2OldPlatform_1_Ack", failed, MSG_CHECKOUT_REWARDS_SUCCESS, Value::record({{"_data", failed}})},
      {"CS_H2C_ExchangeRes2OldPlatform_2_Ack", failed, MSG_APPLY_EXCHANG_REWARDS_SUCCESS, Value(-7)},
      {"CS_H2C_GetExchangeRes2OldPlatformOrder_Ack", failed, MSG_QUERY_REWARDS_STATUS_SUCCES,
       Value::record({{"__data", failed}})},
  };
  for (const Case& c : cases) {
    told.clear();
    // Pushed without a request before it, so the broadcast depends on the answer alone.
    server.hall().push(c.answer, c.fields);
    ASSERT_TRUE(pumpUntil([&] { return !told.empty(); })) << c.answer;
    // Waits on after the first broadcast, so that a repeated one would be counted.
    pumpFor(0.3);
    ASSERT_EQ(told.size(), 1u) << c.answer;
    EXPECT_EQ(told[0].first, c.broadcast);
    EXPECT_TRUE(holds(told[0].second, c.arg)) << c.answer;
  }
  // The recovery answers on the login connection, passed on whole.
  told.clear();
  // The account must exist, since the expected result below is 0.
  world->addAccount("13900000041", "oldpw041");
  center().findPwdCheckPhone("13900000041");
  ASSERT_TRUE(pumpUntil([&] { return !told.empty(); }));
  EXPECT_EQ(told[0].first, MSG_FINDPWD_CHECK_PHONE_ASK);
  EXPECT_TRUE(holds(told[0].second, Value::record({{"m_nRetCode", 0}})));
}

TEST_F(UserCenter, OnePhoneBindingInFlightTheNextWaitsForTheAnswerOrTenSeconds) {
  guestInHall();
  // The first request is swallowed; later ones reach the login world.
  server.hall().on("CS_C2H_BindPhoneNumReq").once().answer([](const devserver::Received&) { return devserver::Answer{}; });
  center().bindingPhone("13900000051", kCode);
  // Dropped, not queued: the request count at the end does not include it.
  center().bindingPhone("13900000052", kCode);
  pumpFor(1);
  EXPECT_EQ(received("CS_C2H_BindPhoneNumReq"), 1u);
  EXPECT_TRUE(center().phoneBindingInFlight());
  // Together with the second already pumped this makes 10.5 s, just past the limit at which an
  // unanswered binding stops blocking the next.
  pumpFor(9.5);
  EXPECT_FALSE(center().phoneBindingInFlight());
  center().bindingPhone("13900000053", kCode);
  ASSERT_TRUE(pumpUntil([&] { return !phoneAnswers.empty(); }));
  EXPECT_FALSE(center().phoneBindingInFlight()) << "the answer clears the mark";
  // The first and the third; the second number was never sent, and the stored record has the
  // third.
  EXPECT_EQ(received("CS_C2H_BindPhoneNumReq"), 2u);
  EXPECT_EQ(ctl().gameDataCtl().getCurAccount()->tell, "13900000053");
}

TEST_F(UserCenter, AChangedPasswordIsStoredAsItsDigestAndTheNextLoginUsesIt) {
  guestInHall();
  // Turns the guest into an account with a known password, which the changes below need as the old
  // one.
  center().RegularAccountByPhone("13900000061", "first061", kCode);
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_BECOME_REGULAR_ACCOUNT) == 1; }));
  std::vector<Value> answers;
  MsgOwner listen;
  ctx->bus.addMsgCallBack(listen, MSG_CHANGE_LOGIN_PWD_SUCCES,
                          [&](std::string_view, const MsgArgs& a) { answers.push_back(a[0]); });
  center().changeLoginPwd("wrong061", "second061", "");
  ASSERT_TRUE(pumpUntil([&] { return answers.size() == 1; }));
  // With a wrong old password the answer is an error, and the stored digest must still be that of
  // first061; otherwise the next login would fail.
  EXPECT_NE(answers[0], Value(0));
  EXPECT_EQ(ctl().gameDataCtl().getCurAccount()->password, GameDataController::loginDigest("first061"));

  center().changeLoginPwd("first061", "second061", "");
  center().changeLoginPwd("first061", "third061", "");  // held back: the first is unanswered
  ASSERT_TRUE(pumpUntil([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers[1], Value(0));
  // The attempt with the wrong password and the first correct one. The change to third061 was held
  // back and is not sent later either.
  EXPECT_EQ(received("CS_C2H_ModifyPassword_Req"), 2u);
  AccountPtr record = ctl().gameDataCtl().getLastAccountData();
  EXPECT_EQ(record->account, "13900000061");
  EXPECT_EQ(record->password, GameDataController::loginDigest("second061"));

  // A new start has only the stored record to log in with, so a success without a single failure
  // shows that the server accepts the stored digest of the new password.
  openClient();
  ctl().login();
  ASSERT_TRUE(pumpUntil([&] { return scene->successes > 0 && !ctl().hallLoginPending(); }));
  EXPECT_EQ(ctx->player.getAccountName(), "13900000061");
  EXPECT_EQ(scene->fails, 0);
}

TEST_F(UserCenter, AFailedAvatarUploadToastsAndAsksForNoAvatar) {
  // Set before the client is opened, because the bridge is built for the target of that moment.
  target = native::TargetPlatform::Linux;  // no cloud store: the upload fails
  guestInHall();
  center().updataThirdPartyHeadIcon(ctx->player.getAccountID(), 7, dir / "head.jpg");
  ASSERT_TRUE(pumpUntil([&] { return !toasts.empty(); }, 50));
  EXPECT_EQ(toasts.back(), UserCenterController::kUploadFailedToast);
  // The avatar request may follow only a finished upload; otherwise the account would point to a
  // picture that is not there.
  EXPECT_EQ(received("CS_C2H_ChangeAvatar_Req"), 0u);
}

TEST_F(UserCenter, TheCapturedLogHoldsNoneOfTheUserCentresSecrets) {
  guestInHall();
  // Each step from here on sends some of the secrets listed below through the client, so that
  // every one of them had a chance to reach the log.
  ASSERT_EQ(bind(), UserCenterController::kBound);
  center().RegularAccountByPhone("13900000081", "first081", kCode);
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_BECOME_REGULAR_ACCOUNT) == 1; }));
  center().changeLoginPwd("first081", "second081", kCode);
  center().bindingID("11010119900307663X", "李四");
  center().bindingPhone("13900000082", kCode);
  world->addAccount("13900000083", "oldpw083");
  center().findPwdResetPwd("13900000083", "third083", kCode);
  // The reset has to have reached the server before the log is read, or its password would not
  // have been tested.
  ASSERT_TRUE(server.login().waitFor("CS_C2L_FindPassword_2_Req", 3000));
  ASSERT_TRUE(pumpUntil([&] { return !phoneAnswers.empty(); }));
  pumpFor(0.5);

  // The digests are listed too, since a stored digest is enough to log in.
  std::vector<std::string> secrets = {"first081", "second081", "third083", kCode, "11010119900307663X", "李四",
                                      GameDataController::loginDigest("first081"),
                                      GameDataController::loginDigest("second081"), "access-1", "refresh-1", kOpenid};
  ASSERT_TRUE(ctx->wxUserInfor);
  // The binding's answer replaced "access-1", so the token now in use is added from the client
  // itself.
  secrets.push_back(ctx->wxUserInfor->token);
  for (const std::string& line : log.lines())
    for (const std::string& secret : secrets) {
      // An empty string is found at position 0 of any line, so an empty secret would report a leak
      // everywhere; this stops the test with the real cause.
      ASSERT_FALSE(secret.empty());
      EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in: " << line;
    }
}

}  // namespace
}  // namespace hall
