// The dispatcher and its heartbeat over a real hall connection: a scripted
// client logs in to the local hall server with canned values, its beats are
// answered, then the server falls silent and the client gives the hall up.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/hall/base/network/ConnectManager.h"
#include "app/hall/base/network/ConnectManagerLink.h"
#include "app/hall/base/network/TotalController.h"
#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/network/testsupport/SocketTestEnv.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "tools/devserver/DevServer.h"

namespace hall {
namespace {

using engine::Value;

// The part of a login controller this run needs: the hall login on
// connect, the heartbeat once the hall accepts it.
struct ScriptedClient {
  ScriptedClient(MsgEvent& bus, ConnectManager& manager, TotalController& tc) : tc_(tc) {
    bus.addMsgCallBack(busOwner, MSG_SOCKET_CONNECTION_EVENT, [&manager](std::string_view, const MsgArgs& a) {
      if (a.at(0) == Value("LOBBY_SERVER") && a.at(1) == Value("SOCKET_TCP_CONNECTED")) {
        Value device = Value::list({2, "dev-device", "", 0, "linux", 0, 0, "", "desktop", "1020001001", "1", 0, 0, 0});
        manager.send2Server("LOBBY_SERVER", "CS_C2H_LoginReq", {10001, 123456, device, 0});
      }
    });
    bus.addMsgCallBack(busOwner, MSG_RECONNECT_LOBBY_SERVER,
                       [this](std::string_view, const MsgArgs& a) { reconnect.push_back(a.at(0).asString()); });
    tc.registerNetMsgCallback(owner, ConnectionId("LOBBY_SERVER"), "CS_H2C_LoginAck",
                              [this](const std::string&, const Value& msgs, std::int64_t) {
                                loginResult = msgs.getInt("m_nResult", -1);
                                if (loginResult == 0) tc_.beginToSendHallPing();
                              });
  }

  TotalController& tc_;
  std::optional<std::int64_t> loginResult;
  std::vector<std::string> reconnect;
  MsgOwner busOwner;
  NetMsgOwner owner;
};

// A dispatcher wired to its connection manager over the local hall server,
// which accepts every login; the scripted client logs in once it connects.
class TotalControllerLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start()) << server.error();
    net.settle = server.settler();
    server.hall().on("CS_C2H_LoginReq").reply("CS_H2C_LoginAck", Value::record({{"m_nResult", 0}}));
    manager.setMessageSink([this](const ConnectionId& id, const std::string& name, const Value& msgs) {
      tc.onLogonSvrData(id, name, msgs);
    });
    ASSERT_TRUE(manager.connect2Server("LOBBY_SERVER", "127.0.0.1", server.hall().port()));
  }

  std::size_t pings() {
    std::size_t n = 0;
    for (const auto& r : server.hall().received()) n += r.name == "CS_C2H_PingReq";
    return n;
  }

  engine::log::Capture log;
  testing::CatalogueProtocol catalogue;
  testing::SocketTestEnv net;
  MsgEvent bus;
  engine::SteadyClock clock;
  devserver::DevServer server{catalogue.protocol()};
  ConnectManager manager{net.env, catalogue.protocol(), bus};
  ConnectManagerLink link{manager};
  TotalController tc{{bus, net.scheduler, clock, link, {}}};
  ScriptedClient client{bus, manager, tc};
};

TEST_F(TotalControllerLoopback, HeartbeatAnsweredThenSilenceEndsInFail) {
  ASSERT_TRUE(net.pumpUntil([&] { return client.loginResult.has_value(); }));
  EXPECT_EQ(client.loginResult, 0);
  auto login = server.hall().waitFor("CS_C2H_LoginReq");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->msgs["m_nAccountID"], Value(10001));
  ASSERT_TRUE(tc.isPinging());

  // Two beats, each answered with the server's clock.
  for (std::size_t beat = 1; beat <= 2; ++beat) {
    ASSERT_TRUE(net.pumpUntil([&] { return pings() == beat; }, 80));
    ASSERT_TRUE(net.pumpUntil([&] { return tc.hallOfflineCount() == 0; }, 20));
  }
  EXPECT_LE(std::abs(tc.serverTimestampDiff()), 1);
  EXPECT_TRUE(client.reconnect.empty());

  // Silence: three unanswered beats, the third drops the hall.
  server.hall().setSilent(true);
  ASSERT_TRUE(net.pumpUntil([&] { return !client.reconnect.empty(); }, 200));
  EXPECT_EQ(client.reconnect, (std::vector<std::string>{"fail"}));
  EXPECT_FALSE(tc.isPinging());
  EXPECT_EQ(manager.isConnectSvr("LOBBY_SERVER"), false);
  // Two answered and three silent: the answers did reset the count.
  EXPECT_TRUE(server.hall().waitFor("CS_C2H_PingReq", 2000, 4));
  net.tick(100);
  EXPECT_EQ(pings(), 5u);
  EXPECT_EQ(client.reconnect.size(), 1u);
}

// A hall push whose JSON nests 100,000 levels deep: refused and logged, and
// the connection carries on with its heartbeat.
TEST_F(TotalControllerLoopback, DeeplyNestedWebGmPushIsRefusedAndTheHallStays) {
  ASSERT_TRUE(net.pumpUntil([&] { return client.loginResult == 0; }));

  std::string nested(100000, '[');
  nested += std::string(100000, ']');
  server.hall().push("CS_H2C_WebGM_Nty", Value::record({{"m_strMsg", nested}}));
  ASSERT_TRUE(net.pumpUntil([&] { return log.contains("web gm message refused"); }, 100));
  EXPECT_TRUE(log.contains("CS_H2C_WebGM_Nty from LOBBY_SERVER"));
  EXPECT_TRUE(log.contains("JSON nested deeper than 512 levels"));

  const std::size_t before = pings();
  ASSERT_TRUE(net.pumpUntil([&] { return pings() == before + 1; }, 80));
  ASSERT_TRUE(net.pumpUntil([&] { return tc.hallOfflineCount() == 0; }, 20));
  EXPECT_TRUE(manager.isConnectSvr("LOBBY_SERVER"));
  EXPECT_TRUE(client.reconnect.empty());
  EXPECT_EQ(server.hall().connected(), 1);
}

}  // namespace
}  // namespace hall
