// The scene world's answers inside the hall's relay, and the last-game push
// after a hall login.
#include "tools/devserver/SceneWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/devserver/LoginWorld.h"
#include "tools/devserver/testsupport/ServerClient.h"

namespace devserver {
namespace {

using engine::Value;

constexpr std::int64_t kRoom = 151001;

// Runs the login world and the scene world on one server, joined by the callback that runs after a
// hall login. The tests talk to them through the real connection manager and read what arrives
// from messages.
class SceneWorldTest : public testing::ServerClient {
 protected:
  SceneWorldTest() {
    login = std::make_unique<LoginWorld>(server, LoginWorld::Options{});
    world = std::make_unique<SceneWorld>(server);
    // The callback looks up world when it runs, not when it is set, and passes on whatever
    // lastGameFor returns for the account that just logged in.
    login->setAfterHallLogin([this](std::int64_t id) { return world->lastGameFor(id); });
  }
  // connect2Server merely starts the connection, so the helper pumps until the manager reports it
  // as open; a request sent earlier would have no open connection to go through.
  void connect(const char* id, std::uint16_t port) {
    ASSERT_TRUE(manager.connect2Server(id, "127.0.0.1", port));
    ASSERT_TRUE(net.pumpUntil([&] { return manager.isConnectSvr(id) == true; }));
  }
  // The inner messages of the relay replies that arrive for one request, as
  // "name" with fields; waits until `count` of them came.
  std::vector<hall::DecodedMessage> relayed(std::string_view name, const Value::List& values, std::size_t count) {
    // Replies to an earlier request have to go first, or they would count towards this one.
    messages.clear();
    manager.send2SceneServer(kRoom, name, values);
    std::vector<hall::DecodedMessage> inner;
    EXPECT_TRUE(net.pumpUntil([&] {
      // The list is rebuilt from all messages on every poll. Without the clear, a reply that was
      // already there would be added again each round and the count would be reached too soon.
      inner.clear();
      for (auto& [n, v] : messages)
        if (n == "CS_H2C_HandleMsg_Ack")
          for (auto& m : server.parseRelay(v.getString("m_message"))) inner.push_back(m);
      return inner.size() >= count;
    })) << name;
    return inner;
  }

  std::unique_ptr<LoginWorld> login;
  std::unique_ptr<SceneWorld> world;
};

TEST_F(SceneWorldTest, AnEnterIsAcknowledgedThenTheGameStartsWithAFreshKey) {
  connect("LOBBY_SERVER", server.hall().port());
  std::vector<std::string> keys;
  // Two enters of the same room show that the key is drawn anew each time and that keyFor follows
  // the latest one.
  for (int i = 0; i < 2; ++i) {
    auto inner = relayed("CS_C2M_Enter_Req", {kRoom, ""}, 2);
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0].id, "CS_M2C_Enter_Ack");
    // The fallback of -99 makes an absent m_ret fail the check, where a fallback of 0 would look
    // like success.
    EXPECT_EQ(inner[0].msgs.getInt("m_ret", -99), 0);
    EXPECT_EQ(inner[1].id, "CS_M2C_GameStart_Nty");
    EXPECT_EQ(inner[1].msgs.getInt("m_gameAtomTypeId"), kRoom);
    EXPECT_EQ(inner[1].msgs.getString("m_domainName"), "127.0.0.1");
    // No address was scripted, so the start message has to name the local game endpoint and the
    // port it really listens on.
    EXPECT_EQ(inner[1].msgs.getInt("m_port"), server.game().port());
    keys.push_back(inner[1].msgs.getString("m_key"));
    EXPECT_EQ(world->keyFor(kRoom), keys.back());
  }
  // The key is two 64-bit numbers of 16 hex digits each, hence 32 characters.
  EXPECT_EQ(keys[0].size(), 32u);
  EXPECT_NE(keys[0], keys[1]);
}

// Uses two different codes on one connection, so the result is seen to be passed through as it is
// and not mapped to a fixed refusal.
TEST_F(SceneWorldTest, AScriptedEnterResultIsAnsweredAlone) {
  connect("LOBBY_SERVER", server.hall().port());
  for (std::int64_t code : {-747, -3}) {
    world->setEnterResult(kRoom, code);
    auto inner = relayed("CS_C2M_Enter_Req", {kRoom, ""}, 1);
    net.tick(3);
    ASSERT_EQ(inner.size(), 1u) << code;
    EXPECT_EQ(inner[0].msgs.getInt("m_ret"), code);
  }
  // Both enters were refused before a key was drawn, so the room has none.
  EXPECT_EQ(world->keyFor(kRoom), std::nullopt);
}

TEST_F(SceneWorldTest, SignUpAndCancelAreAcknowledgedWithTheirResults) {
  connect("LOBBY_SERVER", server.hall().port());
  // Cancel gets 9 while sign-up keeps its default 0, so an answer that took the wrong one of the
  // two results would be noticed.
  world->setCancelResult(9);
  auto signUp = relayed("CS_C2M_SignUp_Req", {kRoom, 1, ""}, 1);
  ASSERT_EQ(signUp.size(), 1u);
  EXPECT_EQ(signUp[0].id, "CS_M2C_SignUp_Ack");
  EXPECT_EQ(signUp[0].msgs.getInt("m_ret", -99), 0);
  auto cancel = relayed("CS_C2M_CancelSignUp_Req", {kRoom, ""}, 1);
  ASSERT_EQ(cancel.size(), 1u);
  EXPECT_EQ(cancel[0].id, "CS_M2C_CancelSignUp_Ack");
  EXPECT_EQ(cancel[0].msgs.getInt("m_ret"), 9);
}

TEST_F(SceneWorldTest, ASceneTipReachesEveryHallClient) {
  connect("LOBBY_SERVER", server.hall().port());
  ASSERT_TRUE(server.hall().waitForConnected(1));  // a push reaches the clients the server has taken
  messages.clear();
  // Nothing was requested here: the tip has to come as a push, and its non-ASCII parameter text
  // has to survive the encoding of the inner message and of the relay around it.
  world->showMessage(kRoom, 7, 1, R"({"show0": "日赛"})");
  ASSERT_TRUE(net.pumpUntil([&] { return !messages.empty(); }));
  ASSERT_EQ(messages[0].first, "CS_H2C_HandleMsg_Ack");
  EXPECT_EQ(messages[0].second.getInt("m_gameAtomTypeId"), kRoom);
  auto inner = server.parseRelay(messages[0].second.getString("m_message"));
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0].id, "CS_M2C_ShowMessage_Nty");
  EXPECT_EQ(inner[0].msgs.getInt("m_msgTipId"), 7);
  EXPECT_EQ(inner[0].msgs.getString("m_params"), R"({"show0": "日赛"})");
}

TEST_F(SceneWorldTest, ASeatedPlayersHallLoginIsFollowedByTheLastGame) {
  // Logging in takes two steps. The login server returns an account id and a login key, and the
  // hall login on the second connection must present both.
  connect("LOGIN_SERVER", server.login().port());
  // The struct is given by position, so the order of these values has to match the rows of its
  // descriptor.
  Value device = Value::list({2, "dev-device", "", 0, "linux", 0, 0, "", "desktop", "1020001001", "1", 0, 0, 0});
  messages.clear();
  ASSERT_EQ(manager.send2Server("LOGIN_SERVER", "CS_C2L_ThirdPartyAccLogin_Req",
                                {"openid-1", 1, 1, "tok", device, "{}"}),
            hall::SendResult::Ok);
  ASSERT_TRUE(net.pumpUntil([&] { return !messages.empty(); }));
  const std::int64_t id = messages[0].second.getInt("m_nAccountID");
  const std::int64_t key = messages[0].second.getInt("m_nLoginKey");
  connect("LOBBY_SERVER", server.hall().port());

  // Waits for the four messages every login brings, then ticks three more times so that a fifth
  // can arrive and be counted. The last-game message is listed with its content, the others by
  // name.
  auto hallLogin = [&] {
    messages.clear();
    EXPECT_EQ(manager.send2Server("LOBBY_SERVER", "CS_C2H_LoginReq", {id, key, device, 0}), hall::SendResult::Ok);
    EXPECT_TRUE(net.pumpUntil([&] { return messages.size() >= 4; }));
    net.tick(3);
    std::vector<std::string> names;
    for (auto& [n, v] : messages) names.push_back(n == "CS_H2C_LastGame_Nty" ? n + " " + v.dump() : n);
    return names;
  };
  EXPECT_EQ(hallLogin().size(), 4u);  // the ack, the account, the switches, the mail
  // The account is marked between the two logins, so the extra message in the second can come from
  // nothing else.
  world->seat(id, kRoom);
  std::vector<std::string> seated = hallLogin();
  ASSERT_EQ(seated.size(), 5u);
  // The scene world sets just the room; the empty list beside it is the server's filling for a
  // field that was left out.
  EXPECT_EQ(seated.back(), R"(CS_H2C_LastGame_Nty {"m_vectCustomParam":[],"m_gameAtomTypeId":151001})");
}

}  // namespace
}  // namespace devserver
