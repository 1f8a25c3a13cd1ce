// The connection manager against the local servers on 127.0.0.1.
#include "app/hall/base/network/ConnectManager.h"

#include <gtest/gtest.h>

#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/network/testsupport/SocketTestEnv.h"
#include "engine/base/Log.h"
#include "engine/testsupport/LocalTcpListener.h"
#include "tools/devserver/DevServer.h"

namespace hall {
namespace {

using Events = std::vector<std::string>;

// Gives two capital digits per byte with one blank between bytes and none at either end. Walking
// the text as unsigned char matters from 0x80 up: 0xD8 gives digits[13] and digits[8], where a
// signed char could give a negative index.
std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Joins a real manager to local servers and records what it reports; entry i of messages belongs
// to entry i of records. Members are built in the order of declaration, and the manager takes
// net.env, the protocol and the bus, which is why these stand above it.
class ConnectManagerTest : public ::testing::Test {
 protected:
  ConnectManagerTest() {
    bus.addMsgCallBack(owner, MSG_SOCKET_CONNECTION_EVENT, [this](std::string_view, const MsgArgs& a) {
      // Game connections are reported under a number and the named servers under a string; both
      // end up as text, as in "7 SOCKET_TCP_CLOSED" and "LOBBY_SERVER SOCKET_TCP_CLOSED".
      std::string id = a.at(0).isInt() ? std::to_string(a.at(0).asInt()) : a.at(0).asString();
      socketEvents.push_back(id + " " + a.at(1).asString());
    });
    bus.addMsgCallBack(owner, MSG_RECONNECT_LOBBY_SERVER,
                       [this](std::string_view, const MsgArgs& a) { reconnects.push_back(a.at(0).asString()); });
    bus.addMsgCallBack(owner, MSG_SEND2GAME_FAIL, [this](std::string_view, const MsgArgs& a) { gameFails.push_back(a); });
    EXPECT_TRUE(server.start()) << server.error();
    net.settle = server.settler();
  }
  bool saw(const std::string& event) const {
    return std::find(socketEvents.begin(), socketEvents.end(), event) != socketEvents.end();
  }
  // connect2Server only begins the attempt, so the helper pumps until the connection is up.
  // isConnectSvr gives true when up, false when known but down, and nullopt when there is no such
  // connection; comparing with true makes both of the others count as not yet.
  void connectHall() {
    ASSERT_TRUE(manager.connect2Server("LOBBY_SERVER", "127.0.0.1", server.hall().port()));
    ASSERT_TRUE(net.pumpUntil([&] { return manager.isConnectSvr("LOBBY_SERVER") == true; }));
  }

  engine::log::Capture log;
  testing::CatalogueProtocol catalogue;
  testing::SocketTestEnv net;
  MsgEvent bus;
  std::vector<std::string> messages;
  std::vector<engine::Value> records;
  ConnectManager manager{net.env, catalogue.protocol(), bus,
                         [this](const ConnectionId& id, const std::string& name, const engine::Value& msgs) {
                           messages.push_back(id.text() + " " + name);
                           records.push_back(msgs);
                         }};
  devserver::DevServer server{catalogue.protocol()};
  Events socketEvents, reconnects;
  std::vector<MsgArgs> gameFails;
  MsgOwner owner;
};

TEST_F(ConnectManagerTest, SceneRelayCarriesTheInnerMessageAsARelayBody) {
  connectHall();
  manager.send2SceneServer(101, "CS_C2M_Enter_Req", {101, ""});
  auto relay = server.hall().waitFor("CS_C2H_HandleMsg_Req");
  ASSERT_TRUE(relay);
  // The length field, 4A 00 00 00, is little-endian 74 and does not count its own four bytes,
  // which gives the 78 checked below.
  EXPECT_EQ(hex(relay->bytes),
            "4A 00 00 00 D8 32 00 00 04 00 00 00 21 4E 00 00 06 00 00 00 01 00 65 00 00 00 "
            "06 00 00 00 02 00 00 00 00 00 26 00 00 00 03 00 20 00 00 00 "
            "CD 7D 00 00 04 00 00 00 21 4E 00 00 06 00 00 00 01 00 65 00 00 00 06 00 00 00 02 00 00 00 00 00");
  EXPECT_EQ(relay->bytes.size(), 78u);
  auto inner = server.hall().waitForScene("CS_C2M_Enter_Req");
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->msgs["m_gameAtomTypeId"].asInt(), 101);
}

TEST_F(ConnectManagerTest, SceneAnswerComesBackInsideTheRelayReply) {
  server.hall().onScene("CS_C2M_Enter_Req").replyScene("CS_M2C_Enter_Ack", engine::Value::record({{"m_ret", -747}}));
  connectHall();
  // The 2 is the service type. The dev server copies it and the 101 from the request into its
  // answer, and records[0] shows both again.
  manager.send2SceneServer(101, "CS_C2M_Enter_Req", {101, ""}, 2);
  ASSERT_TRUE(net.pumpUntil([&] { return !messages.empty(); }));
  ASSERT_EQ(messages[0], "LOBBY_SERVER CS_H2C_HandleMsg_Ack");
  EXPECT_EQ(records[0]["m_gameAtomTypeId"].asInt(), 101);
  EXPECT_EQ(records[0]["m_serviceType"].asInt(), 2);
  // The callback gets the relay answer with the scene message still packed in m_message; unpacking
  // it is a separate step for the receiver.
  auto inner = manager.parseByteStringPackets(ConnectionId("LOBBY_SERVER"), records[0]["m_message"].asString());
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0].id, "CS_M2C_Enter_Ack");
  EXPECT_EQ(inner[0].msgs["m_ret"].asInt(), -747);
}

TEST_F(ConnectManagerTest, SceneRelayWithoutAHallConnectionSendsNothing) {
  manager.send2SceneServer(101, "CS_C2M_Enter_Req", {101, ""});
  EXPECT_TRUE(log.contains("大厅断开了，场景服协议转发失败"));
  EXPECT_TRUE(reconnects.empty());
}

TEST_F(ConnectManagerTest, BrokenSendStartsOneHallReconnectWithStart) {
  connectHall();
  // disConnectSvr leaves the connection known but down. That is what makes the send answer
  // NotConnected and start a reconnect, where an unknown connection answers nullopt.
  manager.disConnectSvr("LOBBY_SERVER");
  EXPECT_EQ(manager.send2Server("LOBBY_SERVER", "CS_C2H_PingReq"), SendResult::NotConnected);
  EXPECT_EQ(reconnects, (Events{"start"}));
  EXPECT_TRUE(manager.isReconnecting());
  // Asked again while it runs, it starts nothing more.
  manager.reconnect();
  EXPECT_EQ(reconnects, (Events{"start"}));
  EXPECT_TRUE(log.contains("已经在重连了"));
  ASSERT_TRUE(net.pumpUntil([&] { return manager.isConnectSvr("LOBBY_SERVER") == true; }));
  // The client can be connected before the server thread has accepted, because the kernel
  // completes the handshake; wait first, then check that exactly two connections were made.
  EXPECT_TRUE(server.hall().waitForAccepted(2));
  EXPECT_EQ(server.hall().accepted(), 2);
  // The hall being up again does not end the reconnect by itself; "success" is broadcast when
  // finishReconnect(true) is called.
  manager.finishReconnect(true);
  EXPECT_EQ(reconnects, (Events{"start", "success"}));
  EXPECT_FALSE(manager.isReconnecting());
}

TEST_F(ConnectManagerTest, BrokenLoginSendReconnectsTheHall) {
  connectHall();
  ASSERT_TRUE(manager.connect2Server("LOGIN_SERVER", "127.0.0.1", server.login().port()));
  ASSERT_TRUE(net.pumpUntil([&] { return manager.isConnectSvr("LOGIN_SERVER") == true; }));
  manager.disConnectSvr("LOGIN_SERVER");
  // Cleared so that front() below is the first event the failed send causes. It names the hall,
  // which was still up: the reconnect takes it down although only the login connection was lost.
  socketEvents.clear();
  EXPECT_EQ(manager.send2Server("LOGIN_SERVER", "CS_C2L_LoginReq", {}), SendResult::NotConnected);
  EXPECT_EQ(reconnects, (Events{"start"}));
  EXPECT_EQ(socketEvents.front(), "LOBBY_SERVER SOCKET_TCP_CLOSED");
}

TEST_F(ConnectManagerTest, NoReconnectDuringAnAccountSwitch) {
  connectHall();
  manager.disConnectSvr("LOBBY_SERVER");
  // The switch suppresses only the reconnect; the send still reports NotConnected.
  manager.setChangingAccount(true);
  EXPECT_EQ(manager.send2Server("LOBBY_SERVER", "CS_C2H_PingReq"), SendResult::NotConnected);
  EXPECT_TRUE(reconnects.empty());
  EXPECT_FALSE(manager.isReconnecting());
}

TEST_F(ConnectManagerTest, SendWithoutAConnectionIsNothing) {
  EXPECT_EQ(manager.send2Server("LOBBY_SERVER", "CS_C2H_PingReq"), std::nullopt);
  EXPECT_TRUE(reconnects.empty());
}

TEST_F(ConnectManagerTest, HallReconnectDropsTheGameConnectionsFirst) {
  connectHall();
  ASSERT_TRUE(manager.connect2GameServer(7, "127.0.0.1", server.game().port()));
  ASSERT_TRUE(net.pumpUntil([&] { return manager.isConnectGameSvr(7) == true; }));
  socketEvents.clear();
  manager.reconnect();
  // Checked without pumping in between: reconnect() has already taken the game connection down
  // when it returns.
  EXPECT_EQ(manager.isConnectGameSvr(7), false);
  ASSERT_GE(socketEvents.size(), 2u);
  EXPECT_EQ(socketEvents[0], "LOBBY_SERVER SOCKET_TCP_CLOSED");
  EXPECT_EQ(socketEvents[1], "7 SOCKET_TCP_CLOSED");
  ASSERT_TRUE(net.pumpUntil([&] { return saw("LOBBY_SERVER SOCKET_TCP_CONNECTED"); }));
  // The game connection stays down: only the hall comes back.
  net.tick(5);
  EXPECT_EQ(manager.isConnectGameSvr(7), false);
}

TEST_F(ConnectManagerTest, ReconnectWithoutAHallConnectionFailsAtOnce) {
  manager.reconnect();
  // Both broadcasts come within the one call: there is no known connection to bring back, so
  // nothing is left to wait for.
  EXPECT_EQ(reconnects, (Events{"start", "fail"}));
  EXPECT_FALSE(manager.isReconnecting());
}

TEST_F(ConnectManagerTest, ReconnectThatCannotConnectEndsWithFail) {
  engine::testing::LocalTcpListener refusing(false, false);
  ASSERT_TRUE(manager.connect2Server("LOBBY_SERVER", "127.0.0.1", refusing.port()));
  net.tick(30);
  ASSERT_TRUE(saw("LOBBY_SERVER SOCKET_TCP_CONNECT_FAILURE"));
  manager.reconnect();
  // This time the connection is known, so an attempt runs and "fail" follows only after ticks.
  EXPECT_EQ(reconnects, (Events{"start"}));
  net.tick(30);
  EXPECT_EQ(reconnects, (Events{"start", "fail"}));
  EXPECT_FALSE(manager.isReconnecting());
}

// A hall that closes during the reconnect ends it without a word: the
// heartbeat or the next send tells the hall scene.
TEST_F(ConnectManagerTest, AHallClosedDuringAReconnectEndsItWithoutABroadcast) {
  connectHall();
  // The delay leaves the client time to report the new connection before it is closed.
  server.hall().onConnect().delay(50).close();
  socketEvents.clear();
  manager.reconnect();
  ASSERT_TRUE(net.pumpUntil([&] { return saw("LOBBY_SERVER SOCKET_TCP_CONNECTED"); }));
  // Cleared again because reconnect() itself reports the old connection as closed; the next wait
  // must see the close made by the server.
  socketEvents.clear();
  ASSERT_TRUE(net.pumpUntil([&] { return saw("LOBBY_SERVER SOCKET_TCP_CLOSED"); }));
  EXPECT_EQ(reconnects, (Events{"start"}));
  EXPECT_FALSE(manager.isReconnecting());
}

TEST_F(ConnectManagerTest, ConnectOnAnUpConnectionIsRefusedAndADownOneKeepsItsAddress) {
  connectHall();
  EXPECT_FALSE(manager.connect2Server("LOBBY_SERVER", "127.0.0.1", server.hall().port()));
  EXPECT_TRUE(log.contains("[WARNING:] reconnect the socket !!"));
  manager.disConnectSvr("LOBBY_SERVER");
  net.tick();
  // Given another address, it still goes back to the first one.
  EXPECT_TRUE(manager.connect2Server("LOBBY_SERVER", "127.0.0.1", 1));
  ASSERT_TRUE(net.pumpUntil([&] { return manager.isConnectSvr("LOBBY_SERVER") == true; }));
  // Port 1 from the second call was dropped in favour of the port the connection was made with.
  EXPECT_EQ(manager.connection(ConnectionId("LOBBY_SERVER"))->getPort(), server.hall().port());
}

TEST_F(ConnectManagerTest, CloseForgetsTheConnection) {
  connectHall();
  manager.closeConnect("LOBBY_SERVER");
  // closeConnect reports SOCKET_TCP_CLOSE and removes the connection, so its state is nullopt
  // afterwards; disConnectSvr would leave it known.
  EXPECT_EQ(socketEvents.back(), "LOBBY_SERVER SOCKET_TCP_CLOSE");
  EXPECT_EQ(manager.isConnectSvr("LOBBY_SERVER"), std::nullopt);
  EXPECT_EQ(manager.connection(ConnectionId("LOBBY_SERVER")), nullptr);
}

TEST_F(ConnectManagerTest, GameSendFailuresAreBroadcast) {
  // Even with no connection for 9, where the result is nullopt, the failure is broadcast with
  // message name, arguments and game number, enough for a listener to repeat the send.
  EXPECT_EQ(manager.send2GameServer(9, "CS_C2G_Any", {1}), std::nullopt);
  ASSERT_EQ(gameFails.size(), 1u);
  EXPECT_EQ(gameFails[0].at(0).asString(), "CS_C2G_Any");
  EXPECT_EQ(gameFails[0].at(1), engine::Value(engine::Value::List{1}));
  EXPECT_EQ(gameFails[0].at(2).asInt(), 9);

  engine::testing::LocalTcpListener refusing(false, false);
  ASSERT_TRUE(manager.connect2GameServer(9, "127.0.0.1", refusing.port()));
  // The connection is known now but not up, and the failure is broadcast again; a failed game send
  // does not start the hall reconnect.
  EXPECT_EQ(manager.send2GameServer(9, "CS_C2H_PingReq"), SendResult::NotConnected);
  EXPECT_EQ(gameFails.size(), 2u);
  EXPECT_TRUE(reconnects.empty());
}

TEST_F(ConnectManagerTest, GameClosePassivenessTellsWhoClosed) {
  std::optional<bool> passiveAtClose;
  MsgOwner watcher;
  // The flag is read inside the event because closeGameConnect forgets the connection: once it has
  // returned, the answer is nullopt, as the last check shows.
  bus.addMsgCallBack(watcher, MSG_SOCKET_CONNECTION_EVENT, [&](std::string_view, const MsgArgs& a) {
    if (a.at(1).asString() == "SOCKET_TCP_CLOSE") passiveAtClose = manager.getGameClosePassiveness(5);
  });
  server.game().onConnect().delay(50).close();
  ASSERT_TRUE(manager.connect2GameServer(5, "127.0.0.1", server.game().port()));
  ASSERT_TRUE(net.pumpUntil([&] { return saw("5 SOCKET_TCP_CLOSED"); }));
  EXPECT_EQ(passiveAtClose, true);

  // Without this the onConnect rule would close the second connection from the server side after
  // 50 ms as well, and the client's own close could not be told apart.
  server.game().clearRules();
  ASSERT_TRUE(manager.connect2GameServer(5, "127.0.0.1", server.game().port()));
  ASSERT_TRUE(net.pumpUntil([&] { return manager.isConnectGameSvr(5) == true; }));
  manager.closeGameConnect(5);
  EXPECT_EQ(passiveAtClose, false);
  EXPECT_EQ(manager.getGameClosePassiveness(5), std::nullopt);
}

// The dispatcher ends a reconnect when the hall connection comes up; one made
// at once still comes after "start", so a spinner shown on "start" goes.
TEST_F(ConnectManagerTest, StartComesBeforeTheOutcomeOfAConnectionMadeAtOnce) {
  connectHall();
  MsgOwner dispatcher;
  bus.addMsgCallBack(dispatcher, MSG_SOCKET_CONNECTION_EVENT, [this](std::string_view, const MsgArgs& a) {
    if (a.at(1).asString() == "SOCKET_TCP_CONNECTED") manager.finishReconnect(true);
  });
  manager.reconnect();
  // The wait asks for two entries in any order; the order is checked after it.
  ASSERT_TRUE(net.pumpUntil([&] { return reconnects.size() == 2; }));
  EXPECT_EQ(reconnects, (Events{"start", "success"}));
}

}  // namespace
}  // namespace hall
