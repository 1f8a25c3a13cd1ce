// The rebate window on its own, without a hall server: what the share
// utility's result leads to half a second later, a reward nobody here
// asked for, and the totals and settle button drawn from answers handed in.
#include "app/hall/rebate/view/RebateLayer.h"

#include <gtest/gtest.h>

#include "app/hall/base/third/ZxrShareUtil.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/nodes/LabelAtlas.h"
#include "engine/ui/Button.h"

namespace hall::rebate {
namespace {

using engine::Value;

// Opens a real window on the test context without a rebate controller or a stored QR path, so each
// test drives it only through its public calls and the bus.
class RebateLayerAlone : public testing::ThemedAppUiTest {
 protected:
  // The base set-up comes first because the context and the driver are used right after it. A
  // failed ASSERT here keeps the test body from running, so the tests use the window without a
  // null check.
  void SetUp() override {
    ThemedAppUiTest::SetUp();
    makeLoginServices();
    ASSERT_TRUE(ctx->shareUtil);
    RebateLayer::Services s;
    s.bus = &ctx->bus;
    s.share = ctx->shareUtil.get();
    s.design = ctx->design.get();
    window = RebateLayer::create(fw(), std::move(s));
    ASSERT_TRUE(window);
    window->showDialog();
    driver.advance(0.3, 0.05);
  }
  // The window holds raw pointers to the context's bus, share utility and design, so the fixture
  // lets go of it before the base takes its own things down.
  void TearDown() override {
    window.reset();
    ThemedAppUiTest::TearDown();
  }
  // Counts exact matches, so a test can tell one toast from a doubled one.
  std::size_t toastsSaying(std::string_view text) const {
    std::size_t n = 0;
    for (const auto& t : toasts()) n += t == text;
    return n;
  }

  std::shared_ptr<RebateLayer> window;
};

// Each result is checked on both sides of kOutcomeDelay (0.5 s): no toast at 0.4 s, exactly one at
// 0.6 s. The 3 s at the end of a round keep its toast out of the next one.
TEST_F(RebateLayerAlone, AFailedShareToastsItsReasonHalfASecondLater) {
  struct Case {
    const char* result;
    const char* toast;
  };
  for (Case c : {Case{"0", "分享取消"}, Case{"-100", "没有安装微信"}, Case{"-98", "没有安装QQ"}}) {
    window->onShareResultCallback(c.result);
    driver.advance(0.4, 0.05);
    EXPECT_EQ(toastsSaying(c.toast), 0u) << c.result << ": not before 0.5 s";
    driver.advance(0.2, 0.05);
    EXPECT_EQ(toastsSaying(c.toast), 1u) << c.result;
    driver.advance(3, 0.1);  // the toast goes
  }
}

// Closes at 0.2 s, inside the delay, then runs on to 1.2 s, well past the moment the toast would
// have come.
TEST_F(RebateLayerAlone, AClosedWindowDropsTheOutcome) {
  window->onShareResultCallback("0");
  driver.advance(0.2, 0.05);
  window->closeDialog();
  driver.advance(1, 0.05);
  EXPECT_EQ(toastsSaying("分享取消"), 0u);
}

// No share was started from this window, so neither the successful nor the failed reward on the
// shared bus may raise a toast.
TEST_F(RebateLayerAlone, ARewardThisWindowDidNotAskForShowsNothing) {
  ctx->bus.sendMsg(MSG_ACT_SHARE_SUCCESS, Value::record({{"name", "分享7"}, {"success", true}, {"shareId", 7}}));
  ctx->bus.sendMsg(MSG_ACT_SHARE_SUCCESS, Value::record({{"name", "分享7"}, {"success", false}, {"shareId", 7}}));
  driver.advance(0.2, 0.05);
  EXPECT_TRUE(toasts().empty());
}

TEST_F(RebateLayerAlone, InfoWithoutGamesDrawsTheTotalsAndNoTable) {
  window->showRebateData(Value::record({{"m_historyAward", 5}, {"m_takeAward", 0}, {"m_rebates", Value::list()}}));
  EXPECT_FALSE(window->rebateTable());
  auto* his = window->node("hisNum");
  // Fatal on failure, because the next line takes front() of the children, which is undefined for
  // an empty list.
  ASSERT_TRUE(his && his->getChildrenCount() == 1u);
  EXPECT_EQ(dynamic_cast<engine::LabelAtlas*>(his->getChildren().front().get())->getString(), "5");
  auto* settle = dynamic_cast<engine::Button*>(window->node("account_btn"));
  ASSERT_TRUE(settle);
  EXPECT_FALSE(settle->isEnabled()) << "nothing to settle";
  EXPECT_EQ(settle->normalImage().name, "share_anniu_hongse.png");
  // A later answer changes the label's text, not the label.
  window->showBalanceData(Value::record({{"m_historyAward", 1280}, {"m_takeAward", 70}}));
  // Still one child after the second answer: a label added per answer would make it two, drawn
  // over each other.
  ASSERT_EQ(his->getChildrenCount(), 1u);
  EXPECT_EQ(dynamic_cast<engine::LabelAtlas*>(his->getChildren().front().get())->getString(), "1280");
  EXPECT_TRUE(settle->isEnabled());
  EXPECT_EQ(settle->normalImage().name, "common_anniu_ls.png");
}

// The sum 0.1 + 0.2 is 0.30000000000000004 as a double; cut to 14 significant digits it reads
// "0.3". A null value reads "0", and text passes through untouched.
TEST_F(RebateLayerAlone, AnAmountIsShownAsItCame) {
  struct Case {
    Value v;
    const char* text;
  };
  for (const Case& c : {Case{Value(250), "250"}, Case{Value(0), "0"}, Case{Value(-35), "-35"},
                        Case{Value(12.5), "12.5"}, Case{Value(0.1 + 0.2), "0.3"}, Case{Value("1280"), "1280"},
                        Case{Value(), "0"}})
    EXPECT_EQ(RebateLayer::numberText(c.v), c.text) << c.v.dump();
}

}  // namespace
}  // namespace hall::rebate
