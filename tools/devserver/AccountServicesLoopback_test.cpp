// The account services against the local servers: SMS codes on either
// connection, phone accounts created from the hall, a guest made regular,
// switching accounts, the deferred login-server requests, the WeChat
// record, and a log free of the credentials used.
#include <gtest/gtest.h>

#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "engine/platform/Preferences.h"
#include "tools/devserver/testsupport/LoginFixture.h"

namespace hall {
namespace {

using engine::Value;
using testing::LoginFixture;

// Passed wherever a service wants an SMS code, and searched for in the log by the last test.
constexpr const char* kCode = devserver::LoginWorld::kDevSmsCode;

class AccountServices : public LoginFixture {
 protected:
  // nthHallLogin counts from 0: inHall() needs one hall answer, inHall(2) needs three. The answer
  // alone is not enough; the login must no longer be pending and the pings must have started, so
  // that a test acts on a settled connection.
  bool inHall(std::size_t nthHallLogin = 0) {
    return pumpUntil([&] {
      return scene->successes > 0 && hallAnswers() > nthHallLogin && !ctl().hallLoginPending() &&
             ctx->network->dispatcher().isPinging();
    });
  }
  // Refused hall logins count too, which SwitchingAccounts relies on.
  std::size_t hallAnswers() const { return count(MSG_LOGIN_LOBBY_ASK); }
  std::size_t received(devserver::Endpoint& ep, std::string_view name) {
    std::size_t n = 0;
    for (const auto& r : ep.received()) n += r.name == name;
    return n;
  }
  // Searches from the newest message back. It is empty if the name was never heard, so the tests
  // wait for the message before they dereference the result.
  std::optional<Value> lastHeard(std::string_view name) const {
    for (auto it = heard.rbegin(); it != heard.rend(); ++it)
      if (it->first == name) return it->second;
    return std::nullopt;
  }
  // Returns void because a gtest ASSERT can only be used in a function without a result.
  void guestInHall() {
    openClient();
    ctl().login();
    ASSERT_TRUE(inHall());
  }
};

TEST_F(AccountServices, SmsCodesGoOnTheHallOrTheLoginServer) {
  guestInHall();
  // Without a third argument the request goes out on the hall connection; the calls below pass 2
  // to use the login server.
  ctl().requestRegisterVerifyCode(2, "13800000001");
  auto onHall = server.hall().waitFor("CS_GetNoticeSMSReq");
  ASSERT_TRUE(onHall);
  EXPECT_EQ(onHall->msgs["m_nReqType"], Value(2));
  EXPECT_EQ(onHall->msgs["m_nTerminalType"], Value(2));
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_SEND_YZM_ASK) == 1; }));
  EXPECT_EQ(*lastHeard(MSG_SEND_YZM_ASK), Value(0));

  // Counted beforehand, since the login may already have shown the loading sign; the request must
  // add exactly one.
  std::size_t loading = count(MSG_ADD_LOADING);
  ctl().requestRegisterVerifyCode(1, "13800000001", 2);
  ASSERT_TRUE(server.login().waitFor("CS_GetNoticeSMSReq"));
  EXPECT_EQ(count(MSG_ADD_LOADING), loading + 1);
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_SEND_YZM_ASK) == 2; }));

  // After a logout the login server is connected first, and the request
  // runs in place of a login.
  ctx->network->connections().closeConnect("LOGIN_SERVER");
  // Both counts are taken before the request, so that a new connection can be told from a new
  // login.
  std::size_t logins = received(server.login(), "CS_C2L_LoginReq");
  int accepted = server.login().accepted();
  ctl().requestRegisterVerifyCode(3, "13800000001", 2);
  // Asks for the second such request, as the first has already been seen above.
  ASSERT_TRUE(server.login().waitFor("CS_GetNoticeSMSReq", 3000, 1));
  EXPECT_GT(server.login().accepted(), accepted);
  // Gives a stray login time to arrive before its absence is checked.
  pumpFor(0.5);
  EXPECT_EQ(received(server.login(), "CS_C2L_LoginReq"), logins);
  // One code for each of the three requests: hall, login server, and login server after the
  // reconnect.
  EXPECT_EQ(world->smsSent().size(), 3u);
}

TEST_F(AccountServices, APhoneAccountMadeInTheHallLogsInAsTheNewAccount) {
  guestInHall();
  std::string guest = ctx->player.getAccountName();
  ctl().registPhoneAccount("13900000002", "phonepw1", "", kCode);
  // The guest must leave the hall before the new account can enter it.
  ASSERT_TRUE(pumpUntil([&] { return received(server.hall(), "CS_C2H_LogoutRep") == 1; }));
  // The second hall answer belongs to the new account; the first was the guest's.
  ASSERT_TRUE(pumpUntil([&] { return ctx->player.getAccountName() == "13900000002" && hallAnswers() == 2; }));
  EXPECT_EQ(*lastHeard(MSG_CREAT_PHONE_ACCOUNT), Value(0));
  AccountPtr newest = ctl().gameDataCtl().getLastAccountData();
  EXPECT_EQ(newest->account, "13900000002");
  EXPECT_EQ(newest->tell, "13900000002");
  EXPECT_EQ(newest->accountID, world->account("13900000002")->id);
  // The guest's record is kept beside the new one.
  EXPECT_EQ(ctl().gameDataCtl().getAllAccounts().size(), 2u);
  EXPECT_EQ(ToolKit::getLoginType(*ctx->userDefault), GlobalDefine::LoginType::zxr);
  EXPECT_FALSE(ctl().creatingAccount());
  // The server's view of the same switch: the second hall login carries the id of the new account,
  // not the guest's.
  auto hallLogin = server.hall().waitFor("CS_C2H_LoginReq", 100, 1);
  EXPECT_EQ(hallLogin->msgs["m_nAccountID"], Value(world->account("13900000002")->id));
  // Were the two names equal, the wait for the new name would have proved nothing.
  EXPECT_NE(guest, "13900000002");
}

TEST_F(AccountServices, AKnownNumberLeavesTheLoginAsItWas) {
  world->addAccount("13900000003", "taken123");
  guestInHall();
  std::int64_t id = ctx->player.getAccountID();
  ctl().registPhoneAccount("13900000003", "phonepw1", "", kCode);
  // A refusal brings no new hall login to wait for, so the answer itself is awaited and time is
  // then given for a wrong logout to show.
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_CREAT_PHONE_ACCOUNT) == 1; }));
  EXPECT_EQ(*lastHeard(MSG_CREAT_PHONE_ACCOUNT), Value(-202));
  pumpFor(1.5);
  EXPECT_TRUE(hallUp());
  EXPECT_EQ(received(server.hall(), "CS_C2H_LogoutRep"), 0u);
  EXPECT_FALSE(ctl().creatingAccount()) << "a refused creation is not retried at the next start";
  // The player in memory and the stored records must both still be the guest's.
  EXPECT_EQ(ctx->player.getAccountID(), id);
  EXPECT_EQ(ctl().gameDataCtl().getAllAccounts().size(), 1u);
}

TEST_F(AccountServices, ANameAccountLogsInAsTheNewAccountAndATakenNameIsRefused) {
  guestInHall();
  ctl().registAccount("named08", "昵称", "namepw08");
  ASSERT_TRUE(pumpUntil([&] { return ctx->player.getAccountName() == "named08" && hallAnswers() == 2; }));
  EXPECT_EQ(*lastHeard(MSG_CREAT_NAME_ACCOUNT), Value(0));
  EXPECT_EQ(received(server.hall(), "CS_C2H_LogoutRep"), 1u);
  EXPECT_EQ(ctl().gameDataCtl().getLastAccountData()->account, "named08");
  EXPECT_EQ(ctx->player.getNickName(), "昵称");

  ctl().registAccount("named08", "", "other123");
  // The first creation already produced one such message, so the refusal is the second. The client
  // stays in the hall as named08.
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_CREAT_NAME_ACCOUNT) == 2; }));
  EXPECT_EQ(*lastHeard(MSG_CREAT_NAME_ACCOUNT), Value(-201));
  EXPECT_FALSE(ctl().creatingAccount());
  EXPECT_TRUE(hallUp());
}

TEST_F(AccountServices, AFoundPasswordLogsIn) {
  world->addAccount("13500000011", "oldpw011");
  openClient();
  // Both steps of the reset run on the login server before anyone has logged in.
  ctl().findPwdCheckPhone("13500000011");
  ASSERT_TRUE(server.login().waitFor("CS_C2L_FindPassword_1_Req", 3000));
  ctl().findPwdResetPwd("13500000011", "newpw011", kCode);
  ASSERT_TRUE(server.login().waitFor("CS_C2L_FindPassword_2_Req", 3000));
  pumpFor(0.5);
  // The reset itself is not relied on to store the account. The record is saved here, and the
  // login type set below makes login() use it instead of a guest account.
  ctl().saveAccountForResetPwd("13500000011", "newpw011");
  EXPECT_EQ(ctl().gameDataCtl().getLastAccountData()->account, "13500000011");
  ToolKit::setLoginType(*ctx->userDefault, GlobalDefine::LoginType::zxr);
  ctl().login();
  ASSERT_TRUE(inHall());
  EXPECT_EQ(ctx->player.getAccountName(), "13500000011");
}

TEST_F(AccountServices, ARegularAccountByPhoneRewritesTheCurrentRecord) {
  guestInHall();
  // The first argument chooses the kind: 2 takes the phone number, 1 further down takes the
  // account name.
  ctl().becomeRegularAccountReq(2, "", "13700000004", "regular1", kCode, "牌友");
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_BECOME_REGULAR_ACCOUNT) == 1; }));
  EXPECT_EQ(*lastHeard(MSG_BECOME_REGULAR_ACCOUNT), Value(0));
  EXPECT_EQ(ctx->player.getIsRegularAccount(), 1);
  AccountPtr cur = ctl().gameDataCtl().getCurAccount();
  EXPECT_EQ(cur->account, "13700000004");
  EXPECT_EQ(cur->tell, "13700000004");
  EXPECT_EQ(cur->isVisitor, false);
  // The guest's record was rewritten in place, so there is still only one.
  EXPECT_EQ(ctl().gameDataCtl().getAllAccounts().size(), 1u);

  // The next start logs in with the number and its new password.
  openClient();
  ctl().login();
  ASSERT_TRUE(inHall());
  EXPECT_EQ(ctx->player.getAccountName(), "13700000004");

  // By account name no record changes.
  ctl().becomeRegularAccountReq(1, "named05", "", "regular2", "", "");
  // The counts started again with the new client, so 1 means this second request.
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_BECOME_REGULAR_ACCOUNT) == 1; }));
  EXPECT_EQ(*lastHeard(MSG_BECOME_REGULAR_ACCOUNT), Value(0));
  // The server now knows the account as named05, while the stored record keeps the number.
  EXPECT_EQ(ctl().gameDataCtl().getCurAccount()->account, "13700000004");
  // The renamed account is what the next hall login names.
  ctx->network->connections().reconnect();
  // The first answer came from the login after the restart, the second from this reconnect.
  ASSERT_TRUE(pumpUntil([&] { return hallAnswers() == 2 && !ctl().isReconnect(); }));
  EXPECT_EQ(ctx->player.getAccountName(), "named05");
}

TEST_F(AccountServices, SwitchingAccounts) {
  world->addAccount("acc06", "switch06");
  guestInHall();
  std::string guest = ctx->player.getAccountName();

  // To the account already in: tip 1109, no teardown.
  ctl().switchAccount(guest, "whatever");
  EXPECT_EQ(*lastHeard(MSG_SHOW_ERROR_TIPS), Value(1109));
  EXPECT_FALSE(ctl().isChangeAccount());
  pumpFor(1.5);
  // Still in the hall after 1.5 seconds and no logout received: the tip was all that happened.
  EXPECT_TRUE(hallUp());
  EXPECT_EQ(received(server.hall(), "CS_C2H_LogoutRep"), 0u);

  // A switch whose hall login is refused stores nothing; the next login
  // follows the stored type.
  server.hall().on("CS_C2H_LoginReq").once().reply("CS_H2C_LoginAck", Value::record({{"m_nResult", -1}}));
  ctl().switchAccount("acc06", "switch06");
  // The answers so far are the guest's first login, the refused switch, and the guest again by the
  // stored login type. The refusal is set for one request only, so the third goes through.
  ASSERT_TRUE(pumpUntil([&] { return hallAnswers() == 3; }));
  ASSERT_TRUE(inHall(2));
  EXPECT_EQ(ctx->player.getAccountName(), guest);
  EXPECT_EQ(ctl().gameDataCtl().getAllAccounts().size(), 1u);
  EXPECT_EQ(ctl().gameDataCtl().getLastAccountData()->account, guest);

  // An accepted switch stores the new account newest, with its id.
  ctl().switchAccount("acc06", "switch06");
  // The fourth answer, this time for the accepted switch.
  ASSERT_TRUE(pumpUntil([&] { return ctx->player.getAccountName() == "acc06" && hallAnswers() == 4; }));
  AccountPtr newest = ctl().gameDataCtl().getLastAccountData();
  EXPECT_EQ(newest->account, "acc06");
  EXPECT_EQ(newest->accountID, world->account("acc06")->id);
  // The records run from oldest to newest, so the guest's is at index 0.
  EXPECT_EQ(ctl().gameDataCtl().getAllAccounts()[0]->accountID, world->account(guest)->id)
      << "the previous record keeps its own id";
  EXPECT_FALSE(ctl().isChangeAccount());
}

TEST_F(AccountServices, OfTwoDeferredRequestsOnlyTheSecondIsSent) {
  guestInHall();
  // A loopback connect reports at once; without an address the requests
  // wait for the next connection.
  ctx->network->connections().closeConnect("LOGIN_SERVER");
  // The real address is kept to be put back before login(), which then makes the connection that
  // the requests wait for.
  std::optional<std::string> ip = ctx->conf.LOGIN_SERVER_IP;
  ctx->conf.LOGIN_SERVER_IP = "";
  ctl().getSmsNotice(1, "13800000007");
  // Takes the place of the SMS request: only one request can wait, and the later one wins.
  ctl().findPwdCheckPhone("13800000008");
  ctx->conf.LOGIN_SERVER_IP = ip;
  ctl().login();
  ASSERT_TRUE(server.login().waitFor("CS_C2L_FindPassword_1_Req", 3000));
  // A first request sent late would show up in this half second.
  pumpFor(0.5);
  EXPECT_EQ(received(server.login(), "CS_GetNoticeSMSReq"), 0u);
  EXPECT_EQ(server.login().waitFor("CS_C2L_FindPassword_1_Req")->msgs["m_strPhoneNumber"], Value("13800000008"));
}

TEST_F(AccountServices, ADeferredRequestWhoseConnectionFailsIsDropped) {
  openClient();
  std::string port = ctx->conf.LOGIN_SERVER_PORT.value();
  // Nothing is expected to listen on this port, so the connection fails while the SMS request is
  // waiting for it.
  ctx->conf.LOGIN_SERVER_PORT = "1";
  ctl().getSmsNotice(1, "13800000009");
  // The port may be put back only after the failure is known, or the request could still find a
  // working server.
  ASSERT_TRUE(pumpUntil([&] { return ctl().serverConnectFailed(); }));
  ctx->conf.LOGIN_SERVER_PORT = port;
  ctl().login();
  ASSERT_TRUE(inHall());
  // Login reached the hall over a good connection, and the request dropped earlier was not sent
  // along with it.
  EXPECT_EQ(received(server.login(), "CS_GetNoticeSMSReq"), 0u);
}

TEST_F(AccountServices, AWechatSessionStoresItsRecordAtEveryHallLogin) {
  openClient();
  // The session data and the login type must both be in place before login(), which has no other
  // sign of a WeChat session here.
  ctx->wxUserInfor.emplace();
  ctx->wxUserInfor->openid = "wxopen0001";
  ctx->wxUserInfor->token = "authtoken1";
  ctx->wxUserInfor->refresh_token = "refresh1";
  ctx->wxUserInfor->wx_loginType = GlobalDefine::wxLoginType::authorize;
  ToolKit::setLoginType(*ctx->userDefault, GlobalDefine::LoginType::wx);
  ctl().login();
  ASSERT_TRUE(inHall());
  AccountPtr newest = ctl().gameDataCtl().getLastAccountData();
  EXPECT_EQ(newest->account, "wxopen0001");
  EXPECT_EQ(newest->loginType, AccountRecord::kWx);
  // A WeChat record has no password of its own; the controller's token is stored in that field.
  EXPECT_EQ(newest->password, ctl().token());
  EXPECT_EQ(ToolKit::getLoginType(*ctx->userDefault), GlobalDefine::LoginType::wx);

  // Makes another record the newest, so that the last check can tell a record stored again at the
  // reconnect from one left over from the first login.
  ctl().saveAccountForResetPwd("other07", "reset007");
  ASSERT_EQ(ctl().gameDataCtl().getLastAccountData()->account, "other07");
  ctx->network->connections().reconnect();
  ASSERT_TRUE(pumpUntil([&] { return hallAnswers() == 2 && !ctl().isReconnect(); }));
  EXPECT_EQ(ctl().gameDataCtl().getLastAccountData()->account, "wxopen0001");
}

TEST_F(AccountServices, TheCapturedLogHoldsNoCredentialOfTheServices) {
  guestInHall();
  ctl().registPhoneAccount("13600000010", "phonesecret1", "", kCode);
  ASSERT_TRUE(pumpUntil([&] { return ctx->player.getAccountName() == "13600000010" && hallAnswers() == 2; }));
  ctl().requestRegisterVerifyCode(3, "13600000010", 2);
  ctl().findPwdResetPwd("13600000010", "resetsecret2", kCode);
  // The request and the SMS answer below are both awaited, so that the log already covers these
  // services when it is searched.
  ASSERT_TRUE(server.login().waitFor("CS_C2L_FindPassword_2_Req", 3000));
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_SEND_YZM_ASK) == 1; }));

  // The digest counts as a secret like the password it is made from.
  std::vector<std::string> secrets = {"phonesecret1", GameDataController::loginDigest("phonesecret1"),
                                      "resetsecret2", kCode, ctx->player.getApplyToken()};
  // Each hall login carries a key of its own, so the keys are gathered from what the server
  // received.
  for (const auto& r : server.hall().received())
    if (r.name == "CS_C2H_LoginReq") secrets.push_back(std::to_string(r.msgs.getInt("m_nLoginKey")));
  for (std::int64_t id : {world->account("13600000010")->id})
    if (auto t = world->issuedToken(id)) secrets.push_back(*t);
  for (const std::string& line : log.lines())
    for (const std::string& s : secrets) {
      // An empty text is found at position 0 of any line, so a secret that was never filled in
      // must fail here under its own name.
      ASSERT_FALSE(s.empty());
      ASSERT_EQ(line.find(s), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace hall
