// The scene-entry service's game connection against the local scene and
// game servers, on a scheduler moved by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/hall/base/network/ConnectionId.h"
#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "engine/base/Log.h"
#include "tools/devserver/testsupport/RoomGameClient.h"

namespace {

using engine::Value;
using ::testing::ElementsAre;

constexpr std::int64_t kRoom = 151001;

const hall::Protocol& catalogue() {
  static hall::testing::CatalogueProtocol p;
  return p.protocol();
}

std::string le32(std::uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}
std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

class RoomGameLoopback : public ::testing::Test {
 protected:
  // Declared before the client, so the capture also takes in what is logged while the client is
  // built and torn down.
  engine::log::Capture log;
  hall::testing::RoomGameClient c{catalogue()};

  // Seconds from the connection to each ping the game server received.
  std::vector<double> pingTimesOver(double seconds) {
    std::vector<double> at;
    // Adding 0.5 rounds to the nearest whole tick; a plain cast could lose one when the division
    // comes out just below.
    const int ticks = static_cast<int>(seconds / c.net.env.timings.tick + 0.5);
    for (int i = 0; i < ticks; ++i) {
      // The server has to be idle before its pings are counted, or one sent in this tick might be
      // dated to a later one. The list holds one entry for each ping counted so far.
      c.net.tick();
      (void)c.server.waitIdle();
      while (c.gameReceived("CS_C2G_PingReq") > at.size()) at.push_back(c.net.scheduler.now() - c.connectedAt);
    }
    return at;
  }
  static void expectNear(const std::vector<double>& got, const std::vector<double>& want) {
    // A different count ends this helper before the loop can index past the shorter list, but it
    // does not end the calling test.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.15) << i;
  }
};

TEST_F(RoomGameLoopback, UnansweredPingsCloseTheConnectionAfterTheFourth) {
  c.rtc->setNetMsgCallbackByProtocolList({"CS_H2C_MailBrief_Nty"}, nullptr);
  c.world.setPing(devserver::SceneWorld::Ping::Ignore);
  ASSERT_TRUE(c.enterRoom(kRoom));
  EXPECT_TRUE(c.rtc->isPinging());
  // The fourth ping and the time-out fall at the same 80 s; the 20 s after that show that no
  // further ping goes out.
  expectNear(pingTimesOver(100), {20, 40, 60, 80});
  EXPECT_THAT(c.timeOuts, ElementsAre("151001 4"));
  EXPECT_NEAR(c.timeOutAt - c.connectedAt, 80, 0.15);
  // The hall closed it: the close is not the server's doing.
  EXPECT_THAT(c.events, ElementsAre("SOCKET_TCP_CONNECTED true", "SOCKET_TCP_CLOSE false"));
  EXPECT_FALSE(c.rtc->isPinging());
  EXPECT_EQ(c.lobby.manager.isConnectGameSvr(kRoom), std::nullopt);
}

TEST_F(RoomGameLoopback, AShorterPingTimeClosesAfterTheSecondPing) {
  c.rtc->setNetMsgCallbackByProtocolList({"CS_H2C_MailBrief_Nty"}, nullptr);
  c.world.setPing(devserver::SceneWorld::Ping::Ignore);
  // A ping every 5 s and, with 1 as the second argument, the close at the second unanswered one.
  // The 30 s run would hold more pings if the connection had stayed up.
  c.rtc->setGamePingTime(5, 1);
  ASSERT_TRUE(c.enterRoom(kRoom));
  expectNear(pingTimesOver(30), {5, 10});
  EXPECT_THAT(c.timeOuts, ElementsAre("151001 2"));
  EXPECT_NEAR(c.timeOutAt - c.connectedAt, 10, 0.15);
}

TEST_F(RoomGameLoopback, AnsweredPingsKeepTheConnection) {
  // The ping answers are heard once the game's messages are registered.
  c.rtc->setNetMsgCallbackByProtocolList({"CS_H2C_MailBrief_Nty"}, nullptr);
  c.rtc->setGamePingTime(5, 1);
  ASSERT_TRUE(c.enterRoom(kRoom));
  // 62 / 5 gives 12 whole intervals, the last ending at 60 s with 2 s to spare. That is far beyond
  // the 10 s at which unanswered pings close the connection.
  EXPECT_EQ(pingTimesOver(62).size(), 12u);
  EXPECT_TRUE(c.timeOuts.empty());
  EXPECT_EQ(c.lobby.manager.isConnectGameSvr(kRoom), true);
  EXPECT_TRUE(c.rtc->isPinging());
}

TEST_F(RoomGameLoopback, APingCutOffByTheServerStopsThePing) {
  c.world.setPing(devserver::SceneWorld::Ping::Cut);
  ASSERT_TRUE(c.enterRoom(kRoom));
  // The first ping goes out at 20 s, so 21 s is just enough for the cut to follow it.
  c.run(21);
  // A close from the server's side carries true and is followed by SOCKET_TCP_CLOSED; the hall's
  // own close after a time-out gives a single SOCKET_TCP_CLOSE with false.
  EXPECT_THAT(c.events, ElementsAre("SOCKET_TCP_CONNECTED true", "SOCKET_TCP_CLOSE true", "SOCKET_TCP_CLOSED true"));
  EXPECT_FALSE(c.rtc->isPinging());
  EXPECT_TRUE(c.timeOuts.empty());
}

TEST_F(RoomGameLoopback, TheEnterRequestCarriesTheIssuedKeyUnderTagFour) {
  std::vector<Value> acks;
  c.rtc->setEnterGameAckHandler([&](const Value& r) { acks.push_back(r); });
  c.rtc->setNetMsgCallbackByProtocolList({"CS_H2C_MailBrief_Nty"}, nullptr);
  ASSERT_TRUE(c.enterRoom(kRoom));
  auto req = c.server.game().waitFor("CS_C2G_EnterGame_Req");
  ASSERT_TRUE(req);
  const std::string key = c.world.keyFor(kRoom).value_or("");
  ASSERT_FALSE(key.empty());
  // The frame ends with the account id under tag 2 and the key under tag 4.
  const std::string tail = le32(6) + le16(2) + le32(hall::testing::RoomGameClient::kAccountId) +
                           le32(2 + 4 + static_cast<std::uint32_t>(key.size())) + le16(4) +
                           le32(static_cast<std::uint32_t>(key.size())) + key;
  // Each field is a four-byte length, a two-byte tag and the value, and the length counts the tag:
  // 2 + 4 = 6 for the account id. The key has its own length in front, so a key of 16 characters
  // gives 2 + 4 + 16 = 22. The size check keeps the subtraction in substr from wrapping below
  // zero.
  ASSERT_GE(req->bytes.size(), tail.size());
  EXPECT_EQ(req->bytes.substr(req->bytes.size() - tail.size()), tail);
  ASSERT_TRUE(c.net.pumpUntil([&] { return !acks.empty(); }));
  EXPECT_EQ(acks[0].getInt("m_gameAtomTypeId"), kRoom);
  EXPECT_EQ(acks[0].getInt("m_result"), 0);
  EXPECT_FALSE(log.contains(key));
}

TEST_F(RoomGameLoopback, AWrongKeyIsRefusedAndTheAnswerStillReachesTheGame) {
  std::vector<Value> acks;
  c.world.setAnnounceWrongKey(true);
  c.rtc->setEnterGameAckHandler([&](const Value& r) { acks.push_back(r); });
  c.rtc->setNetMsgCallbackByProtocolList({"CS_H2C_MailBrief_Nty"}, nullptr);
  ASSERT_TRUE(c.enterRoom(kRoom));
  ASSERT_TRUE(c.net.pumpUntil([&] { return !acks.empty(); }));
  EXPECT_EQ(acks[0].getInt("m_result"), -1);
  EXPECT_EQ(c.world.refused(), 1);
}

TEST_F(RoomGameLoopback, AnEmptyListKeepsTheOldOneAndANewListWaitsForTheNextConnection) {
  std::vector<std::string> heard;
  c.rtc->setNetMsgCallbackByProtocolList(
      {"CS_H2C_MailBrief_Nty"}, [&](const std::string& n, const Value&) { heard.push_back("first " + n); }, true);
  // The refusal covers the list and the scene flag alike: both stay as the first call set them.
  c.rtc->setNetMsgCallbackByProtocolList({}, [&](const std::string& n, const Value&) { heard.push_back("x " + n); });
  EXPECT_TRUE(log.contains("an empty protocol list is refused"));
  // The three names after the first are added by the service itself, for the ping, the entry and
  // the leaving.
  EXPECT_THAT(c.rtc->gameMsgList(), ElementsAre("CS_H2C_MailBrief_Nty", "CS_G2C_PingAck", "CS_G2C_EnterGame_Ack",
                                                "CS_G2C_UserLeft_Ack"));
  EXPECT_TRUE(c.rtc->isGameProtocolLifeCycleWithScene());
  ASSERT_TRUE(c.enterRoom(kRoom));

  // Set while the connection is up: the old names stay registered.
  c.rtc->setNetMsgCallbackByProtocolList(
      {"CS_H2C_AccountDataNty"}, [&](const std::string& n, const Value&) { heard.push_back("second " + n); });
  c.server.game().push("CS_H2C_MailBrief_Nty", Value::record({{"m_unDoneNum", 1}}));
  c.server.game().push("CS_H2C_AccountDataNty");
  c.run(0.5);
  // Names are fixed when the connection is made, but the handler is the one set last: the old name
  // reaches the new handler, and the new name reaches none.
  EXPECT_THAT(heard, ElementsAre("second CS_H2C_MailBrief_Nty"));

  // The next connection registers the new list and only it.
  heard.clear();
  // Counting from here keeps the first connection's event from passing for the new one.
  const std::size_t before = c.events.size();
  c.rtc->reconnectGameServer(kRoom);
  ASSERT_TRUE(c.net.pumpUntil([&] { return c.connectedSince(before); }));
  c.server.game().push("CS_H2C_MailBrief_Nty", Value::record({{"m_unDoneNum", 1}}));
  c.server.game().push("CS_H2C_AccountDataNty");
  c.run(0.5);
  EXPECT_THAT(heard, ElementsAre("second CS_H2C_AccountDataNty"));
}

TEST_F(RoomGameLoopback, EventsOfOtherConnectionsAreIgnored) {
  ASSERT_TRUE(c.enterRoom(kRoom));
  const std::size_t before = c.events.size();
  // A game id other than kRoom and then a named connection; taken for the room's own, such a close
  // would stop the ping.
  c.bus.sendMsg(hall::MSG_SOCKET_CONNECTION_EVENT, Value(std::int64_t{4242}), std::string("SOCKET_TCP_CLOSE"));
  c.bus.sendMsg(hall::MSG_SOCKET_CONNECTION_EVENT, Value("LOBBY_SERVER"), std::string("SOCKET_TCP_CLOSE"));
  EXPECT_EQ(c.events.size(), before);
  EXPECT_TRUE(c.rtc->isPinging());
}

TEST_F(RoomGameLoopback, AutoClearWithoutTheSceneFlagChangesNothing) {
  int acks = 0;
  c.rtc->setEnterGameAckHandler([&](const Value&) { ++acks; });
  c.rtc->setNetMsgCallbackByProtocolList({"CS_H2C_MailBrief_Nty"}, [](const std::string&, const Value&) {});
  ASSERT_TRUE(c.enterRoom(kRoom));
  ASSERT_TRUE(c.net.pumpUntil([&] { return acks == 1; }));
  c.rtc->atuoClearGameNetData();
  EXPECT_EQ(c.lobby.manager.isConnectGameSvr(kRoom), true);
  EXPECT_TRUE(c.rtc->isPinging());
  EXPECT_TRUE(c.rtc->hasGameMsgHandler());
  EXPECT_EQ(c.rtc->gameMsgList().size(), 4u);

  // With the flag the connection, the ping and the handlers go.
  c.rtc->setNetMsgCallbackByProtocolList({"CS_H2C_MailBrief_Nty"}, [](const std::string&, const Value&) {}, true);
  c.rtc->atuoClearGameNetData();
  EXPECT_EQ(c.lobby.manager.isConnectGameSvr(kRoom), std::nullopt);
  EXPECT_FALSE(c.rtc->isPinging());
  EXPECT_FALSE(c.rtc->hasGameMsgHandler());
  EXPECT_TRUE(c.rtc->gameMsgList().empty());
  // The callback table is checked as well as the list; a missing entry and an empty one both mean
  // that nothing listens.
  auto pingAcks = c.lobby.tc.getMsgCallbacks().snapshot(hall::ConnectionId::game(kRoom), "CS_G2C_PingAck");
  EXPECT_TRUE(!pingAcks || pingAcks->empty());
}

TEST_F(RoomGameLoopback, LeavingTheGameIsAcknowledged) {
  std::vector<Value> left;
  c.rtc->setUserLeftGameAckHandler([&](const Value& r) { left.push_back(r); });
  c.rtc->setNetMsgCallbackByProtocolList({"CS_H2C_MailBrief_Nty"}, nullptr);
  ASSERT_TRUE(c.enterRoom(kRoom));
  c.rtc->reqUserLeftGameServer();
  ASSERT_TRUE(c.net.pumpUntil([&] { return !left.empty(); }));
  EXPECT_EQ(left[0].getInt("m_gameAtomTypeId"), kRoom);
  // The default of -9 makes a missing m_ret fail instead of passing for 0.
  EXPECT_EQ(left[0].getInt("m_ret", -9), 0);
}

TEST_F(RoomGameLoopback, ReconnectOfAnotherGameIsRefused) {
  ASSERT_TRUE(c.enterRoom(kRoom));
  // Only the entered room can be reconnected: 7 is not kRoom, so the call logs a warning and
  // leaves the connection up.
  c.rtc->reconnectGameServer(7);
  EXPECT_TRUE(log.contains("[WARNING]: Attempt to reconnect game server by game protocal id: "));
  EXPECT_EQ(c.lobby.manager.isConnectGameSvr(kRoom), true);
}

}  // namespace
