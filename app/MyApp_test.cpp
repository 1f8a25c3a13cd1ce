#include "app/MyApp.h"

#include <gtest/gtest.h>

#include "app/MyAppConfig.h"
#include "app/StartupServices.h"
#include "app/assetmgr/UpdateController.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/AppStateHandler.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/base/define/Player.h"
#include "app/testsupport/StartupPackage.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "native/FakeBridge.h"

namespace hall {
namespace {

struct RecordingDispatcher : AppStateHandler {
  std::vector<std::string> calls;
  void onEnterBackground() override { calls.push_back("background"); }
  void onEnterForeground() override { calls.push_back("foreground"); }
};

class MyAppTest : public ::testing::Test {
 protected:
  testing::StartupPackage package;
  engine::ManualClock clock;
  engine::Director director{clock};
  std::unique_ptr<AppContext> ctx = package.context();
  engine::log::Capture log;

  void SetUp() override {
    ctx->director = &director;
    StartupServices::beforeStart(*ctx);
    ASSERT_TRUE(MyAppConfig::load(*ctx));
  }
  void TearDown() override {
    director.end();
    ctx.reset();
  }
};

TEST_F(MyAppTest, BackgroundAndForegroundPrintAndReachTheDispatcher) {
  RecordingDispatcher dispatcher;
  MyApp::enterGame(*ctx);
  ctx->appState = &dispatcher;
  director.applicationDidEnterBackground();
  director.applicationWillEnterForeground();
  EXPECT_EQ(dispatcher.calls, (std::vector<std::string>{"background", "foreground"}));
  EXPECT_EQ(log.count("---------------MyApp:onEnterBackground-------------"), 1u);
  EXPECT_EQ(log.count("************MyApp:onEnterForeground*************"), 1u);
  // Gone with the application object.
  ctx->app.reset();
  director.applicationDidEnterBackground();
  EXPECT_EQ(dispatcher.calls.size(), 2u);
}

TEST_F(MyAppTest, TheHallsVersionCheckStartsAnInAppUpdateRunOnTheProgramsClient) {
  MyApp::enterGame(*ctx);
  EXPECT_EQ(&ctx->network->http(), &ctx->http);
  ctx->network->dispatcher().onLogonSvrData(ConnectionId("LOBBY_SERVER"), "CS_H2C_SendCheckVersion_Nty",
                                            engine::Value::record());
  ASSERT_EQ(ctx->updateRuns.size(), 1u);
  EXPECT_TRUE(ctx->updateRuns[0]->isIntime());
  EXPECT_TRUE(log.contains("UpdateController: lobby run,\tin-app"));
}

TEST_F(MyAppTest, TheHostsAccountIdEntryHandsThePlayersIdToTheActivity) {
  MyApp::enterGame(*ctx);
  auto& phone = static_cast<native::FakeBridge&>(*ctx->bridge);
  phone.setTargetPlatform(native::TargetPlatform::Android);
  ctx->player.setAccountID(10042);
  ASSERT_TRUE(phone.callEntry("g_GetUserId"));
  ASSERT_FALSE(phone.calls().empty());
  EXPECT_EQ(phone.calls().back().method, "setGameId");
  EXPECT_EQ(phone.calls().back().args, engine::Value::list({"10042"}));
  EXPECT_FALSE(log.contains("native entry not set"));
}

TEST_F(MyAppTest, RunInitialisesTheUtilityClassBeforeTheLoginScene) {
  std::string sceneAtInit = "unset";
  ctx->toolKitInit = [&] {
    sceneAtInit = director.getRunningScene() ? std::string(classNameOf(director.getRunningScene())) : "none";
  };
  MyApp::enterGame(*ctx);
  EXPECT_EQ(sceneAtInit, "none");
  EXPECT_EQ(classNameOf(director.getRunningScene()), "LoginScene");
}

TEST_F(MyAppTest, OnlyOneApplicationObjectPerRun) {
  MyApp::enterGame(*ctx);
  MyApp* first = ctx->app.get();
  MyApp::enterGame(*ctx);
  EXPECT_EQ(ctx->app.get(), first);
  EXPECT_EQ(log.count("LoginScene:onEnter"), 1u);
  EXPECT_TRUE(log.contains("second start ignored"));
}

}  // namespace
}  // namespace hall
