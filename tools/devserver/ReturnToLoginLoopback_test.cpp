// The way back from the hall to the login scene against the local servers:
// with both login connections up and the heartbeat running, the return
// stops the beats, closes both connections (the servers see them go) and a
// new login scene runs.
#include <gtest/gtest.h>

#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/toolkit/ToolKitProduct.h"
#include "app/hall/login/view/LoginScene.h"
#include "engine/base/Log.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/testsupport/HallApp.h"

namespace hall {
namespace {

TEST(ReturnToLoginLoopback, StopsTheHeartbeatClosesBothConnectionsAndRunsANewLoginScene) {
  engine::log::Capture log;
  testing::HallApp client;
  AppContext& ctx = client.ctx;
  ASSERT_TRUE(ctx.network);

  devserver::DevServer server(ctx.network->protocol());
  ASSERT_TRUE(server.start()) << server.error();
  client.peers.servers.push_back(&server);
  auto& connections = ctx.network->connections();
  ASSERT_TRUE(connections.connect2Server("LOGIN_SERVER", "127.0.0.1", server.login().port()));
  ASSERT_TRUE(connections.connect2Server("LOBBY_SERVER", "127.0.0.1", server.hall().port()));
  ASSERT_TRUE(client.pumpUntil([&] {
    return connections.isConnectSvr("LOGIN_SERVER") == true && connections.isConnectSvr("LOBBY_SERVER") == true;
  }));
  ASSERT_TRUE(server.login().waitForConnected(1));
  ASSERT_TRUE(server.hall().waitForConnected(1));
  ctx.network->dispatcher().beginToSendHallPing();
  ASSERT_TRUE(ctx.network->dispatcher().isPinging());

  ToolKitProduct::returnToLoginScene(ctx);
  EXPECT_FALSE(ctx.network->dispatcher().isPinging());
  EXPECT_TRUE(client.pumpUntil([&] { return server.login().connected() == 0 && server.hall().connected() == 0; }));
  auto* running = dynamic_cast<LoginScene*>(client.director.getRunningScene());
  ASSERT_TRUE(running);
  EXPECT_TRUE(running->entered());
  // No beat goes out any more.
  std::size_t beats = 0;
  for (const auto& r : server.hall().received()) beats += r.name == "CS_C2H_PingReq";
  client.clock.advance(6);
  std::size_t later = 0;
  for (const auto& r : server.hall().received()) later += r.name == "CS_C2H_PingReq";
  EXPECT_EQ(beats, later);
  // A service sending on the hall after the logout finds no connection:
  // nothing reconnects, and no login starts behind the player's back.
  EXPECT_FALSE(connections.send2Server("LOBBY_SERVER", "CS_C2H_PingReq", {}));
  EXPECT_FALSE(connections.isReconnecting());
  EXPECT_FALSE(connections.connection(ConnectionId("LOBBY_SERVER")));
}

}  // namespace
}  // namespace hall
