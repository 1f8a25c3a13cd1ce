// The back-office log upload against the local hall server: the pushed
// command makes the run's log writer (none existed on this platform), and
// its file goes to the cloud uploader under the player's account.
#include <gtest/gtest.h>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/log/LogUtil.h"
#include "app/hall/base/network/NetworkCore.h"
#include "engine/base/Log.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/testsupport/HallApp.h"

namespace hall {
namespace {

TEST(LogUploadLoopback, APushedUploadCommandHandsTheRunsLogFileToTheUploader) {
  engine::log::Capture log;
  testing::HallApp client;
  AppContext& ctx = client.ctx;
  ASSERT_TRUE(ctx.network);
  ctx.player.setAccountID(10001);
  ASSERT_FALSE(ctx.logUtil);

  devserver::DevServer server(ctx.network->protocol());
  ASSERT_TRUE(server.start()) << server.error();
  client.peers.servers.push_back(&server);
  // The hall connection is known to the dispatcher once someone listens on it.
  NetMsgOwner owner;
  ctx.network->dispatcher().registerNetMsgCallback(owner, ConnectionId("LOBBY_SERVER"), "CS_H2C_LoginAck",
                                                   [](const std::string&, const engine::Value&, std::int64_t) {});
  auto& connections = ctx.network->connections();
  ASSERT_TRUE(connections.connect2Server("LOBBY_SERVER", "127.0.0.1", server.hall().port()));
  ASSERT_TRUE(client.pumpUntil([&] { return connections.isConnectSvr("LOBBY_SERVER") == true; }));
  ASSERT_TRUE(server.hall().waitForConnected(1));

  // Every stamp of this millennium begins with "2".
  server.hall().push("CS_H2C_WebGM_Nty", engine::Value::record({{"m_strMsg", R"({"type": 1, "date": "2"})"}}));
  ASSERT_TRUE(client.pumpUntil([&] { return ctx.logUtil != nullptr; }));
  const std::string file = ctx.logUtil->currentFilePath();
  EXPECT_EQ(file.rfind(client.dir / "w/logs/", 0), 0u) << file;
  const std::string name = file.substr(file.rfind('/') + 1);
  EXPECT_TRUE(log.contains(file + "\tlogs/10001/" + name)) << ::testing::PrintToString(log.lines());
}

}  // namespace
}  // namespace hall
