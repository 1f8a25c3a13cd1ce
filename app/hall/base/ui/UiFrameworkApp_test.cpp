// The screen framework as the running client makes it: through the hall-core
// load of MyApp, with the real error handler and the dispatcher's
// navigation broadcasts.
#include <gtest/gtest.h>

#include "app/GlobalErrorHandler.h"
#include "app/MyApp.h"
#include "app/MyAppConfig.h"
#include "app/StartupServices.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/testsupport/StartupPackage.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace hall {
namespace {

// Starts the client up to the login scene for each test, on a hand-driven clock. The log capture
// is declared first, so it is built before and destroyed after everything else; the clock precedes
// the director that is constructed from it.
class UiFrameworkAppTest : public ::testing::Test {
 protected:
  engine::log::Capture log;
  testing::StartupPackage package;
  engine::ManualClock clock;
  engine::Director director{clock};
  std::unique_ptr<AppContext> ctx = package.context();
  std::unique_ptr<GlobalErrorHandler> errors;
  MsgOwner errorView;
  std::vector<engine::Value> runtimeErrors;

  // The order matters: the context needs its director before the startup services run, and the
  // configuration must load before enterGame. ASSERT_TRUE leaves SetUp at once if loading fails.
  void SetUp() override {
    ctx->director = &director;
    StartupServices::beforeStart(*ctx);
    ctx->toolKitInit = [] {};
    ASSERT_TRUE(MyAppConfig::load(*ctx));
    errors = std::make_unique<GlobalErrorHandler>(*ctx);
    MyApp::enterGame(*ctx);
    // Collects the first argument of each runtime error broadcast, so tests can count errors and
    // search their text.
    ctx->bus.addMsgCallBack(errorView, MSG_RUNTIME_ERROR,
                            [this](std::string_view, const MsgArgs& args) { runtimeErrors.push_back(args.at(0)); });
    clock.advance(0.01);
  }
  void TearDown() override {
    // Ends the director while the context still exists, then drops the error handler before the
    // context it was built on.
    director.end();
    errors.reset();
    ctx.reset();
  }
  // Null when the running scene is not a SceneBase.
  SceneBase* login() { return dynamic_cast<SceneBase*>(director.getRunningScene()); }
};

TEST_F(UiFrameworkAppTest, TheLoginSceneIsASceneBaseOutsideTheSceneStack) {
  ASSERT_TRUE(ctx->uiFramework);
  ASSERT_TRUE(login());
  EXPECT_EQ(login()->getSceneName(), "LoginScene");
  // The login scene's path is registered, yet the scene itself has no entry in the adapter's
  // stack.
  EXPECT_TRUE(ctx->uiFramework->adapter().sceneStack().empty());
  EXPECT_TRUE(ctx->uiFramework->registry().hasScene("app.hall.login.view.LoginScene"));
}

TEST_F(UiFrameworkAppTest, NavigationBroadcastsReachTheRunningScenesPageStack) {
  UiFramework& fw = *ctx->uiFramework;
  fw.registry().registerView("app.test.Page", [&](const engine::Value& p) {
    return std::make_shared<testing::TestPage>(fw, p);
  });
  ctx->bus.sendMsg(MSG_GOTO_STACK_LAYER, engine::Value::record({{"layer", "app.test.Page"}, {"funcId", 3}}));
  auto& stack = login()->getStackLayerManager();
  // A fatal check, because the next line dereferences the current layer.
  ASSERT_EQ(stack.size(), 1u);
  // The message's funcId arrives in the page's parameters under the key _funcId.
  EXPECT_EQ(stack.getCurrentLayer()->getParams().getInt("_funcId"), 3);
  ctx->bus.sendMsg(MSG_GOTO_STACK_LAYER, engine::Value::record({{"layer", "app.test.Page"}}));
  // The back is sent right behind the second push, so the count is still 2 here and drops to 1
  // only after the clock has moved 0.32 s in two steps.
  ctx->bus.sendMsg(MSG_ENTER_SOME_LAYER, engine::Value::record({{"name", "back"}}));
  EXPECT_EQ(stack.size(), 2u) << "the back waits for the push";
  clock.advance(0.16);
  clock.advance(0.16);
  EXPECT_EQ(stack.size(), 1u);
  EXPECT_TRUE(runtimeErrors.empty());
}

TEST_F(UiFrameworkAppTest, AnUnknownPathBroadcastsTheRunTimeErrorAndChangesNothing) {
  ctx->bus.sendMsg(MSG_GOTO_STACK_LAYER, engine::Value::record({{"layer", "app.hall.none.Nothing"}}));
  // Must be fatal, since the next line reads element 0.
  ASSERT_EQ(runtimeErrors.size(), 1u);
  EXPECT_NE(runtimeErrors[0].dump().find("app.hall.none.Nothing"), std::string::npos);
  EXPECT_EQ(login()->getStackLayerManager().size(), 0u);
  // The scene route fails the same way as the layer route: it returns false and adds a second
  // error, leaving the login scene running.
  EXPECT_FALSE(ctx->uiFramework->adapter().replaceScene("app.hall.none.NoScene"));
  EXPECT_EQ(runtimeErrors.size(), 2u);
  EXPECT_EQ(dynamic_cast<SceneBase*>(director.getRunningScene())->getSceneName(), "LoginScene");
  EXPECT_TRUE(ctx->uiFramework->adapter().sceneStack().empty());
}

}  // namespace
}  // namespace hall
