/*
 * Tests the loading dialog through ToolKitScreens and the framework's loading slot, the way
 * screens use it. The tests advance the driver's clock by hand, so they can stop just before or
 * just after a deadline and look at the dialog, the backdrop and the toasts. They cover the
 * delayed reveal, the time-out, early removal and replacement, input that must not close the
 * dialog, a scene change and the rendered picture.
 */
#include "app/hall/base/ui/LoadingView.h"

#include <gtest/gtest.h>

#include "app/hall/base/ui/TextTips.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/nodes/Label.h"

namespace hall {
namespace {

using testing::UiFrameworkTest;

class LoadingViewTest : public UiFrameworkTest {
 protected:
  // Null when nothing is recorded, and also when the recorded dialog is of another type.
  std::shared_ptr<ZxrLoadingDialog> loading() {
    return std::dynamic_pointer_cast<ZxrLoadingDialog>(fw.loadingDialog());
  }
  // Texts of the toasts on the running scene.
  std::vector<std::string> toasts() const {
    // Looks only at the scene's direct children, in child order; a toast nested deeper would not
    // be counted.
    std::vector<std::string> out;
    for (auto& c : driver.scene->getChildren())
      if (auto* t = dynamic_cast<SmallTipsDialog*>(c.get())) out.push_back(t->text());
    return out;
  }
};

TEST_F(LoadingViewTest, CoveredThenRevealedAsATopDialog) {
  ToolKitScreens::addLoadingDialog(fw, 10.0, "登录中...");
  auto dlg = loading();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->getLocalZOrder(), GlobalDefine::SO_BIG_NUMBER);
  EXPECT_EQ(scene->getTopDialog(), dlg);
  ASSERT_TRUE(dlg->animation() && dlg->label());
  EXPECT_EQ(dlg->animation()->name(), "res/tx/hall_loading");
  // An armature that has no animations cannot play, so that case is accepted too.
  EXPECT_TRUE(dlg->animation()->isPlaying() || dlg->animation()->animationCount() == 0);
  EXPECT_EQ(dlg->label()->getString(), "登录中...");
  EXPECT_EQ(dlg->label()->getFontSize(), 26);
  EXPECT_EQ(dlg->label()->getParent(), dlg->animation());
  const engine::Size anim = dlg->animation()->getContentSize();
  EXPECT_EQ(dlg->label()->getPosition(), (engine::Vec2{anim.width / 2, -ZxrLoadingDialog::kTextGap}))
      << "centred under the spinner";
  EXPECT_FLOAT_EQ(dlg->animation()->getPosition().x, dlg->box()->getContentSize().width / 2);

  std::uint8_t last = dlg->getBackdrop()->getOpacity();
  EXPECT_EQ(last, 0);
  // Five steps of 0.05 s reach 0.25 s, short of the reveal at 0.3 s. The opacity only has to never
  // fall from step to step; its exact values are left to the fade.
  for (double t = 0.05; t < 0.29; t += 0.05) {
    driver.advance(0.05);
    EXPECT_FALSE(dlg->label()->isVisible());
    EXPECT_FALSE(dlg->animation()->isVisible());
    EXPECT_GE(dlg->getBackdrop()->getOpacity(), last);
    last = dlg->getBackdrop()->getOpacity();
  }
  EXPECT_GT(last, 0);
  EXPECT_LT(last, 255);
  // This brings the clock to 0.35 s, past the reveal.
  driver.advance(0.1);
  EXPECT_TRUE(dlg->label()->isVisible());
  EXPECT_TRUE(dlg->animation()->isVisible());
  EXPECT_EQ(dlg->getBackdrop()->getOpacity(), 255);
}

TEST_F(LoadingViewTest, WithoutADurationTimesOutAtThreeSecondsWithTheToast) {
  ToolKitScreens::addLoadingDialog(fw);
  auto dlg = loading();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->duration(), 3);
  EXPECT_EQ(dlg->label()->getString(), "");
  // The two checks stand at 2.9 s and 3.1 s, on either side of the default 3 s.
  driver.advance(2.9);
  EXPECT_TRUE(ToolKitScreens::hasLoadingDialog(fw));
  EXPECT_TRUE(toasts().empty());
  driver.advance(0.2);
  EXPECT_FALSE(ToolKitScreens::hasLoadingDialog(fw));
  // The test's own pointer keeps the dialog alive after removal, so its missing parent can be
  // checked.
  EXPECT_FALSE(dlg->getParent());
  EXPECT_EQ(toasts(), (std::vector<std::string>{"加载超时，稍后请重试…"}));
}

TEST_F(LoadingViewTest, RemovedEarlyOrReplacedShowsNoToast) {
  ToolKitScreens::addLoadingDialog(fw, 1.0);
  driver.advance(0.5);
  ToolKitScreens::removeLoadingDialog(fw);
  EXPECT_FALSE(ToolKitScreens::hasLoadingDialog(fw));
  ToolKitScreens::removeLoadingDialog(fw);  // nothing recorded: nothing happens
  // Runs to 2.5 s, well past the 1 s deadline, to show that removal cancelled the timer.
  driver.advance(2);
  EXPECT_TRUE(toasts().empty());

  ToolKitScreens::addLoadingDialog(fw, 1.0);
  auto first = loading();
  driver.advance(0.5);
  ToolKitScreens::addLoadingDialog(fw, 5.0, "正在进入游戏，请稍等......");
  auto second = loading();
  EXPECT_NE(first, second);
  EXPECT_TRUE(first->isClosed());
  // The first dialog would have timed out at 1 s and the clock is now at 2 s, while the second has
  // used 1.5 s of its 5.
  driver.advance(1.5);  // past the first one's deadline
  EXPECT_TRUE(toasts().empty());
  EXPECT_EQ(loading(), second);
  EXPECT_TRUE(second->isShown());
}

TEST_F(LoadingViewTest, BackKeyAndBackdropTapLeaveIt) {
  // With three pages on the stack, a back key that got past the dialog would have a page to pop,
  // and the count of 3 below would fail.
  auto p = pushNow("root");
  pushNow("second");
  pushNow("third");
  ToolKitScreens::addLoadingDialog(fw, 10.0);
  // Waits until the content is revealed, so the key and the tap meet the dialog in its settled
  // state.
  driver.advance(0.4);
  driver.pressKey(engine::KeyCode::Back);
  driver.advance(0.1);
  EXPECT_TRUE(ToolKitScreens::hasLoadingDialog(fw));
  EXPECT_EQ(stack().layers().size(), 3u);
  driver.tapAt({20, 20});
  EXPECT_TRUE(ToolKitScreens::hasLoadingDialog(fw));
  (void)p;
}

TEST_F(LoadingViewTest, GoneWithItsSceneLeavesNoRecord) {
  ToolKitScreens::addLoadingDialog(fw, 10.0);
  EXPECT_TRUE(ToolKitScreens::hasLoadingDialog(fw));
  // Nothing removes the dialog explicitly here: leaving the scene must clear the record by itself.
  switchScene("Next");
  driver.advance(0.1);
  EXPECT_FALSE(ToolKitScreens::hasLoadingDialog(fw));
}

TEST_F(LoadingViewTest, RenderedWithAndWithoutText) {
  ToolKitScreens::addLoadingDialog(fw, 10.0, "加载中...");
  driver.advance(0.4);
  EXPECT_FALSE(driver.renderPNG("loading_text").empty());
  // The backdrop darkens the white clear colour.
  driver.render({1280, 720}, {255, 255, 255, 255});
  // The corner lies far from the centred box, so only the backdrop can have darkened it from 255.
  auto corner = driver.readPixel({20, 20});
  EXPECT_LT(corner.r, 200);
  ToolKitScreens::addLoadingDialog(fw, 10.0);
  driver.advance(0.4);
  EXPECT_FALSE(driver.renderPNG("loading_plain").empty());
}

}  // namespace
}  // namespace hall
