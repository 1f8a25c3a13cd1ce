#pragma once
// The hall core loaded (MyApp::loadModule) over the packaged res/ on a
// headless UiDriver, with a phone played by a FakeBridge (the desktop by
// default), a fake browser, a running scene base, and a folder in front of
// the search paths for fixture design tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MyApp.h"
#include "app/StartupServices.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/ui/TextTips.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/base/Log.h"
#include "engine/testsupport/UiDriver.h"
#include "native/FakeBridge.h"
#include "native/FakeUrlOpener.h"

namespace hall::testing {

class AppUiTest : public ::testing::Test {
 protected:
  engine::log::Capture log;
  engine::testing::UiDriver driver{{"res/"}};
  native::FakeBridge* bridge = nullptr;
  native::FakeUrlOpener* browser = nullptr;
  std::unique_ptr<AppContext> ctx;
  std::shared_ptr<TestScene> scene;

  std::string overDir() const { return driver.writable_ / "over/"; }

  // Call from SetUp of a derived fixture to change what the hall core sees
  // before it loads.
  virtual void configure() {}

  void SetUp() override {
    auto fake = std::make_unique<native::FakeBridge>(native::TargetPlatform::Linux);
    bridge = fake.get();
    ctx = std::make_unique<AppContext>(engine::FileUtils(HALL_PACKAGE_DIR, driver.writable_ / "w/"), std::move(fake));
    ctx->files.setSearchPaths({overDir(), "res/"});
    auto opener = std::make_unique<native::FakeUrlOpener>();
    browser = opener.get();
    ctx->urlOpener = std::move(opener);
    ctx->director = &driver.director;
    ctx->ui = std::make_unique<engine::UiContext>(ctx->files);
    ctx->conf.PRODUCT_ID = 102;
    ctx->design->setProductId(102);
    ctx->conf.CHANNEL_ID = "1020001001";
    configure();
    // The application object loads the hall core (it is not run).
    ctx->app = std::make_shared<MyApp>(*ctx);
    scene = SceneBase::create<TestScene>(*ctx->uiFramework, "AppTestScene");
    driver.director.replaceScene(scene);
    driver.scene = scene;
    driver.advance(0.01);
  }
  void TearDown() override {
    scene.reset();
    driver.scene.reset();
    driver.director.end();
  }

  // What the start-up makes before the first login scene, for tests that
  // make one (or its controller) without running the application.
  void makeLoginServices() {
    StartupServices::beforeStart(*ctx);
    StartupServices::beforeLoginScene(*ctx);
  }

  UiFramework& fw() { return *ctx->uiFramework; }
  void writeTable(const std::string& name, std::string_view json) {
    std::string dir = overDir() + "app/hall/config/design/";
    ASSERT_TRUE(engine::FileUtils::createDirectories(dir));
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir + name + ".json", json));
  }
  // Texts of the toasts on the running scene.
  std::vector<std::string> toasts() const {
    std::vector<std::string> out;
    for (auto& c : driver.scene->getChildren())
      if (auto* t = dynamic_cast<SmallTipsDialog*>(c.get())) out.push_back(t->text());
    return out;
  }
  // Dialogs of a type on the running scene base, oldest first.
  template <typename T>
  std::vector<std::shared_ptr<T>> dialogs() const {
    std::vector<std::shared_ptr<T>> out;
    for (auto& d : scene->getDialogs())
      if (auto t = std::dynamic_pointer_cast<T>(d)) out.push_back(t);
    return out;
  }
};

}  // namespace hall::testing
