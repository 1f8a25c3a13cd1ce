/*
 * Hosts one hall screen of type Screen in the running scene and records what it causes. A derived
 * test registers the module paths the screen may open, builds the screen from the fixture's
 * objects and hands it to place, which must come before text, tap or windows because these read
 * `layer`. Results are then found in `sounds`, `ranks.asked` and the recorded windows.
 */
#pragma once
// What the hall screens' tests share: a player, recording sounds and rank
// requests, windows that record how the rank answers reached them, and
// taps through the driver.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/newHall/QXLayer.h"
#include "app/newHall/RankWindow.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/platform/Preferences.h"
#include "engine/testsupport/UiDriver.h"
#include "engine/ui/Text.h"

namespace hall::rootLayer::testing {

struct Sounds final : UiSound {
  std::vector<std::string> effects, music;
  void playSound(std::string_view file) override { effects.emplace_back(file); }
  // A looping track gets the suffix " loop", so one string shows both the file and the flag.
  void playBGMusic(std::string_view file, bool loop) override { music.push_back(std::string(file) + (loop ? " loop" : "")); }
  void stopBGMusic() override {}
  void setMusicVolume(float) override {}
  bool getMusicStatus() const override { return true; }
};

struct Ranks final : RankController {
  std::vector<std::pair<std::string, std::int64_t>> asked;
  // The type is stored as its dump, so tests compare it as text whatever kind of value was sent.
  void reqTdRankList(const engine::Value& type, std::int64_t account) override { asked.emplace_back(type.dump(), account); }
};

// A window of a module, recording how it was made and what it was asked.
class Window : public QXLayer, public RankWindow {
 public:
  Window(UiFramework& fw, std::string module) : QXLayer(fw), path(std::move(module)) {}
  void showPhoneRankInfo(const engine::Value&) override { calls.push_back("phone"); }
  void showIncomeRankInfo(const engine::Value&) override { calls.push_back("income"); }
  void showScrollView() override { calls.push_back("scroll"); }
  std::string path;
  std::vector<std::string> calls;
};

// Screen needs node and getChildren and must be a node the scene can take as a child.
template <class Screen>
class HallScreenTest : public hall::testing::ThemedAppUiTest {
 protected:
  void SetUp() override {
    ThemedAppUiTest::SetUp();
    auto s = std::make_unique<Sounds>();
    sounds = s.get();
    fw().setSound(std::move(s));
    player.setAccountID(70001);
    player.setNickName("欢乐玩家");
    player.setFaceID(3);
  }
  void TearDown() override {
    if (layer) layer->removeFromParent();
    layer.reset();
    ThemedAppUiTest::TearDown();
  }
  void registerWindows(std::span<const std::string_view> paths) {
    for (auto path : paths) {
      // The factory runs later, when the screen opens the window, so it keeps its own copy of the
      // path instead of a view.
      std::string p(path);
      fw().registry().registerWindow(path, [this, p](const engine::Value&) {
        auto w = std::make_shared<Window>(fw(), p);
        made.push_back(w);
        return w;
      });
    }
  }
  void place(std::shared_ptr<Screen> screen) {
    layer = std::move(screen);
    ASSERT_TRUE(layer);
    scene->addChild(layer);
    driver.advance(0.01);
  }
  std::string text(std::string_view name) {
    auto* t = dynamic_cast<engine::Text*>(layer->node(name));
    return t ? t->getString() : "<none>";
  }
  void tap(engine::Node* n) {
    ASSERT_TRUE(n);
    driver.tapAt(engine::testing::UiDriver::centreOf(*n));
    driver.advance(0.01);
  }
  void tap(std::string_view name) {
    auto* n = layer->node(name);
    ASSERT_TRUE(n) << name;
    tap(n);
  }
  std::vector<Window*> windows() const {
    std::vector<Window*> out;
    // Only direct children of the screen are found, in child order; a window opened elsewhere
    // shows up in `made` alone.
    for (auto& c : layer->getChildren())
      if (auto* w = dynamic_cast<Window*>(c.get())) out.push_back(w);
    return out;
  }
  static engine::Value reply(int type) {
    // The rank type sits one level down, under "m_cType", in the answer's record.
    return engine::Value::record({{"m_cType", engine::Value::record({{"m_nRankType", type}})}});
  }

  Player player;
  Ranks ranks;
  Sounds* sounds = nullptr;
  std::unique_ptr<engine::Preferences> prefs;
  std::shared_ptr<Screen> layer;
  // Weak, so that the fixture does not keep a window alive: an expired entry means that it was
  // really freed.
  std::vector<std::weak_ptr<Window>> made;
};

}  // namespace hall::rootLayer::testing
