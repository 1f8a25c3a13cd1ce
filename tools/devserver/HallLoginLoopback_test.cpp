// The hall login against the local servers: an accepted one fills the
// player, opens the function switches, starts the heartbeat and asks for
// the application token; every hall fault ends in the login-failure path
// and a later login succeeds; the hall's notices become broadcasts.
#include <gtest/gtest.h>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/platform/Preferences.h"
#include "tools/devserver/CloudKeyWorld.h"
#include "tools/devserver/testsupport/LoginFixture.h"

namespace hall {
namespace {

using engine::Value;
using testing::closedPort;
using testing::LoginFixture;

// The helpers look at both ends of a login: the client through ctx, scene and ctl(), the local
// hall through the requests it received. A test can so tell a request that was never sent from an
// answer that was not taken in.
class HallLogin : public LoginFixture {
 protected:
  bool pinging() { return ctx->network->dispatcher().isPinging(); }
  // Hall login accepted and the relayed token in the record.
  bool inHall() {
    // The token and the scene's move are two separate results of a login, so both are waited for.
    // successes is a counter and stays above zero, which is why a second login on the same client
    // is awaited by request counts instead.
    return pumpUntil([&] { return !ctx->player.getApplyToken().empty() && scene->successes > 0; });
  }
  std::size_t hallCount(std::string_view name) {
    std::size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise. It runs over the whole record, so a test
    // either knows the exact total or compares with a count taken earlier.
    for (const auto& r : server.hall().received()) n += r.name == name;
    return n;
  }
  void expectPlayerOf(const std::string& name) {
    auto a = world->account(name);
    // A fatal assertion leaves only this helper, not the calling test; it is here because the next
    // lines read through a.
    ASSERT_TRUE(a) << name;
    EXPECT_EQ(ctx->player.getAccountID(), a->id);
    EXPECT_EQ(ctx->player.getAccountName(), name);
    EXPECT_EQ(ctx->player.getNickName(), a->nick);
    EXPECT_DOUBLE_EQ(ctx->player.getGoldCoin(), 123.45);
    // A missing token becomes "?", so the comparison fails with a readable message instead of
    // reading an empty optional.
    EXPECT_EQ(ctx->player.getApplyToken(), world->issuedToken(a->id).value_or("?"));
  }
  void expectHallOpen() {
    ASSERT_TRUE(ctx->funcOpenList);
    EXPECT_EQ(ctx->funcOpenList->size(), std::size(devserver::LoginWorld::kOpenNodes));
    // Of the eight tiles' games only the sample this world publishes is open.
    for (int kind = 10; kind <= 17; ++kind) EXPECT_EQ(ctx->funcOpenList->contains(kind), kind == 14) << kind;
    EXPECT_TRUE(pinging());
    // Exactly one move of the scene, so this check fits only the first login after openClient().
    EXPECT_EQ(scene->successes, 1);
    EXPECT_FALSE(ctl().hallLoginPending());
  }
};

TEST_F(HallLogin, AGuestAndAnAccountLoginEachReachTheHall) {
  // Set up before the login, so that the hall can answer as soon as the client asks for the keys.
  devserver::CloudKeys::install(server.hall());
  openClient();
  ctl().login();
  ASSERT_TRUE(inHall());
  ASSERT_TRUE(pumpUntil([&] { return log.count("AliYunUtil: credentials for\tdownload\tvalid for\t3600\ts") == 1; }))
      << "the cloud keys reach the store";
  // The test does not choose a guest's name, so it is read back from the account data the client
  // stored.
  std::string guest = ctl().gameDataCtl().getLastAccountData()->account;
  expectPlayerOf(guest);
  expectHallOpen();
  EXPECT_EQ(count(MSG_LOGIN_LOBBY_ASK), 1u);
  EXPECT_EQ(count(MSG_KICK_OTHER_TIPS), 0u);
  // The tip comes with a delay: the reconnect test below still counts none after pumpFor(1.5). A
  // check made at once would prove nothing.
  pumpFor(2.5);
  EXPECT_EQ(count(MSG_KICK_OTHER_TIPS), 0u) << "terminal type 0 gives no tip";

  openClient();
  loginAccountOnConnect("dev01", "dev12345");
  ASSERT_TRUE(inHall());
  expectPlayerOf("dev01");
  expectHallOpen();
  EXPECT_EQ(count(MSG_SHOW_MAIL_RED), 1u);
}

// Each hall fault ends like a lost login connection, with nothing left
// running, and the next login succeeds.
TEST_F(HallLogin, EachHallFaultEndsInTheFailurePathAndALaterLoginSucceeds) {
  // plant sets the fault up on the server and lift takes it away again. Rules made with once() are
  // used up by the request they answer, so their lift is empty; the changed hall address lasts
  // until it is reset.
  struct Fault {
    std::string what;
    std::function<void()> plant;
    std::function<void()> lift;
  };
  std::vector<Fault> faults = {
      {"refused hall port", [&] { world->setHallAddress(std::make_pair(std::string("127.0.0.1"), closedPort())); },
       [&] { world->setHallAddress(std::nullopt); }},
      {"silence after the hall login request", [&] { server.hall().on("CS_C2H_LoginReq").once(); }, [] {}},
      {"a close in the middle of the answer",
       [&] {
         // Only the first half of a valid accepting answer is sent before the close, so the client
         // holds the start of a frame whose rest never comes.
         std::string frame = server.frame("CS_H2C_LoginAck", Value::record({{"m_nResult", 0}}));
         server.hall().on("CS_C2H_LoginReq").once().raw(frame.substr(0, frame.size() / 2)).close();
       },
       [] {}},
      {"the login key refused three times",
       [&] {
         // Each rule refuses one request, so three are needed. Two refusals followed by an
         // acceptance still reach the hall, as AnAcceptedLoginStartsTheRefusalCountAgain shows.
         for (int i = 0; i < 3; ++i)
           server.hall().on("CS_C2H_LoginReq").once().reply("CS_H2C_LoginAck", Value::record({{"m_nResult", -1}}));
       },
       [] {}},
  };
  for (const Fault& f : faults) {
    openClient();
    // The fault must be in place before login(), or the hall could give its normal answer first.
    f.plant();
    ctl().login();
    // The limit is raised because a silent hall sends nothing to react to; the client has to give
    // up by its own waiting.
    ASSERT_TRUE(pumpUntil([&] { return scene->fails > 0; }, 2000)) << f.what;
    EXPECT_EQ(scene->fails, 1) << f.what;
    EXPECT_TRUE(ctl().serverConnectFailed()) << f.what;
    EXPECT_FALSE(pinging()) << f.what;
    EXPECT_FALSE(ctl().hallLoginPending()) << f.what;
    EXPECT_FALSE(hallUp()) << f.what;
    EXPECT_EQ(scene->successes, 0) << f.what;
    // Nothing left to fire: no new login, no second report.
    std::size_t logins = server.login().received().size();
    // A timer or retry left over from the failed login would show in this stretch as another login
    // request or a second fail.
    pumpFor(12);
    EXPECT_EQ(server.login().received().size(), logins) << f.what;
    EXPECT_EQ(scene->fails, 1) << f.what;
    f.lift();
    // No openClient() here: the same client that has just failed must be able to log in again.
    ctl().login();
    ASSERT_TRUE(inHall()) << f.what;
    EXPECT_TRUE(pinging()) << f.what;
  }
}

TEST_F(HallLogin, ARefusedKeyLogsInAgainAndTheNextAcceptedLoginWins) {
  openClient();
  server.hall().on("CS_C2H_LoginReq").once().reply("CS_H2C_LoginAck", Value::record({{"m_nResult", -1}}));
  ctl().login();
  ASSERT_TRUE(inHall());
  // One refused request and one accepted make 2; the refusal is retried without the scene hearing
  // of a failure.
  EXPECT_EQ(hallCount("CS_C2H_LoginReq"), 2u);
  EXPECT_EQ(scene->fails, 0);
  EXPECT_EQ(scene->successes, 1);
}

// Refusals count within one road to the hall: an accepted login starts the
// count again, so two refusals before each of two logins give up nothing.
TEST_F(HallLogin, AnAcceptedLoginStartsTheRefusalCountAgain) {
  auto refuseTwice = [&] {
    for (int i = 0; i < 2; ++i)
      server.hall().on("CS_C2H_LoginReq").once().reply("CS_H2C_LoginAck", Value::record({{"m_nResult", -1}}));
  };
  openClient();
  refuseTwice();
  ctl().login();
  ASSERT_TRUE(inHall());
  EXPECT_EQ(hallCount("CS_C2H_LoginReq"), 3u);
  refuseTwice();
  ctl().ThirdChangeAccount();
  // The second login adds two refusals and one acceptance to the first three requests: 3 + 3 = 6.
  // Had the count carried over, its first refusal would have been the third and ended in the
  // failure path. pinging() is needed too, as the sixth request may still be unanswered.
  ASSERT_TRUE(pumpUntil([&] { return hallCount("CS_C2H_LoginReq") == 6u && pinging(); }));
  EXPECT_EQ(scene->fails, 0);
  EXPECT_TRUE(pinging());
}

TEST_F(HallLogin, AReconnectLogsInAgainAndAsksForTheTokenAgain) {
  openClient();
  // Another phone's session was ended by this login.
  server.hall().on("CS_C2H_LoginReq").once().reply("CS_H2C_LoginAck",
                                                    Value::record({{"m_nResult", 0}, {"m_nOtherBeforeTermType", 2}}));
  ctl().login();
  ASSERT_TRUE(pumpUntil([&] { return pinging(); }));
  pumpFor(1.5);
  EXPECT_EQ(count(MSG_KICK_OTHER_TIPS), 0u);
  // The tip is due only some time after the login, so it is absent above and awaited here.
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_KICK_OTHER_TIPS) == 1; }, 30));
  auto tip = std::find_if(heard.begin(), heard.end(), [](const auto& h) { return h.first == MSG_KICK_OTHER_TIPS; });
  EXPECT_EQ(tip->second, Value(2));

  // Totals from the first login, taken before the reconnect so that only requests made after it
  // satisfy the checks below.
  std::size_t tokens = hallCount("CS_C2H_TransMsg_Req");
  std::size_t keyAsks = hallCount("CS_C2H_GetAliAccessKey_Req");
  ASSERT_GT(keyAsks, 0u);
  ctx->network->connections().reconnect();
  // Index 1 is the second login request; index 0 belongs to the first login.
  ASSERT_TRUE(server.hall().waitFor("CS_C2H_LoginReq", 3000, 1));
  ASSERT_TRUE(pumpUntil([&] { return hallCount("CS_C2H_TransMsg_Req") > tokens && !ctl().isReconnect(); }));
  auto again = server.hall().waitFor("CS_C2H_LoginReq", 100, 1);
  EXPECT_EQ(again->msgs["m_nReconnect"], Value(1));
  bool success = false;
  // The broadcast may be heard with other values too, so every one is looked at for "success".
  for (const auto& [n, v] : heard) success |= n == MSG_RECONNECT_LOBBY_SERVER && v == Value("success");
  EXPECT_TRUE(success);
  EXPECT_TRUE(pinging());
  EXPECT_GT(hallCount("CS_C2H_GetAliAccessKey_Req"), keyAsks);
}

// A controller made after a login (a logout's new login scene) asks for
// today's rank lists with the player's account id.
TEST_F(HallLogin, ALaterControllerAsksForTheRankListsWithThePlayersId) {
  // Stands in for the rank controller and records each request's arguments instead of sending
  // anything.
  struct Ranks final : RankController {
    std::vector<std::pair<Value, std::int64_t>> asked;
    void reqTdRankList(const Value& rankType, std::int64_t accountId) override { asked.emplace_back(rankType, accountId); }
  };
  openClient();
  ctl().login();
  ASSERT_TRUE(inHall());
  const std::int64_t id = ctx->player.getAccountID();
  // A zero id would let the comparison below pass for a player who was never filled.
  ASSERT_GT(id, 0);
  auto ranks = std::make_shared<Ranks>();
  // It must be in place before the new LoginController is made: the requests are checked straight
  // after construction, with no pumping between.
  ctx->globals.GlobalRankController = ranks;
  ctl().onDestory();
  ctx->loginController = std::make_shared<LoginController>(*ctx, scene);
  EXPECT_EQ(ranks->asked, (std::vector<std::pair<Value, std::int64_t>>{{Value::list({0, 1, 1}), id},
                                                                        {Value::list({0, 2, 1}), id}}));
}

TEST_F(HallLogin, OnlyTheFirstFunctionSwitchMovesTheScene) {
  openClient();
  ctl().login();
  ASSERT_TRUE(inHall());
  server.hall().push("CS_H2C_FuncSwitchNty", Value::record({{"m_OpenNodeIDList", Value::list({42})}}));
  // The login brought the first switch list, so the pushed one is the second.
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_FUNCSWITCH_UPDATE) == 2; }));
  EXPECT_EQ(scene->successes, 1);
  // A new list replaces the old one; nothing of the login's list is merged in.
  EXPECT_EQ(*ctx->funcOpenList, std::set<int>{42});
}

TEST_F(HallLogin, TheHallsNoticesBecomeBroadcasts) {
  openClient();
  ctl().login();
  ASSERT_TRUE(inHall());
  server.hall().push("CS_S2C_MaintanenceInfo_Nty", Value::record({{"m_nStart", 100}, {"m_nFinish", 200}}));
  server.hall().push("CS_H2C_KickNotice_Nty", Value::record({{"m_type", 1}, {"m_gameId", 0}}));
  server.login().push("CS_H2C_KickNotice_Nty", Value::record({{"m_type", 2}, {"m_gameId", 7}}));
  // Two kick notices are expected because one comes over the hall connection and one over the
  // login connection.
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_KICKPLAY_MAINTANENCE) == 2 && count(MSG_MAINTANENCE_INFO) == 1; }));
  EXPECT_TRUE(pinging());
  server.hall().push("CS_H2C_KickNty", Value::record({{"m_nOtherTerminalType", 1}, {"m_nReason", 0}}));
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_KICK_NOTIVICE) == 1; }));
  EXPECT_FALSE(pinging()) << "the beat stops before the kick is told";
}

TEST_F(HallLogin, PlayerPushesReachTheRecord) {
  openClient();
  ctl().login();
  ASSERT_TRUE(inHall());
  std::size_t updates = count(MSG_PLAYER_UPDATE_SUCCESS);
  server.hall().push("CS_H2C_SyncBaseAttr_Nty",
                     Value::record({{"m_syncAttrList", Value::list({Value::record({{"m_syncKeyID", 10},
                                                                                   {"m_numberVal", 99900},
                                                                                   {"m_strVal", ""}})})}}));
  server.hall().push("CS_S2C_TokenInfo_Nty", Value::record({{"m_nDayToken", 1}, {"m_nCalcToken", 9}}));
  server.hall().push("CS_S2C_PromoteNum_Nty", Value::record({{"m_nPromoteNum", 5}}));
  server.hall().push("CS_H2C_ThirdAccAvatarURLChange_Nty", Value::record({{"m_strAvatarURL", "http://127.0.0.1/a.png"}}));
  // The avatar push was sent last on the same connection, so once it has arrived the three before
  // it have been handled.
  ASSERT_TRUE(pumpUntil([&] { return ctx->wxUserInfor && ctx->wxUserInfor->headImgUrl; }));
  // The pushed amount is in hundredths: 99900 becomes 999.00.
  EXPECT_DOUBLE_EQ(ctx->player.getGoldCoin(), 999.0);
  EXPECT_EQ(ctx->player.getTokenInfo()["m_nCalcToken"], Value(9));
  EXPECT_EQ(ctx->player.getPromoteNum(), 5);
  // Of the four pushes, only one adds a player update broadcast.
  EXPECT_EQ(count(MSG_PLAYER_UPDATE_SUCCESS), updates + 1);
}

}  // namespace
}  // namespace hall
