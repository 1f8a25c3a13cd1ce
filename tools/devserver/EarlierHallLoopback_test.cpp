// The earlier hall screen of the real client against the local servers, on
// the manual clock: built over the guest's hall, it asks for both rank
// lists (single-game first), fills its own rank window from the answers,
// and its buttons open the real windows with their tags and z-orders.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/newHall/childLayer/RankLayer.h"
#include "app/newHall/rootLayer/NewHallLayer.h"
#include "app/newHall/rootLayer/UserHeadLayer.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/ListView.h"
#include "tools/devserver/RankWorld.h"
#include "tools/devserver/testsupport/HallLoopback.h"

namespace hall {
namespace {

using rootLayer::NewHallLayer;

// Records file names instead of playing them. getMusicStatus answers true, so an empty music list
// is not explained by a switched-off status.
struct Sounds final : UiSound {
  std::vector<std::string> effects, music;
  void playSound(std::string_view file) override { effects.emplace_back(file); }
  void playBGMusic(std::string_view file, bool) override { music.emplace_back(file); }
  void stopBGMusic() override {}
  void setMusicVolume(float) override {}
  bool getMusicStatus() const override { return true; }
};

class EarlierHallLoopback : public testing::HallLoopbackTest<testing::ThemedAppUiTest> {
 protected:
  void onFrame() override { ctx->http.poll(); }
  // The layer leaves the scene and the fixture's reference is dropped before the base class takes
  // down what the layer was built on.
  void TearDown() override {
    if (layer) layer->removeFromParent();
    layer.reset();
    HallLoopbackTest::TearDown();
  }
  // Reads the server's own record, so the types come back in the order the requests arrived.
  std::vector<std::int64_t> askedTypes() {
    std::vector<std::int64_t> out;
    for (const auto& r : server.hall().received())
      if (r.name == "CS_C2H_GetRankList_Req") out.push_back(r.msgs["m_cType"].getInt("m_nRankType"));
    return out;
  }
  // Logs in, lets the hall screen finish its own rank requests, and only then builds the earlier
  // screen on top. The music preference and the sound service must be in place before create().
  void open(std::optional<int> music = std::nullopt) {
    openLogin();
    ASSERT_TRUE(untilHall([&] { return hallLayer() != nullptr; }));
    // The hall screen's own requests are answered first.
    ASSERT_TRUE(pumpUntil([&] { return ranks.asked(1) == 1 && ranks.asked(2) == 1; }));
    // The baseline that separates the hall screen's requests from those of the layer under test.
    asked0 = askedTypes().size();
    if (music) ctx->userDefault->setInteger("music", *music);
    auto s = std::make_unique<Sounds>();
    // Ownership moves to the framework on the next line; this raw pointer stays usable only while
    // the framework keeps the object.
    sounds = s.get();
    fw().setSound(std::move(s));
    layer = NewHallLayer::create(*ctx);
    ASSERT_TRUE(layer);
    driver.director.getRunningScene()->addChild(layer, 5000);
    frame(0.01);
  }
  // Null until the rank window exists, so wait conditions test it before reading a list.
  childLayer::RankLayer* rank() const { return dynamic_cast<childLayer::RankLayer*>(layer->rankWindowNode()); }
  void tap(engine::Node* n) {
    ASSERT_TRUE(n);
    driver.tapAt(engine::testing::UiDriver::centreOf(*n));
    frame(0.01);
  }

  devserver::RankWorld ranks{server};
  std::shared_ptr<NewHallLayer> layer;
  Sounds* sounds = nullptr;
  std::size_t asked0 = 0;
};

TEST_F(EarlierHallLoopback, AsksSingleGameThenIncomeAndFillsItsOwnRankWindow) {
  open(0);
  ASSERT_TRUE(pumpUntil([&] { return rank() && rank()->listView(1)->getItems().size() == 25u; }));
  const auto types = askedTypes();
  ASSERT_EQ(types.size(), asked0 + 2);
  // Type 2 is the single-game list and type 1 the income list; indexing from asked0 skips the
  // earlier requests.
  EXPECT_EQ(types[asked0], 2);
  EXPECT_EQ(types[asked0 + 1], 1);
  EXPECT_EQ(rank()->listView(2)->getItems().size(), 25u);
  // The lists are filled while the window is still hidden; the button only has to show it.
  EXPECT_FALSE(rank()->isVisible());
  EXPECT_EQ(rank()->getParent(), layer.get());
  EXPECT_EQ(rank()->getLocalZOrder(), 999);
  // A music preference of 0 plays nothing.
  EXPECT_TRUE(sounds->music.empty());

  tap(layer->node("Button_rank"));
  frame(0.25);
  EXPECT_TRUE(rank()->isVisible());
  EXPECT_EQ(rank()->getOpacity(), 255);
  ASSERT_TRUE(rank()->getShade());
  // 997 puts the shade beneath the window's 999, so it covers the screen but not the window.
  EXPECT_EQ(rank()->getShade()->getLocalZOrder(), 997);
}

TEST_F(EarlierHallLoopback, EachButtonOpensItsRealWindowAndThePortraitOpensOne) {
  open();
  struct Case {
    std::string_view control, window;
    int tag, z;
  };
  // GameVipShop and ExchangeRmbLayer share tag 103, so each window must be gone before the next
  // opens, or the lookup by tag could find the wrong one.
  const Case cases[] = {
      {"Button_bank", "BankLayer", 1004, 999},
      {"Button_VIP", "GameVipShop", 103, 999},
      {"Button_exchange", "ExchangeRmbLayer", 103, 999},
      {"Button_register", "RegisterGoldLayer", 1013, 999},
      {"Button_store", "ChargeLayer", 1002, 999},
      {"Button_songjin", "AgentLayer", 1015, 999},
  };
  for (const auto& c : cases) {
    tap(layer->node(c.control));
    auto* window = layer->getChildByTag(c.tag);
    ASSERT_TRUE(window) << c.control;
    EXPECT_EQ(classNameOf(window), c.window) << c.control;
    EXPECT_EQ(window->getLocalZOrder(), c.z) << c.control;
    ASSERT_TRUE(dynamic_cast<QXLayer*>(window)) << c.control;
    static_cast<QXLayer*>(window)->close();
    // Gives the close half a second to take the window out of the layer before its tag is looked
    // up again.
    frame(0.5);
    EXPECT_FALSE(layer->getChildByTag(c.tag)) << c.control;
  }
  tap(layer->portrait());
  auto* info = layer->getChildByTag(NewHallLayer::kTagUserInfo);
  ASSERT_TRUE(info);
  EXPECT_EQ(classNameOf(info), "UserInfoLayer");
  EXPECT_EQ(info->getLocalZOrder(), 104);
  // A second tap finds the window open: no second one.
  std::size_t before = layer->getChildren().size();
  // Calls the handler directly, so the check does not depend on whether the open window covers the
  // portrait.
  layer->onPortraitTouched();
  frame(0.01);
  EXPECT_EQ(layer->getChildren().size(), before);
}

}  // namespace
}  // namespace hall
