/*
 * Covers the VIP window at two levels: displayOf on plain numbers, without any UI, and the whole
 * window made through the registry and driven by taps. The fixture's open sets the context's
 * player before creating the window, because the values are read during creation. The tests then
 * read the texts, arrows, pages and child windows through the layout's node names.
 */
#include "app/newHall/childLayer/VipShopLayer.h"

#include <gtest/gtest.h>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/newHall/childLayer/ChargeLayer.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"

namespace hall::childLayer {
namespace {

TEST(GameVipShopDisplay, LevelsAndTotals) {
  struct Case {
    std::int64_t level, money;
    const char *cur, *aim, *remaining, *total, *threshold;
    float percent;
  };
  // The rows cover an ordinary level, the top level, a total past its threshold and one just below
  // it. For level 5 with 29999 the next threshold is 70000, so 40001 remain and the bar stands
  // near 42.86.
  for (const Case& c : {Case{0, 0, "0", "1", "30", "0", "30", 0},
                        Case{2, 700, "2", "3", "2300", "700", "3000", 700.0f / 3000 * 100},
                        Case{6, 99999, "6", "6", "0", "0", "0", 100},
                        Case{1, 600, "1", "2", "-100", "600", "500", 100},
                        Case{5, 29999, "5", "6", "40001", "29999", "70000", 29999.0f / 70000 * 100},
                        // Outside the table: clamped for the thresholds.
                        Case{9, 80000, "6", "6", "0", "0", "0", 100},
                        Case{-2, 10, "0", "1", "20", "10", "30", 10.0f / 30 * 100}}) {
    GameVipShop::Display d = GameVipShop::displayOf(c.level, c.money);
    EXPECT_EQ(d.cur, c.cur) << c.level;
    EXPECT_EQ(d.aim, c.aim) << c.level;
    EXPECT_EQ(d.remaining, c.remaining) << c.level;
    EXPECT_EQ(d.money, c.total) << c.level;
    EXPECT_EQ(d.allMoney, c.threshold) << c.level;
    EXPECT_NEAR(d.percent, c.percent, 0.01) << c.level;
  }
}

class VipShopTest : public testing::ThemedAppUiTest {
 protected:
  // The level and total must be stored before createWindow, since the window does not read them
  // again. The short advance runs the scene once the window is open.
  GameVipShop& open(int level, int money) {
    ctx->player.setVipLevel(level);
    ctx->player.setVipMoney(money);
    layer = std::dynamic_pointer_cast<GameVipShop>(fw().registry().createWindow(GameVipShop::kModule));
    EXPECT_TRUE(layer);
    layer->open(ACTION_TYPE_LAYER::NONE, *scene);
    driver.advance(0.1);
    return *layer;
  }
  // The window leaves the scene and is released before the base fixture is torn down, because it
  // holds references to the framework and the player that belong there.
  void TearDown() override {
    if (layer) layer->removeFromParent();
    layer.reset();
    ThemedAppUiTest::TearDown();
  }
  std::string text(std::string_view name) {
    auto* t = dynamic_cast<engine::Text*>(layer->node(name));
    return t ? t->getString() : "<none>";
  }
  bool shown(std::string_view name) { return layer->node(name) && layer->node(name)->isVisible(); }
  // The half second after the tap gives the page scroll time to finish. The next turn counts from
  // the page view's current index, so the tests check that index only after the wait.
  void tap(std::string_view name) {
    driver.tap(name);
    driver.advance(0.5);
  }
  std::shared_ptr<GameVipShop> layer;
};

TEST_F(VipShopTest, ShowsThePlayersLevelOnceFromTheRecord) {
  auto& v = open(2, 700);
  EXPECT_EQ(text("AtlasLabel_curVip"), "2");
  EXPECT_EQ(text("AtlasLabel_aimVip"), "3");
  EXPECT_EQ(text("AtlasLabel_money"), "2300");
  EXPECT_EQ(text("Text_money"), "700");
  EXPECT_EQ(text("Text_allMoney"), "3000");
  auto* bar = dynamic_cast<engine::LoadingBar*>(v.node("LoadingBar_vip"));
  ASSERT_TRUE(bar);
  EXPECT_NEAR(bar->getPercent(), 23.33, 0.01);
  // The record changes under the open window, yet the text must stay "2": fill runs only from
  // setupViews.
  ctx->player.setVipLevel(3);
  driver.advance(0.1);
  EXPECT_EQ(text("AtlasLabel_curVip"), "2") << "nothing refreshes the open window";
  driver.renderPNG("vip_level2");
}

TEST_F(VipShopTest, TheLayoutHoldsEveryNodeTheWindowNamesAndSixPages) {
  auto& v = open(0, 0);
  for (std::string_view name : {"Panel_bg", "Image_topbg", "AtlasLabel_curVip", "AtlasLabel_aimVip", "AtlasLabel_money",
                                "Text_money", "Text_allMoney", "LoadingBar_vip", "Button_nowchongzhi", "PageView_1",
                                "Button_left", "Button_right", "Button_close"})
    EXPECT_TRUE(v.node(name)) << name;
  ASSERT_TRUE(v.pages());
  EXPECT_EQ(v.pages()->getPageCount(), GameVipShop::kPages);
}

TEST_F(VipShopTest, TheArrowsTurnThePagesAndHideAtTheEnds) {
  auto& v = open(0, 0);
  EXPECT_FALSE(shown("Button_left"));
  EXPECT_TRUE(shown("Button_right"));
  // Four turns from page 0 reach page 4, where the right arrow must still show because one page is
  // left. The fifth turn reaches page 5 and hides it.
  for (int i = 0; i < 4; ++i) tap("Button_right");
  EXPECT_EQ(v.pages()->getCurrentPageIndex(), 4u);
  EXPECT_TRUE(shown("Button_right"));
  tap("Button_right");
  EXPECT_EQ(v.pages()->getCurrentPageIndex(), 5u);
  EXPECT_FALSE(shown("Button_right"));
  EXPECT_TRUE(shown("Button_left"));
  // The same edge in reverse: four turns back from 5 stop at page 1 with the left arrow still
  // shown, and one more hides it at page 0.
  for (int i = 0; i < 4; ++i) tap("Button_left");
  EXPECT_EQ(v.pages()->getCurrentPageIndex(), 1u);
  EXPECT_TRUE(shown("Button_left"));
  tap("Button_left");
  EXPECT_EQ(v.pages()->getCurrentPageIndex(), 0u);
  EXPECT_FALSE(shown("Button_left"));
  EXPECT_TRUE(shown("Button_right"));
}

TEST_F(VipShopTest, TheRechargeButtonOpensTheRechargeWindowAboveAndItsCloseReturnsHere) {
  auto& v = open(1, 100);
  tap("Button_nowchongzhi");
  ChargeLayer* charge = nullptr;
  // The recharge window is a direct child of the VIP window, so it is searched for among the
  // children by type. The same search after its close button must find nothing, while the VIP
  // window still has its parent.
  for (auto& c : v.getChildren())
    if (auto* w = dynamic_cast<ChargeLayer*>(c.get())) charge = w;
  ASSERT_TRUE(charge);
  EXPECT_GT(charge->getLocalZOrder(), GameVipShop::kLayoutZ);
  EXPECT_TRUE(ctx->rechargeController);
  driver.renderPNG("vip_with_charge");
  tap("button_closeBtn");
  driver.advance(0.2);
  for (auto& c : v.getChildren()) EXPECT_FALSE(dynamic_cast<ChargeLayer*>(c.get()));
  EXPECT_TRUE(v.getParent());
  EXPECT_EQ(text("AtlasLabel_curVip"), "1");
  tap("Button_close");
  driver.advance(0.2);
  EXPECT_FALSE(v.getParent());
}

}  // namespace
}  // namespace hall::childLayer
