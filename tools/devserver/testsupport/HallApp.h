#pragma once
// The whole client for loopback tests against the local servers: the
// context over a temporary writable folder with the shipped settings, the
// application object, and a hall-side scene running (the login scene's
// controller would connect by itself), all on a manual clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/MyApp.h"
#include "app/MyAppConfig.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/SceneBase.h"
#include "engine/base/Clock.h"
#include "engine/scene/Director.h"
#include "engine/nodes/UiContext.h"
#include "engine/testsupport/TempDir.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall::testing {

struct HallApp {
  engine::testing::TempDir dir;
  engine::ManualClock clock;
  engine::Director director{clock};
  AppContext ctx{engine::FileUtils(HALL_PACKAGE_DIR, dir / "w/")};

  // drawn: with the UI context a windowed run has (images, net sprites).
  explicit HallApp(bool drawn = false) {
    ctx.files.setSearchPaths({"res/", "src/"});
    ctx.director = &director;
    if (drawn) ctx.ui = std::make_unique<engine::UiContext>(ctx.files);
    if (!MyAppConfig::load(ctx)) {
      ADD_FAILURE() << "the shipped build configuration did not load";
      return;
    }
    ctx.app = std::make_shared<MyApp>(ctx);
    director.runWithScene(SceneBase::create<SceneBase>(*ctx.uiFramework));
    clock.advance(0.1);
  }
  ~HallApp() { director.end(); }
  HallApp(const HallApp&) = delete;
  HallApp& operator=(const HallApp&) = delete;

  // Frames of 0.1 s until done; between them the servers in peers and the
  // client's web requests settle.
  bool pumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 300 && !done(); ++i) {
      clock.advance(0.1);
      devserver::testing::Peers p = peers;
      p.addClientsOf(ctx);
      (void)p.settle();
    }
    return done();
  }
  devserver::testing::Peers peers;
};

}  // namespace hall::testing
