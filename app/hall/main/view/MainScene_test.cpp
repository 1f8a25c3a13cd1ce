#include "app/hall/main/view/MainScene.h"

#include <gtest/gtest.h>

#include "app/MyApp.h"
#include "app/MyAppConfig.h"
#include "app/StartupServices.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/login/view/LoginScene.h"
#include "app/testsupport/StartupPackage.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace hall {
namespace {

class HallStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx->director = &director;
    StartupServices::beforeStart(*ctx);
    ASSERT_TRUE(MyAppConfig::load(*ctx));
    MyApp::enterGame(*ctx);
    clock.advance(0.1);
  }
  void TearDown() override {
    director.end();
    ctx.reset();
  }
  std::string running() const { return std::string(classNameOf(director.getRunningScene())); }

  engine::log::Capture log;
  testing::StartupPackage package;
  engine::ManualClock clock;
  engine::Director director{clock};
  std::unique_ptr<AppContext> ctx = package.context();
};

TEST_F(HallStandIn, OnlyARunningLoginSceneMovesOnToTheHall) {
  auto waiting = LoginScene::create(*ctx);
  waiting->loginSuccess();
  clock.advance(0.1);
  EXPECT_EQ(running(), "LoginScene") << "a scene that is not running does not move on";
  auto* login = static_cast<LoginScene*>(director.getRunningScene());

  ctx->player.setNickName("牌友");
  ctx->player.setGoldCoinHundredths(12345);
  login->loginSuccess();
  clock.advance(0.1);
  ASSERT_EQ(running(), "TotalScene");
  auto* hall = static_cast<TotalScene*>(director.getRunningScene());
  EXPECT_EQ(hall->getSceneName(), "TotalScene");
  EXPECT_EQ(hall->playerLine(), "牌友  金币 123.45");
  EXPECT_EQ(log.count("TotalScene:onEnter\t牌友  金币 123.45"), 1u);

  // A nickname from the server is shown at most twelve wide, Chinese
  // characters counting two.
  std::string huge;
  for (int i = 0; i < 20000; ++i) huge += "字";
  struct Case {
    std::string nick, shown;
  } cases[] = {{huge, "字字字字字字"},
               {"abc字字字字字", "abc字字字字"},
               {"abcdefghijklmn", "abcdefghijkl"},
               {"player12字", "player12字"}};
  for (const Case& c : cases) {
    ctx->player.setNickName(c.nick);
    EXPECT_EQ(hall->playerLine(), c.shown + "  金币 123.45");
  }
}

}  // namespace
}  // namespace hall
