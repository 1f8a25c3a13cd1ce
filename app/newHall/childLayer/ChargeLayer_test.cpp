/*
 * Drives the recharge window with simulated taps and typing, and checks what it shows and which
 * orders it places. The fixture opens it with a pay function that records its arguments and with
 * the test context's bus, so an order lands in a vector and a refusal can be sent by hand. The
 * window tests call open first, then tap, advance the driver and look at the nodes. The contact
 * dialog is built directly, and the last test asks the view registry for the window as the hall
 * does.
 */
#include "app/newHall/childLayer/ChargeLayer.h"

#include <gtest/gtest.h>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/newHall/message/RechargeController.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace hall::childLayer {
namespace {

// One recorded call of the pay function. The memberwise comparison lets a test match the whole
// list, so a missing or doubled order fails as well as a wrong field.
struct Order {
  std::int64_t row;
  std::uint32_t yuan;
  int goods;
  bool operator==(const Order&) const = default;
};

class ChargeLayerTest : public testing::ThemedAppUiTest {
 protected:
  // Must run before the helpers below, which dereference layer. The check is an EXPECT because
  // gtest's ASSERT macros need a function returning void.
  ChargeLayer& open() {
    ChargeLayer::Services services{[this](std::int64_t row, std::uint32_t yuan, int goods) {
                                     orders.push_back({row, yuan, goods});
                                     return true;
                                   },
                                   &ctx->bus};
    layer = ChargeLayer::create(fw(), std::move(services));
    EXPECT_TRUE(layer);
    layer->open(ACTION_TYPE_LAYER::NONE, *scene);
    driver.advance(0.1);
    return *layer;
  }
  // Drops the window while the bus and the orders vector it refers to still exist, so the base
  // class tears down last. layer is null in a test that never called open.
  void TearDown() override {
    if (layer) layer->removeFromParent();
    layer.reset();
    ThemedAppUiTest::TearDown();
  }
  // Null when the node is missing or is not a text field.
  engine::TextField* field() { return dynamic_cast<engine::TextField*>(layer->node("textField_payField")); }
  // A missing node counts as hidden, so EXPECT_FALSE on this proves something only for names the
  // layout test below finds.
  bool visible(std::string_view name) { return layer->node(name) && layer->node(name)->isVisible(); }
  // Counts from 0: tapTab(1) is the amount tab. A failed ASSERT leaves just this helper, and the
  // calling test goes on.
  void tapTab(std::size_t i) {
    auto tabs = layer->tabs();
    ASSERT_LT(i, tabs.size());
    driver.tapAt(engine::testing::UiDriver::centreOf(*tabs[i]));
    driver.advance(0.05);
  }
  // Opens the amount tab and runs the steps: "#n" taps preset n, "clear"
  // the clear button, anything else is typed.
  void run(std::initializer_list<std::string_view> steps) {
    for (std::string_view step : steps) {
      if (step.starts_with('#')) {
        // "#100" becomes a tap on "Button_100".
        driver.tap("Button_" + std::string(step.substr(1)));
      } else if (step == "clear") {
        driver.tap("button_clearInputBtn");
      } else {
        // The screen's field takes text through the context's input focus.
        ASSERT_TRUE(driver.tap("textField_payField") && field()->isAttached());
        ctx->ui->textInput.insertText(step);
      }
      driver.advance(0.05);
    }
    // The press belongs to the helper, so a case lists just what happens before it.
    driver.tap("button_payBtn");
    driver.advance(0.05);
  }

  std::shared_ptr<ChargeLayer> layer;
  std::vector<Order> orders;
};

TEST_F(ChargeLayerTest, OpensOnTheBackupTabWithTheAmountEntryHidden) {
  auto& c = open();
  ASSERT_EQ(c.tabs().size(), 2u);
  EXPECT_TRUE(c.tabs()[0]->findDescendant("light")->isVisible());
  EXPECT_FALSE(c.tabs()[1]->findDescendant("light")->isVisible());
  EXPECT_TRUE(visible("panel_beiYongPanel"));
  EXPECT_FALSE(visible("panel_samplePayPanel"));
  EXPECT_FALSE(visible("sprite_notInputTitle"));
  EXPECT_FALSE(visible("text_readonlyInput"));
  EXPECT_EQ(c.rmb(), "0");
  driver.renderPNG("charge_opened");
}

TEST_F(ChargeLayerTest, TheLayoutHoldsEveryNodeTheWindowNames) {
  open();
  for (std::string_view name :
       {"center", "image_Bg", "Image_1", "listView_tabBtnList", "panel_tabItem", "panel_beiYongPanel",
        "panel_samplePayPanel", "image_contentAlipay", "panel_vipPayPanel", "sprite_notInputTitle",
        "text_readonlyInput", "image_inputBg", "textField_payField", "node_btnCont", "button_closeBtn",
        "button_clearInputBtn", "button_payBtn", "Button_10", "Button_30", "Button_50", "Button_100", "Button_200",
        "Button_500"})
    EXPECT_TRUE(layer->node(name)) << name;
  ASSERT_TRUE(field());
  EXPECT_EQ(field()->getPlaceHolder(), ChargeLayer::kPlaceholder);
}

TEST_F(ChargeLayerTest, TheContactDialogCopiesTheIdAndOpensWeChat) {
  std::vector<std::string> copied;
  int opened = 0;
  // Both callbacks write to this test's locals by reference. The comma expression counts the
  // opening, then returns true.
  auto dlg = std::make_shared<ChargSecLayer>(
      fw(), "kefu_01", "客服微信",
      [&](std::string_view text) {
        copied.emplace_back(text);
        return true;
      },
      [&] { return ++opened, true; });
  for (std::string_view name : {"text_1", "Text_17", "btn_share", "btn_close"}) EXPECT_TRUE(dlg->node(name)) << name;
  dlg->showDialog();
  driver.advance(0.5);
  EXPECT_EQ(dynamic_cast<engine::Text*>(dlg->node("text_1"))->getString(), "微信：kefu_01");
  EXPECT_EQ(dynamic_cast<engine::Text*>(dlg->node("Text_17"))->getString(), "客服微信");
  driver.tap("btn_share");
  driver.advance(0.1);
  // The bare id is copied, without the "微信：" that the label puts before it.
  EXPECT_EQ(copied, std::vector<std::string>{"kefu_01"});
  EXPECT_EQ(opened, 1);
  driver.tap("btn_close");
  driver.advance(0.5);
  EXPECT_TRUE(dlg->isClosed());
}

TEST_F(ChargeLayerTest, TheTabsSwitchThePanels) {
  auto& c = open();
  tapTab(1);
  EXPECT_TRUE(visible("panel_samplePayPanel"));
  EXPECT_FALSE(visible("panel_beiYongPanel"));
  EXPECT_TRUE(c.tabs()[1]->findDescendant("light")->isVisible());
  EXPECT_FALSE(c.tabs()[0]->findDescendant("light")->isVisible());
  driver.tap("Button_100");
  driver.renderPNG("charge_amount_tab");
  // Going back with an amount already chosen must hide the entry panel just the same.
  tapTab(0);
  EXPECT_FALSE(visible("panel_samplePayPanel"));
  EXPECT_TRUE(visible("panel_beiYongPanel"));
}

TEST_F(ChargeLayerTest, ThePayButtonOrdersTheFieldsWholeYuanAndRefusesAnythingElse) {
  // ordered is the yuan expected in the order. When it is empty, no order may be placed and toast
  // is the text expected last.
  struct Case {
    std::initializer_list<std::string_view> steps;
    std::optional<std::uint32_t> ordered;
    std::string_view toast;
  };
  // The upper bound is tried from both sides: 4294967295 fits 32 unsigned bits and is ordered,
  // 4294967296 is refused. "0100" would be in range as a number but fails for its leading zero. An
  // emptied field has its own toast, apart from the one for a bad amount.
  const Case cases[] = {
      {{"#100"}, 100, ""},
      {{"#100", "clear", "250"}, 250, ""},
      {{"#100", "clear"}, std::nullopt, ChargeLayer::kNoAmount},
      {{"5"}, 5, ""},
      {{"4294967295"}, 4294967295u, ""},
      {{"-5"}, std::nullopt, ChargeLayer::kBadAmount},
      {{"1.5"}, std::nullopt, ChargeLayer::kBadAmount},
      {{"abc"}, std::nullopt, ChargeLayer::kBadAmount},
      {{"4294967296"}, std::nullopt, ChargeLayer::kBadAmount},
      {{"0100"}, std::nullopt, ChargeLayer::kBadAmount},
      {{"0"}, std::nullopt, ChargeLayer::kBadAmount},
  };
  open();
  // One window serves the whole table, and its amount tab has to be showing before run can tap the
  // buttons there.
  tapTab(1);
  for (const Case& k : cases) {
    orders.clear();
    // Empties what the previous case left in the field, which typed text could otherwise join.
    driver.tap("button_clearInputBtn");
    run(k.steps);
    std::string what(*k.steps.begin());
    if (k.ordered) {
      EXPECT_EQ(orders, (std::vector<Order>{{51, *k.ordered, GlobalDefine::GoodsType::Coin}})) << what;
    } else {
      EXPECT_TRUE(orders.empty()) << what;
      auto shown = toasts();
      // The list may still hold toasts of earlier cases, so the newest one is compared.
      ASSERT_FALSE(shown.empty()) << what;
      EXPECT_EQ(shown.back(), k.toast) << what;
    }
  }
}

TEST_F(ChargeLayerTest, ARefusalShowsWhileTheWindowIsOpenAndTheCloseButtonRemovesIt) {
  open();
  ctx->bus.sendMsg(MSG_RECHARGE_RESULT, 1, "订单已存在");
  driver.advance(0.05);
  ASSERT_FALSE(toasts().empty());
  EXPECT_EQ(toasts().back(), "订单已存在");
  driver.tap("button_closeBtn");
  driver.advance(0.1);
  EXPECT_FALSE(layer->getParent());
  // This text differs from the first one, so an older toast still in the list cannot pass for a
  // reaction to this message.
  ctx->bus.sendMsg(MSG_RECHARGE_RESULT, 1, "未知错误");
  driver.advance(0.05);
  EXPECT_NE(toasts().back(), "未知错误") << "a closed window listens no more";
}

TEST_F(ChargeLayerTest, TheHallsPathMakesTheControllerOnceAndReusesIt) {
  // Without this starting state the test could not tell that opening the window made the
  // controller.
  EXPECT_FALSE(ctx->rechargeController);
  auto first = fw().registry().createWindow(ChargeLayer::kModule);
  ASSERT_TRUE(std::dynamic_pointer_cast<ChargeLayer>(first));
  // Kept as a bare pointer to compare identity after the second opening; the context stays the
  // owner.
  RechargeController* made = ctx->rechargeController.get();
  ASSERT_TRUE(made);
  auto second = fw().registry().createWindow(ChargeLayer::kModule);
  ASSERT_TRUE(second);
  EXPECT_EQ(ctx->rechargeController.get(), made);
}

}  // namespace
}  // namespace hall::childLayer
