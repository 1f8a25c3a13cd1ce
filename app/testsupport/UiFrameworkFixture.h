#pragma once
// A running scene base on a headless UiDriver (search paths "res/", so the
// shipped layouts load) with its own UiFramework, sound recorded by the
// framework's silent stand-in, and small pages and dialogs that record what
// the framework does to them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewBase.h"
#include "app/hall/base/ui/ZxrDialog.h"
#include "engine/base/Log.h"
#include "engine/testsupport/UiDriver.h"
#include "engine/ui/Layout.h"

namespace hall::testing {

class TestScene : public SceneBase {
 public:
  HALL_CLASS_NAME(TestScene)
  TestScene(UiFramework& fw, std::string name) : SceneBase(fw), name_(std::move(name)) {}
  std::string getSceneName() const override { return name_; }
  void onConnectUtilCallback(std::string_view state) override { network.emplace_back(state); }
  std::vector<std::string> network;

 private:
  std::string name_;
};

class TestPage : public StackLayer {
 public:
  HALL_CLASS_NAME(TestPage)
  TestPage(UiFramework& fw, engine::Value params = {}, std::vector<std::string>* journal = nullptr)
      : StackLayer(fw, std::move(params)), journal_(journal) {}
  void onEndAnimation(bool pushed) override {
    ++ends;
    inViewStackAtEnd = false;
    for (auto& v : fw_.views()) inViewStackAtEnd |= v.get() == this;
    if (journal_) journal_->push_back("end " + getParams().getString("name") + (pushed ? " pushed" : ""));
  }
  int ends = 0;
  bool inViewStackAtEnd = true;

 private:
  std::vector<std::string>* journal_;
};

// A dialog with a 400 x 300 white panel as its content.
class TestDialog : public ZxrDialog {
 public:
  HALL_CLASS_NAME(TestDialog)
  explicit TestDialog(UiFramework& fw) : ZxrDialog(fw) {
    if (!fw.ui()) return;
    content = engine::Layout::create(*fw.ui());
    content->setName("content");
    content->setContentSize({400, 300});
    content->setBackGroundColorType(engine::BackGroundColorType::Solid);
    content->setBackGroundColor({255, 255, 255});
    addChild(content);
  }
  std::shared_ptr<engine::Layout> content;
};

class UiFrameworkTest : public ::testing::Test {
 protected:
  engine::log::Capture log;
  engine::testing::UiDriver driver{{"res/"}};
  UiFramework fw{driver.director, &driver.ui};
  std::shared_ptr<TestScene> scene;

  void SetUp() override {
    scene = makeScene("HallTestScene");
    driver.director.replaceScene(scene);
    driver.scene = scene;
    driver.advance(0.01);
  }
  void TearDown() override {
    scene.reset();
    driver.director.end();
  }

  // A fresh scene base replaces the running one.
  void switchScene(std::string name) {
    scene = makeScene(std::move(name));
    driver.scene = scene;
    driver.director.replaceScene(scene);
  }
  std::shared_ptr<TestScene> makeScene(std::string name) { return SceneBase::create<TestScene>(fw, std::move(name)); }
  std::shared_ptr<TestPage> page(std::string name = {}) {
    return std::make_shared<TestPage>(fw, engine::Value::record({{"name", name}}));
  }
  std::shared_ptr<TestDialog> dialog() { return std::make_shared<TestDialog>(fw); }
  StackLayerManager& stack() { return scene->getStackLayerManager(); }
  static engine::Value ani(int a) { return engine::Value::record({{"_animation", a}}); }
  // Pushes a page without animation.
  std::shared_ptr<TestPage> pushNow(std::string name = {}) {
    auto p = page(std::move(name));
    EXPECT_TRUE(stack().pushStackLayer(p, ani(STACKANI::NONE)));
    return p;
  }
  const engine::SilentAudio& audio() { return fw.standInAudio(); }
};

}  // namespace hall::testing
