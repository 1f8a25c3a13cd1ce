// The login controller against the local login and hall servers: guest
// creation and the SRP-6 login end at the hall connection, every fault of a
// login step ends like a lost connection and the next login succeeds, and
// nothing secret reaches the log.
#include <gtest/gtest.h>

#include "app/hall/base/cache/XxteaJsonListener.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/network/HttpUrl.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/FreezeVerifyController.h"
#include "app/hall/login/OldPlateLoginInfor.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/platform/Preferences.h"
#include "native/FakeBridge.h"
#include "native/HostApi.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/testsupport/LoginFixture.h"

namespace hall {
namespace {

using engine::Value;
using testing::closedPort;
using testing::LoginFixture;

// Drives the login controller through whole logins against local login and hall servers. A test
// puts accounts and faults into world or scripts single answers on the servers, opens a client,
// starts a login and pumps the loop until the hall is up or the scene has counted a failure. The
// outcome is then read from the broadcasts in heard, from toasts, from the stored accounts and
// from the requests the servers received. openClient() starts a new client while servers and world
// live on, so a later request in a test is awaited by its index.
class LoginLoopback : public LoginFixture {
 protected:
  // The hall login request of the last login, once the hall is reached.
  std::optional<devserver::Received> reachHall(std::size_t nth = 0) {
    // The client runs on this thread, so it must be pumped to the hall before the blocking wait
    // for the server's record. nth counts from 0 over the whole test: a second login needs
    // reachHall(1), or the first request would match at once.
    if (!pumpUntil([&] { return hallUp(); })) return std::nullopt;
    return server.hall().waitFor("CS_C2H_LoginReq", 3000, nth);
  }
  // A failed attempt leaves nothing behind and the scene was told once.
  void expectCleanFailure(const std::string& what) {
    EXPECT_TRUE(ctl().serverConnectFailed()) << what;
    EXPECT_EQ(scene->fails, 1) << what;
    EXPECT_FALSE(ctl().attemptRunning()) << what;
    EXPECT_FALSE(loginUp()) << what;
    // Removing the loading sign more often than it was added does no harm; leaving one up would
    // block the player.
    EXPECT_GE(count(MSG_ROMOVE_LOADING), count(MSG_ADD_LOADING)) << what;
  }
};

TEST_F(LoginLoopback, FirstStartCreatesAGuestAndTheNextStartLogsItInAgain) {
  openClient();
  ctl().login();
  auto hallLogin = reachHall();
  ASSERT_TRUE(hallLogin);
  auto stored = ctl().gameDataCtl().getAllAccounts();
  ASSERT_EQ(stored.size(), 1u);
  const AccountRecord guest = *stored[0];
  EXPECT_EQ(guest.isVisitor, true);
  EXPECT_EQ(guest.password.size(), 32u) << "only the login digest is stored";
  EXPECT_EQ(ToolKit::getLoginType(*ctx->userDefault), GlobalDefine::LoginType::zxr);
  auto account = world->account(guest.account);
  ASSERT_TRUE(account);
  EXPECT_EQ(hallLogin->msgs["m_nAccountID"], Value(account->id));
  // The hall must get the very key that the login server issued for this account, not merely some
  // number.
  EXPECT_EQ(hallLogin->msgs["m_nLoginKey"], Value(*world->issuedKey(account->id)));
  EXPECT_EQ(ctl().domainName(), "127.0.0.1");
  EXPECT_EQ(ctl().port(), server.hall().port());
  EXPECT_TRUE(loginUp()) << "the login connection stays open";
  EXPECT_EQ(ctl().gameDataCtl().getLastAccountData()->accountID, account->id);

  // The next run: stored type 1 logs the newest record in, no new guest.
  std::size_t accounts = world->accountCount();
  openClient();
  ctl().login();
  // Index 1 is the second hall login of the test; index 0 would find that of the first run.
  auto again = reachHall(1);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->msgs["m_nAccountID"], Value(account->id));
  EXPECT_EQ(world->accountCount(), accounts);
  // The record spans both runs, so its front is the first run's guest request. The unchanged
  // account count above shows that the second run made none.
  EXPECT_EQ(server.login().received().front().name, "CS_C2L_CreateVisitorAccountReq");
}

TEST_F(LoginLoopback, TheOlderPlatformsStateIsImportedOnAFirstStart) {
  // The server must know the same pair, because the imported account is used for a real login.
  world->addAccount("old01", "oldpass1");
  engine::FileUtils::createDirectories(dir / "writable/");
  // The old state is written before openClient(), so that the first start already finds it.
  engine::StateFileStore old(dir / "writable/");
  old.init("gameState", xxteaJsonListener("qrzt"), "zxrgamest");
  ASSERT_TRUE(old.save(Value::record({{"lastAccount", "old01"}, {"lastPassWord", "oldpass1"}})));
  openClient();
  ctl().login();
  ASSERT_TRUE(reachHall());
  EXPECT_EQ(ctl().gameDataCtl().getLastAccountData()->account, "old01");
  EXPECT_EQ(ToolKit::getLoginType(*ctx->userDefault), GlobalDefine::LoginType::zxr);
  // A guest request here would mean that the import was missed and a new account made instead.
  for (const auto& r : server.login().received()) EXPECT_NE(r.name, "CS_C2L_CreateVisitorAccountReq");
}

TEST_F(LoginLoopback, ARefusedGuestKeyIsAskedForAgainWithANewPasswordEveryTenSeconds) {
  openClient();
  // once() covers just the first request; the repeated one gets the server's normal answer and
  // leads to the hall.
  server.login().on("CS_C2L_CreateVisitorAccountReq").once().reply("CS_L2C_CreateVisitorAccountAck",
                                                                    Value::record({{"m_nResult", -1}}));
  ctl().login();
  ASSERT_TRUE(server.login().waitFor("CS_C2L_CreateVisitorAccountReq"));
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_SHOW_ERROR_TIPS) == 1; }));
  // Stops half a second short of the ten, where a second request, index 1, must still be absent.
  // reachHall() then pumps across the limit.
  pumpFor(9.5);
  EXPECT_FALSE(server.login().waitFor("CS_C2L_CreateVisitorAccountReq", 50, 1));
  ASSERT_TRUE(reachHall());
  auto first = server.login().waitFor("CS_C2L_CreateVisitorAccountReq");
  auto second = server.login().waitFor("CS_C2L_CreateVisitorAccountReq", 100, 1);
  ASSERT_TRUE(second);
  // The key carries the guest's password, so equal keys would mean that the refused one was sent
  // again.
  EXPECT_NE(first->msgs["m_strKEY"], second->msgs["m_strKEY"]);
}

// Every fault of a login step ends in a failure report, and the next
// login succeeds.
TEST_F(LoginLoopback, EachFaultEndsLikeALostConnectionAndALaterLoginSucceeds) {
  world->addAccount("acc01", "secret01");
  // plant runs after openClient() and before the failing login, lift before the login that must
  // succeed. Faults scripted with once() use themselves up and need no lift.
  struct Fault {
    std::string what;
    std::function<void()> plant;
    std::function<void()> lift;
  };
  // Filled by plant and read by lift, because the configuration belongs to the client that
  // openClient() makes for each fault.
  std::string realPort;
  // on(...).once() with no reply leaves the request unanswered, so the client's own time limit has
  // to end that attempt. The port 70000 is bad because it lies above 65535.
  std::vector<Fault> faults = {
      {"refused port",
       [&] {
         realPort = ctx->conf.LOGIN_SERVER_PORT.value();
         ctx->conf.LOGIN_SERVER_PORT = std::to_string(closedPort());
       },
       [&] { ctx->conf.LOGIN_SERVER_PORT = realPort; }},
      {"silence after the login request", [&] { server.login().on("CS_C2L_LoginReq").once(); }, [] {}},
      {"wrong M2 with a login answer 0 in the same write", [&] { world->setWrongM2(true); },
       [&] { world->setWrongM2(false); }},
      {"B of N", [&] { world->setBadB(true); }, [&] { world->setBadB(false); }},
      {"B not hex",
       [&] {
         server.login().on("CS_C2L_LoginReq").once().reply(
             "CS_L2C_SRP6_1_Ack", Value::record({{"m_strSalt", "0011"}, {"m_strSRPB", "xyz!"}}));
       },
       [] {}},
      {"empty salt",
       [&] {
         // The B given here is proper hex, so the empty salt is the one thing wrong with the
         // answer.
         server.login().on("CS_C2L_LoginReq").once().reply(
             "CS_L2C_SRP6_1_Ack", Value::record({{"m_strSalt", ""}, {"m_strSRPB", "0A"}}));
       },
       [] {}},
      {"a login answer 0 without the server proof",
       [&] {
         // Result, key and hall address are all filled in, so the missing server proof is the
         // reason to refuse. A client that trusted the 0 would go on to the hall.
         server.login().on("CS_C2L_SRP6_2_Req").once().reply(
             "CS_L2C_LoginAck", Value::record({{"m_nResult", 0}, {"m_nAccountID", 1}, {"m_nLoginKey", 5},
                                               {"m_strDomainName", "127.0.0.1"},
                                               {"m_nPort", static_cast<std::int64_t>(server.hall().port())}}));
       },
       [] {}},
      {"bad hall port", [&] { world->setHallAddress(std::make_pair(std::string("127.0.0.1"), 70000)); },
       [&] { world->setHallAddress(std::nullopt); }},
      {"empty hall host", [&] { world->setHallAddress(std::make_pair(std::string(), 17002)); },
       [&] { world->setHallAddress(std::nullopt); }},
  };
  // A close inside CS_L2C_SRP6_1_Ack, at cut offsets across the frame.
  std::string frame = server.frame("CS_L2C_SRP6_1_Ack", Value::record({{"m_strSalt", std::string(32, 'A')},
                                                                         {"m_strSRPB", std::string(256, 'B')}}));
  // Cuts at bytes 1 to 12 one by one, then at 53, 94 and so on in steps of 41. The bound keeps
  // each cut below the frame's size, so a whole frame is never sent.
  for (std::size_t cut = 1; cut < frame.size(); cut += cut < 12 ? 1 : 41)
    faults.push_back({"close at byte " + std::to_string(cut),
                      [&, cut] { server.login().on("CS_C2L_LoginReq").once().raw(frame.substr(0, cut)).close(); },
                      [] {}});

  // The hall's record grows over the loop, so this is the index of the next successful login.
  std::size_t hallLogins = 0;
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    // A new client per fault starts the scene's failure count at 0, which the exact 1 in
    // expectCleanFailure() relies on.
    openClient();
    f.plant();
    loginAccountOnConnect("acc01", "secret01");
    ASSERT_TRUE(pumpUntil([&] { return scene->fails > 0; })) << f.what;
    // Gives a second failure report time to show up before the count is checked.
    pumpFor(0.3);
    expectCleanFailure(f.what);
    EXPECT_FALSE(hallUp());
    f.lift();
    // The same client logs in again, without openClient(), so anything the failed attempt left
    // behind would show here.
    loginAccountOnConnect("acc01", "secret01");
    ASSERT_TRUE(reachHall(hallLogins++)) << f.what << ": the next login";
  }
}

// Rows of the login answer's table, each on its own login.
TEST_F(LoginLoopback, LoginAnswerRowsBroadcastWhatTheirRowSays) {
  // One answer and the state it meets: flagSet goes to the verify controller's open-view flag,
  // switching marks an account change under way. expected lists the watched broadcasts in order;
  // an empty list means that none may come.
  struct Row {
    std::string what;
    Value answer;
    std::string channel;
    bool flagSet = false;
    bool switching = false;
    std::vector<std::string> expected;
  };
  auto ack = [](int result, int reason = 0) {
    return Value::record({{"m_nResult", result}, {"m_nVerifyReason", reason}});
  };
  std::vector<Row> rows = {
      {"frozen", ack(-305), kOfficial, false, false, {"MSG_ACCOUNT_FROZEN"}},
      {"verify 1, flag clear", ack(-100, 1), kOfficial, false, false, {"MSG_ACCOUNT_UNNORMAL"}},
      {"verify 2, flag clear", ack(-100, 2), kOfficial, false, false, {"MSG_ACCOUNT_UNNORMAL"}},
      {"verify 1, flag set", ack(-100, 1), kOfficial, true, false, {}},
      {"verify 2, flag set", ack(-100, 2), kOfficial, true, false, {}},
      {"time-out", ack(-2), kOfficial, false, false, {"MSG_TIME_OUT_NOTICE"}},
      {"other", ack(-17), kOfficial, false, false, {"MSG_SHOW_ERROR_TIPS"}},
      {"-300 official", ack(-300), kOfficial, false, false, {"MSG_SHOW_ERROR_TIPS", "MSG_RE_CREATE_VISITOR"}},
      {"-300 third channel", ack(-300), kThird, false, false, {"MSG_SHOW_ERROR_TIPS"}},
      {"-301 official", ack(-301), kOfficial, false, false, {"MSG_SHOW_ERROR_TIPS", "MSG_RE_CREATE_VISITOR"}},
      {"-301 in a switch", ack(-301), kOfficial, false, true, {"MSG_SHOW_ERROR_TIPS"}},
  };
  // Broadcasts outside this list, such as those for the loading sign, are filtered out, so a row
  // names just what its answer decides.
  const std::vector<std::string> watched = {"MSG_ACCOUNT_FROZEN",  "MSG_ACCOUNT_UNNORMAL", "MSG_TIME_OUT_NOTICE",
                                            "MSG_SHOW_ERROR_TIPS", "MSG_RE_CREATE_VISITOR"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    openClient(row.channel);
    // The stored account differs from the one typed below, so the check after a failed switch can
    // tell which of the two the controller holds.
    AccountPtr newest = ctl().gameDataCtl().getNewAccount();
    newest->account = "stored01";
    newest->password = "storedpw1";
    ctl().gameDataCtl().addAccData();
    ctx->globals.GlobalVerifyController->updateOpenView(row.flagSet);
    ctl().setChangeAccount(row.switching);
    // The answer comes straight after the login request, with no SRP steps between. The rows can
    // do this because their results are refusals.
    server.login().on("CS_C2L_LoginReq").once().reply("CS_L2C_LoginAck", row.answer);
    loginAccountOnConnect("other01", "typedpw1");
    // Taking the loading sign away marks the answer as handled. A row that expects no broadcast
    // has nothing else to wait for.
    ASSERT_TRUE(pumpUntil([&] { return count(MSG_ROMOVE_LOADING) > 0; }));
    std::vector<std::string> got;
    for (const auto& [name, arg] : heard)
      if (std::find(watched.begin(), watched.end(), name) != watched.end()) got.push_back(name);
    EXPECT_EQ(got, row.expected);
    // A refused switch goes back to the stored account. Its password is held as the digest, not as
    // the text put into the record.
    if (row.switching) {
      EXPECT_EQ(ctl().account(), "stored01");
      EXPECT_EQ(ctl().password(), GameDataController::loginDigest("storedpw1"));
    }
    // This row began with the flag clear, so the time-out answer itself has set it.
    if (row.what == "time-out") {
      EXPECT_TRUE(ctx->globals.GlobalVerifyController->getOpenViewFlag());
    }
    EXPECT_FALSE(hallUp());
    ctl().setChangeAccount(false);
  }
}

TEST_F(LoginLoopback, ExternalLoginAnswers) {
  // Results -324 and -328 appear with both channels, as the channel decides between toast and
  // broadcast.
  struct Row {
    int result;
    std::string channel;
    std::string broadcast;  // "" none
    std::string toast;      // "" none
    bool authorises = false;  // a WeChat attempt first, which a desktop refuses with its own toast
  };
  std::vector<Row> rows = {
      {-324, kThird, "MSG_LOGIN_ERROR_CLOSE_GAME", ""},
      {-324, kOfficial, "", "微信授权失败，请退出游戏然后登录微信，微信登录成功后重新登录游戏！", true},
      {-327, kOfficial, "", "您已登录，不要重复登录"},
      {-328, kOfficial, "MSG_RE_BIND_WX", ""},
      {-328, kThird, "MSG_SHOW_ERROR_TIPS", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.result) + " " + row.channel);
    openClient(row.channel);
    world->setExternalResult(row.result);
    // The planted action takes the place of the stored login once the connection is up; login() by
    // itself just brings the connection about.
    ctl().onNextLoginConnect([this] { ctl().loginByThirdParty("openid-1", 1, 1, "wx-code-token", "{}"); });
    ctl().login();
    ASSERT_TRUE(server.login().waitFor("CS_C2L_ThirdPartyAccLogin_Req", 3000, 0));
    ASSERT_TRUE(pumpUntil([&] { return !ctl().attemptRunning(); }));
    // The WeChat authorisation answers after the attempt has ended, and its toast is part of what
    // is compared below.
    pumpFor(1.0);
    if (!row.broadcast.empty()) {
      EXPECT_EQ(count(row.broadcast), 1u);
    }
    // Summing the three names also catches a broadcast that belongs to another row.
    EXPECT_EQ(count("MSG_RE_BIND_WX") + count("MSG_LOGIN_ERROR_CLOSE_GAME") + count("MSG_SHOW_ERROR_TIPS"),
              row.broadcast.empty() ? 0u : 1u);
    // Order counts: the desktop's refusal comes first, then the row's own toast.
    std::vector<std::string> expected;
    if (row.authorises) expected.push_back("您的手机没有安装微信，请下载安装后重试！");
    if (!row.toast.empty()) expected.push_back(row.toast);
    EXPECT_EQ(toasts, expected);
    EXPECT_TRUE(loginUp()) << "the connections are left as they are";
    // Lifts the forced result, so the login after the loop is judged by the accounts in world.
    world->setExternalResult(std::nullopt);
  }
  // A saved token the server no longer knows, then a fresh login by openid.
  openClient();
  world->addExternal("openid-2", "server-token-1");
  ctl().onNextLoginConnect([this] { ctl().loginByThirdParty("openid-2", 1, 2, "server-token-1", "{}"); });
  ctl().login();
  ASSERT_TRUE(reachHall());
  EXPECT_EQ(ctl().account(), "wx_openid-2");
  // The token used to log in has 14 characters; 32 shows that another has taken its place.
  EXPECT_EQ(ctl().token().size(), 32u);
}

TEST_F(LoginLoopback, AnImportedKeyIsCutTo32AndRegisteredBeforeItsLogin) {
  openClient();
  // 33 characters with a different last one, so the checks show that the first 32 are kept and the
  // end is dropped.
  const std::string key = std::string(32, 'a') + "Z";
  ctl().setUserLoginInfor([key] {
    return std::optional<std::string>(
        Value::record({{"zxruserid", "imp01"}, {"zxruserkey", key}, {"zxruserNickName", "n"}}).dump());
  });
  ctl().onNextLoginConnect([this] { ctl().registOldPlatformAccount(); });
  ctl().login();
  ASSERT_TRUE(reachHall());
  auto reg = server.login().waitFor("CS_C2L_RegisteOldPlatformAccountReq");
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->msgs["m_strKey"].asString(), std::string(32, 'a'));
  // The stored password must be cut like the one sent, or the next login would use a key that the
  // server was never given.
  EXPECT_EQ(ctl().gameDataCtl().getLastAccountData()->password, std::string(32, 'a'));
  // Without the host's text: the toast, nothing sent.
  ctl().setUserLoginInfor([] { return std::optional<std::string>(); });
  // The count is taken first because this server has already received the requests of the login
  // above.
  std::size_t before = server.login().received().size();
  ctl().registOldPlatformAccount();
  EXPECT_EQ(toasts, std::vector<std::string>{"获取旧平台账号信息失败，请联系客服"});
  pumpFor(0.3);
  EXPECT_EQ(server.login().received().size(), before);
}

// A guest login, a failed login and a successful one run in turn, so the search covers lines
// written on the error path as well.
TEST_F(LoginLoopback, TheCapturedLogHoldsNoSecretOfTheRun) {
  world->addAccount("acc02", "secret02");
  openClient();
  ctl().login();  // a guest
  ASSERT_TRUE(reachHall());
  std::string guestKey = server.login().waitFor("CS_C2L_CreateVisitorAccountReq")->msgs.getString("m_strKEY");
  openClient();
  world->setWrongM2(true);
  loginAccountOnConnect("acc02", "secret02");
  ASSERT_TRUE(pumpUntil([&] { return scene->fails > 0; }));
  world->setWrongM2(false);
  loginAccountOnConnect("acc02", "secret02");
  ASSERT_TRUE(reachHall(1));

  // Password and guest key are looked for both as text and as digest, since either form is enough
  // to log in.
  std::vector<std::string> secrets = {"secret02", GameDataController::loginDigest("secret02"), guestKey,
                                      GameDataController::loginDigest(guestKey)};
  for (const auto& r : server.login().received()) {
    // Empty values are left out: an empty string is found in any line and would fail the search.
    for (const char* f : {"m_strSRPA", "m_strCltSessionKey", "m_strKEY"})
      if (r.msgs.contains(f) && !r.msgs[f].asString().empty()) secrets.push_back(r.msgs[f].asString());
  }
  for (const auto& r : server.hall().received())
    if (r.name == "CS_C2H_LoginReq") secrets.push_back(std::to_string(r.msgs.getInt("m_nLoginKey")));
  // Guards against a search for too little. The list starts with four entries and the two hall
  // logins add two, so the login messages must supply at least two more.
  ASSERT_GE(secrets.size(), 8u);
  for (const std::string& line : log.lines())
    for (const std::string& s : secrets) ASSERT_EQ(line.find(s), std::string::npos) << line;
}

TEST(LoginControllerTables, AddZeroAndTheDigestRule) {
  // Pads with leading zeros to 40 characters: 38 gain two, while 40 and 41 are left alone.
  EXPECT_EQ(LoginController::addZero(std::string(38, 'f')), "00" + std::string(38, 'f'));
  EXPECT_EQ(LoginController::addZero(std::string(40, 'f')), std::string(40, 'f'));
  EXPECT_EQ(LoginController::addZero(std::string(41, 'f')), std::string(41, 'f'));
  // The limit lies between 18 and 19 characters: up to 18 a text is hashed to 32, from 19 on it is
  // returned as it is. A digest passed in again is therefore not hashed twice.
  EXPECT_EQ(GameDataController::loginDigest(std::string(18, 'x')).size(), 32u);
  EXPECT_EQ(GameDataController::loginDigest(std::string(19, 'x')), std::string(19, 'x'));
}

TEST(FreezeVerifyController, OneArgumentPutsTheOtherDefaultsBack) {
  FreezeVerifyController c;
  c.setFreezeVerifyPath("a", "b", "c");
  // Leaving arguments out does not keep the earlier values: "b" and "c" must be gone afterwards.
  c.setFreezeVerifyPath("x");
  EXPECT_EQ(c.getFreePath(), "x");
  EXPECT_EQ(c.getPhonePath(), FreezeVerifyController::kPhoneVerifyPath);
  EXPECT_EQ(c.getQuestionPath(), FreezeVerifyController::kQuestionVerifyPath);
  EXPECT_FALSE(c.getOpenViewFlag());
}

}  // namespace
}  // namespace hall

namespace hall {
namespace {

class LoginLifecycle : public testing::LoginFixture {};

TEST_F(LoginLifecycle, NineteenRegistrationsAndATornDownControllerAnswersNothing) {
  openClient();
  const NetMsgCallbacks& table = ctx->network->dispatcher().getMsgCallbacks();
  std::size_t total = 0;
  // Eleven names on the login connection and eight on the hall connection make the nineteen. Three
  // names are in both lists, because registrations are kept per connection.
  for (const char* name : {"CS_L2C_CreateAccountAck", "CS_L2C_SRP6_1_Ack", "CS_L2C_SRP6_3_Ack", "CS_L2C_LoginAck",
                           "CS_L2C_CreateVisitorAccountAck", "CS_L2C_CreatePhoneNumAccountAck", "CS_GetNoticeSMSAck",
                           "CS_L2C_RegisteOldPlatformAccountAck", "CS_L2C_ThirdPartyAccLogin_Ack",
                           "CS_S2C_MaintanenceInfo_Nty", "CS_H2C_KickNotice_Nty"})
    total += table.count(ConnectionId("LOGIN_SERVER"), name);
  for (const char* name : {"CS_GetNoticeSMSAck", "CS_H2C_LoginAck", "CS_H2C_BecomeRegularAccountAck",
                           "CS_H2C_FuncSwitchNty", "CS_S2C_MaintanenceInfo_Nty", "CS_H2C_KickNotice_Nty",
                           "CS_H2C_KickNty", "CS_H2C_MailBrief_Nty"})
    total += table.count(ConnectionId("LOBBY_SERVER"), name);
  EXPECT_EQ(total, 19u);

  // Kept to compare after the second controller is made: it must find this object and not replace
  // it.
  auto first = ctx->globals.GlobalVerifyController;
  ctl().onDestory();
  EXPECT_EQ(table.count(ConnectionId("LOGIN_SERVER"), "CS_L2C_LoginAck"), 0u);
  // Holding the old controller keeps it alive, so its silence below comes from the removed
  // registrations and not from its destruction.
  auto old = ctx->loginController;
  ctx->loginController = std::make_shared<LoginController>(*ctx, scene);
  EXPECT_EQ(ctx->globals.GlobalVerifyController, first) << "the global controllers are made once";
  EXPECT_EQ(table.count(ConnectionId("LOGIN_SERVER"), "CS_L2C_LoginAck"), 1u);
  // Handed straight to the dispatcher, as if it had arrived on the login connection. A count of 2
  // would mean that the old controller still listens.
  ctx->network->dispatcher().onLogonSvrData(ConnectionId("LOGIN_SERVER"), "CS_S2C_MaintanenceInfo_Nty",
                                            Value::record({{"m_nStart", 1}, {"m_nFinish", 2}}));
  EXPECT_EQ(count(MSG_MAINTANENCE_INFO), 1u) << "only the new controller answers";
}

TEST_F(LoginLifecycle, ThirdChangeAccountLogsOutClosesAndLogsInAgainASecondLater) {
  world->addAccount("acc03", "secret03");
  openClient();
  ctl().setPassword("secret03");
  ctl().onNextLoginConnect([this] { ctl().loginAccount("acc03"); });
  ctl().login();
  ASSERT_TRUE(pumpUntil([&] { return hallUp(); }));
  ASSERT_TRUE(server.hall().waitFor("CS_C2H_LoginReq"));
  // Counts the login requests so far, which makes it the index of the next one in the waits below.
  std::size_t logins = 0;
  for (const auto& r : server.login().received()) logins += r.name == "CS_C2L_LoginReq";
  ctl().setChangeAccount(true);  // a switch takes the pending account
  ctl().ThirdChangeAccount();
  // Both connections are down as soon as the call returns, so the later wait for the hall cannot
  // be met by the old connection.
  EXPECT_FALSE(hallUp());
  EXPECT_FALSE(loginUp());
  ASSERT_TRUE(server.hall().waitFor("CS_C2H_LogoutRep"));
  // This wait does not pump the client, so the delayed check cannot run during it; a request sent
  // at once by the call itself would show.
  EXPECT_FALSE(server.login().waitFor("CS_C2L_LoginReq", 100, logins)) << "nothing before the check";
  ASSERT_TRUE(pumpUntil([&] { return hallUp(); }));
  EXPECT_TRUE(server.login().waitFor("CS_C2L_LoginReq", 3000, logins));
  // The count of repeated closes must stand at 0 after a switch that went through.
  EXPECT_EQ(ctl().closeTimes(), 0);
}

// Connections that come back after each close: the checks close them six
// more times, 1 s apart, and the seventh check gives up, 7 s after the
// teardown, without logging in.
TEST_F(LoginLifecycle, ATeardownWhoseConnectionsComeBackGivesUpAtTheSeventhCheck) {
  openClient();
  ctl().login();
  ASSERT_TRUE(pumpUntil([&] { return loginUp(); }));
  MsgOwner owner;
  int closes = 0;
  // Counts closes of the login connection alone; the size test keeps shorter events from being
  // indexed.
  ctx->bus.addMsgCallBack(owner, MSG_SOCKET_CONNECTION_EVENT, [&](std::string_view, const MsgArgs& a) {
    if (a.size() >= 2 && a[0] == Value("LOGIN_SERVER") && a[1] == Value("SOCKET_TCP_CLOSE")) ++closes;
  });
  ConnectManager& cm = ctx->network->connections();
  const std::string gaveUp = "the connections do not close; the new login is given up";
  ctl().ThirdChangeAccount();
  // -1 stands for "not given up yet". The limit of 12 s lies well beyond the expected 7, so a
  // controller that goes on closing ends the loop with -1 and fails.
  double at = 0, gaveUpAt = -1;
  for (; at < 12 && gaveUpAt < 0; at += 0.1) {
    // Reopens the connection as soon as it is gone, so that each check finds it there again.
    if (!cm.connection(ConnectionId("LOGIN_SERVER"))) {
      ASSERT_TRUE(cm.connect2Server("LOGIN_SERVER", "127.0.0.1", server.login().port()));
    }
    clock.advance(0.1);
    settle();
    // The clock has already moved on in this round while at has not, hence the added 0.1.
    if (log.contains(gaveUp)) gaveUpAt = at + 0.1;
  }
  EXPECT_EQ(closes, 7) << "the teardown's close and six checks'";
  // The tolerance takes in the 0.1 s steps of the loop.
  EXPECT_NEAR(gaveUpAt, 7.0, 0.35);
  EXPECT_EQ(log.count(gaveUp), 1u);
  // Given up: no check follows.
  pumpFor(3);
  EXPECT_EQ(closes, 7);
}

TEST_F(LoginLifecycle, MaintenanceCheckBroadcastsTheStateOrNothing) {
  devserver::HttpDevServer web;
  ASSERT_TRUE(web.start()) << web.error();
  web.setMaintenance(0, 1, "1700000000", "1700003600");
  openClient();
  // The one host given is customerService, under production for product 102, so build() below must
  // be called with those two.
  Value settings = Value::parseJson(R"({"groups": [{"products": [102], "production": {"customerService": ")" +
                                    web.url("") + R"("}}]})")
                       .value();
  // Set after openClient(), as the table belongs to that client's context.
  ctx->httpUrl = HttpUrl::build(settings, 102, HttpUrl::kProduction);
  ctl().checkServerStatus(0);
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_CHECK_SERVER_STATUS) == 1; }));
  // The state is the last broadcast heard, so the loading sign was taken away before it.
  const Value& state = heard.back().second;
  ASSERT_TRUE(state.isRecord());
  EXPECT_EQ(state.getInt("CurrentStatus"), 1);
  EXPECT_EQ(count(MSG_ROMOVE_LOADING), 1u);
  // A failed check still broadcasts, with null in place of the state, so listeners are not left
  // waiting.
  web.answer("GET", "/api/NoticeMaintenance/GetMaintainingStateByGameId", 500, "{}");
  ctl().checkServerStatus(0);
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_CHECK_SERVER_STATUS) == 2; }));
  EXPECT_TRUE(heard.back().second.isNull());
  // With an empty table there is no address to ask, and the outcome is the same null.
  ctx->httpUrl = HttpUrl();
  ctl().checkServerStatus(0);
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_CHECK_SERVER_STATUS) == 3; }));
  EXPECT_TRUE(heard.back().second.isNull());
  closeClient();  // its kept-alive connection goes before the web server, which would wait it out
}

TEST_F(LoginLifecycle, AConnectFailureBeforeTheMaintenanceAnswerIsOnlyRecorded) {
  openClient();
  // Three states: no value while the web answer is open, true when the web check failed, false
  // when it succeeded. The scene hears of a failed login connection in the last one alone.
  ctl().setWebConnectFailed(std::nullopt);
  // Port 0 cannot be connected to, so login() fails before it returns and the checks need no
  // pumping.
  ctx->conf.LOGIN_SERVER_PORT = "0";
  ctl().login();
  // The failure is remembered although the scene is not told yet.
  EXPECT_TRUE(ctl().serverConnectFailed());
  EXPECT_EQ(scene->fails, 0);
  ctl().setWebConnectFailed(true);
  ctl().login();
  EXPECT_EQ(scene->fails, 0);
  ctl().setWebConnectFailed(false);
  ctl().login();
  EXPECT_EQ(scene->fails, 1);
}

}  // namespace
}  // namespace hall

namespace hall {
namespace {

TEST_F(LoginLifecycle, TheHostsEntryPointsLogIn) {
  world->addAccount("acc04", "secret04");
  openClient();
  EXPECT_TRUE(ctx->bridge->callEntry("g_ENTER_GAME"));
  // Checked before any pumping: the entry point itself puts up the loading sign.
  EXPECT_EQ(count(MSG_ADD_LOADING), 1u);
  ASSERT_TRUE(pumpUntil([&] { return hallUp(); })) << "a guest logs in";
  EXPECT_TRUE(ctx->bridge->callEntry("g_ThirdSwitchAccount"));
  // The switch closes the hall at once, so the wait that follows needs a new connection.
  EXPECT_FALSE(hallUp());
  ASSERT_TRUE(pumpUntil([&] { return hallUp(); })) << "and again after the switch";
  EXPECT_EQ(world->accountCount(), 3u) << "the stored guest, not a new one";
}

}  // namespace
}  // namespace hall

namespace hall {
namespace {

TEST_F(LoginLifecycle, StoredWechatTypeWithoutAnIdentityUsesTheStoredRecordsToken) {
  world->addExternal("openid-3", "server-token-3");
  openClient();
  AccountPtr wx = ctl().gameDataCtl().getNewAccount();
  wx->account = "openid-3";
  // In a WeChat record the password field carries the server's token, which the login then sends.
  wx->password = "server-token-3";
  wx->loginType = AccountRecord::kWx;
  ctl().gameDataCtl().addAccData();
  // With this type stored, login() takes the third-party path even though no identity was given in
  // this run.
  ToolKit::setLoginType(*ctx->userDefault, GlobalDefine::LoginType::wx);
  ctl().login();
  auto req = server.login().waitFor("CS_C2L_ThirdPartyAccLogin_Req", 3000);
  ASSERT_TRUE(pumpUntil([&] { return hallUp(); }));
  ASSERT_TRUE(req);
  EXPECT_EQ(req->msgs["m_strThirdAccount"].asString(), "openid-3");
  // The mode tells the server that a saved token is presented, not a new authorisation.
  EXPECT_EQ(req->msgs["m_nLoginMode"].asInt(), GlobalDefine::wxLoginType::localToken);
  EXPECT_EQ(req->msgs["m_strExtend"].asString(), R"({"refresh_token":""})");
}

TEST_F(LoginLifecycle, AThirdChannelWithoutItsSdkSendsNothingEvenDuringASwitch) {
  openClient(kThird);
  // A switch under way must not let the login fall back on another account when the user id is
  // missing.
  ctl().setChangeAccount(true);
  ctl().login();
  ASSERT_TRUE(pumpUntil([&] { return !toasts.empty(); }));
  EXPECT_EQ(toasts, std::vector<std::string>{"获取第三方uid失败，请联系客服"});
  // Gives a request that is sent late the time to reach the server before its record is checked.
  pumpFor(0.3);
  EXPECT_TRUE(server.login().received().empty());
  ctl().setChangeAccount(false);
}

// A third channel's phone that gives a user id but no login type for it.
TEST_F(LoginLifecycle, AThirdChannelUserWithoutALoginTypeIsToldAndNothingIsSent) {
  // Must be set before openClient(), which builds the client with it. The phone answers the user
  // id and has no answer prepared for the login type.
  makeBridge = [] {
    auto phone = std::make_unique<native::FakeBridge>(native::TargetPlatform::Android);
    phone->answerValue(native::host::android::AppActivity, "getThirdpartyUserID", "uid-42");
    return phone;
  };
  openClient(kThird);
  ctl().login();
  ASSERT_TRUE(pumpUntil([&] { return !toasts.empty(); }));
  EXPECT_EQ(toasts, std::vector<std::string>{"获取第三方登录类型失败，请联系客服"});
  pumpFor(0.3);
  EXPECT_TRUE(server.login().received().empty());
  makeBridge = nullptr;
}

}  // namespace
}  // namespace hall

namespace hall {
namespace {

TEST_F(LoginLifecycle, AWechatAnswerAfterTheControllerIsGoneIsDropped) {
  openClient();
  // This result makes the controller start a WeChat authorisation, whose answer is still to come
  // when the attempt ends.
  world->setExternalResult(-324);
  ctl().onNextLoginConnect([this] { ctl().loginByThirdParty("openid-9", 1, 1, "wx-code-token", "{}"); });
  ctl().login();
  ASSERT_TRUE(server.login().waitFor("CS_C2L_ThirdPartyAccLogin_Req", 3000));
  ASSERT_TRUE(pumpUntil([&] { return !ctl().attemptRunning(); }));
  // First the registrations go, then the context's reference, so that the late answer finds no
  // controller.
  ctl().onDestory();
  ctx->loginController.reset();
  pumpFor(1.0);  // the authorisation's answer comes now: the controller's part may not run
  // The desktop's own refusal is shown; the second toast, which ExternalLoginAnswers expects for
  // the same result from a living controller, must be missing.
  EXPECT_EQ(toasts, std::vector<std::string>{"您的手机没有安装微信，请下载安装后重试！"});
}

}  // namespace
}  // namespace hall
