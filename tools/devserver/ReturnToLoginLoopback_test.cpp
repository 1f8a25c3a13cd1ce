// The way back from the hall to the login scene against the local servers:
// with both login connections up and the heartbeat running, the return
// stops the beats, closes both connections (the servers see them go) and a
// new login scene runs.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/AppContext.h"
#include "app/MyApp.h"
#include "app/MyAppConfig.h"
#include "app/hall/base/util/ToolKitProduct.h"
#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/login/LoginScene.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/TempDir.h"
#include "tools/devserver/DevServer.h"

namespace hall {
namespace {

TEST(ReturnToLoginLoopback, StopsTheHeartbeatClosesBothConnectionsAndRunsANewLoginScene) {
  engine::log::Capture log;
  engine::testing::TempDir dir;
  engine::ManualClock clock;
  engine::Director director{clock};
  AppContext ctx(engine::FileUtils(HALL_PACKAGE_DIR, dir / "w/"));
  ctx.files.setSearchPaths({"res/", "src/"});
  ctx.director = &director;
  ASSERT_TRUE(MyAppConfig::load(ctx));
  ctx.app = std::make_shared<MyApp>(ctx);
  // A hall-side scene base runs; the login scene's own controller would
  // connect by itself.
  auto first = SceneBase::create<SceneBase>(*ctx.uiFramework);
  director.runWithScene(first);
  clock.advance(0.1);

  devserver::DevServer server(ctx.network->protocol());
  ASSERT_TRUE(server.start()) << server.error();
  auto pumpUntil = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 300 && !done(); ++i) {
      clock.advance(0.1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  auto& connections = ctx.network->connections();
  ASSERT_TRUE(connections.connect2Server("LOGIN_SERVER", "127.0.0.1", server.login().port()));
  ASSERT_TRUE(connections.connect2Server("LOBBY_SERVER", "127.0.0.1", server.hall().port()));
  ASSERT_TRUE(pumpUntil([&] {
    return connections.isConnectSvr("LOGIN_SERVER") == true && connections.isConnectSvr("LOBBY_SERVER") == true;
  }));
  ASSERT_TRUE(server.login().waitForConnected(1));
  ASSERT_TRUE(server.hall().waitForConnected(1));
  ctx.network->dispatcher().beginToSendHallPing();
  ASSERT_TRUE(ctx.network->dispatcher().isPinging());

  ToolKitProduct::returnToLoginScene(ctx);
  EXPECT_FALSE(ctx.network->dispatcher().isPinging());
  EXPECT_TRUE(pumpUntil([&] { return server.login().connected() == 0 && server.hall().connected() == 0; }));
  auto* running = dynamic_cast<LoginScene*>(director.getRunningScene());
  ASSERT_TRUE(running);
  EXPECT_TRUE(running->entered());
  // No beat goes out any more.
  std::size_t beats = 0;
  for (const auto& r : server.hall().received()) beats += r.name == "CS_C2H_PingReq";
  clock.advance(6);
  std::size_t later = 0;
  for (const auto& r : server.hall().received()) later += r.name == "CS_C2H_PingReq";
  EXPECT_EQ(beats, later);
  director.end();
}

}  // namespace
}  // namespace hall
