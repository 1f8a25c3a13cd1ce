#include "app/hall/login/LoginScene.h"

#include <gtest/gtest.h>

#include "app/AppContext.h"
#include "app/MyAppConfig.h"
#include "app/testsupport/StartupPackage.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/nodes/DrawTree.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/scene/Director.h"

namespace hall {
namespace {

// With something to draw on, the stand-in scene shows its title in the
// middle of the screen, so a windowed run is visibly alive.
TEST(LoginScene, DrawsItsTitleWhenThereIsAScreen) {
  engine::log::Capture quiet;
  testing::StartupPackage package;
  auto ctx = package.context();
  engine::ManualClock clock;
  engine::Director director{clock};
  ctx->director = &director;
  ASSERT_TRUE(MyAppConfig::load(*ctx));
  ctx->ui = std::make_unique<engine::UiContext>(ctx->files);
  ctx->uiFramework = std::make_unique<UiFramework>(director, ctx->ui.get());

  auto scene = LoginScene::create(*ctx);
  director.runWithScene(scene);
  clock.advance(0.1);
  ASSERT_TRUE(scene->entered());

  auto screen = engine::OffscreenRenderer::create();
  ASSERT_TRUE(screen);
  engine::renderFrame(*screen, *scene);
  int lit = 0;
  for (float x = 600; x < 680; x += 2)
    for (float y = 340; y < 380; y += 2)
      if (screen->readPixel(x, y).r > 128) ++lit;
  EXPECT_GT(lit, 10);
  EXPECT_EQ(screen->readPixel(100, 100).r, 0);
  EXPECT_EQ(scene->getSceneName(), "LoginScene");
  director.end();
  ctx->uiFramework.reset();
}

}  // namespace
}  // namespace hall
