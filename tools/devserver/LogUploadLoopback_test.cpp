// The back-office log upload against the local hall server: the pushed
// command makes the run's log writer (none existed on this platform), and
// its file goes to the cloud uploader under the player's account.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/AppContext.h"
#include "app/MyApp.h"
#include "app/MyAppConfig.h"
#include "app/hall/base/ui/SceneBase.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/TempDir.h"
#include "tools/devserver/DevServer.h"

namespace hall {
namespace {

TEST(LogUploadLoopback, APushedUploadCommandHandsTheRunsLogFileToTheUploader) {
  engine::log::Capture log;
  engine::testing::TempDir dir;
  engine::ManualClock clock;
  engine::Director director{clock};
  AppContext ctx(engine::FileUtils(HALL_PACKAGE_DIR, dir / "w/"));
  ctx.files.setSearchPaths({"res/", "src/"});
  ctx.director = &director;
  ASSERT_TRUE(MyAppConfig::load(ctx));
  ctx.app = std::make_shared<MyApp>(ctx);
  director.runWithScene(SceneBase::create<SceneBase>(*ctx.uiFramework));
  ctx.player.setAccountID(10001);
  ASSERT_FALSE(ctx.logUtil);

  devserver::DevServer server(ctx.network->protocol());
  ASSERT_TRUE(server.start()) << server.error();
  auto pumpUntil = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 300 && !done(); ++i) {
      clock.advance(0.1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  // The hall connection is known to the dispatcher once someone listens on it.
  NetMsgOwner owner;
  ctx.network->dispatcher().registerNetMsgCallback(owner, ConnectionId("LOBBY_SERVER"), "CS_H2C_LoginAck",
                                                   [](const std::string&, const engine::Value&, std::int64_t) {});
  auto& connections = ctx.network->connections();
  ASSERT_TRUE(connections.connect2Server("LOBBY_SERVER", "127.0.0.1", server.hall().port()));
  ASSERT_TRUE(pumpUntil([&] { return connections.isConnectSvr("LOBBY_SERVER") == true; }));
  ASSERT_TRUE(server.hall().waitForConnected(1));

  // Every stamp of this millennium begins with "2".
  server.hall().push("CS_H2C_WebGM_Nty", engine::Value::record({{"m_strMsg", R"({"type": 1, "date": "2"})"}}));
  ASSERT_TRUE(pumpUntil([&] { return ctx.logUtil != nullptr; }));
  const std::string file = ctx.logUtil->currentFilePath();
  EXPECT_EQ(file.rfind(dir / "w/logs/", 0), 0u) << file;
  const std::string name = file.substr(file.rfind('/') + 1);
  EXPECT_TRUE(log.contains(file + "\tlogs/10001/" + name)) << ::testing::PrintToString(log.lines());
  director.end();
}

}  // namespace
}  // namespace hall
