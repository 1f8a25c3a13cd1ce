/*
 * Runs dialogs through the framework fixture and checks their z-order, the view and dialog lists,
 * the marquee, backdrop touches and the grow effect. Time is moved by hand through the driver, and
 * the steps are sized against the 0.1 s marquee check and the 0.1 s grow time. The z-order tests
 * compare exact numbers, so they rely on a counter that hands out 100001 first, or set it
 * themselves.
 */
#include "app/hall/base/ui/ZxrDialog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/hall/base/ui/UIAdapter.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/ui/Layout.h"

namespace hall {
namespace {

using testing::TestDialog;

class DialogTest : public testing::UiFrameworkTest {
 protected:
  // Index of each node in the scene's drawing order.
  std::vector<engine::Node*> drawOrder() {
    std::vector<engine::Node*> out;
    scene->forEachInDrawOrder([&](engine::Node& n) { out.push_back(&n); });
    return out;
  }
  // A node that isn't drawn gives the length of the list, one past the last valid index.
  std::size_t drawIndex(const engine::Node* n) {
    auto order = drawOrder();
    return std::size_t(std::find(order.begin(), order.end(), n) - order.begin());
  }
};

TEST_F(DialogTest, DialogsAndPagesShareTheCounter) {
  auto d1 = dialog(), d2 = dialog();
  d1->showDialog();
  EXPECT_EQ(d1->getLocalZOrder(), 100001);
  auto p = pushNow("between");
  EXPECT_EQ(p->getLocalZOrder(), 100002);
  d2->showDialog();
  EXPECT_EQ(d2->getLocalZOrder(), 100003);
  // Tags are taken at construction and z-orders at showing, so the tags are neighbours although
  // the page took the z-order between the two dialogs.
  EXPECT_EQ(d1->getDialogTag() + 1, d2->getDialogTag());
  EXPECT_TRUE(log.contains("create a dialog with tag: "));
}

TEST_F(DialogTest, ATopDialogStaysLastAndTheNextDialogGoesBeforeIt) {
  auto below = dialog();
  below->showDialog();
  auto top = dialog();
  top->setTopDialog();
  top->showDialog();
  EXPECT_EQ(top->getLocalZOrder(), GlobalDefine::SO_BIG_NUMBER);
  EXPECT_EQ(fw.curGlobalZOrder(), 100002) << "a top dialog still advances the counter";
  auto next = dialog();
  next->showDialog();
  EXPECT_EQ(next->getLocalZOrder(), 100003);
  std::vector<std::shared_ptr<ZxrDialog>> expect{below, next, top};
  // The dialog shown last sits in the middle, because the top dialog keeps the end of both the
  // scene's list and the framework's.
  EXPECT_EQ(scene->getDialogs(), expect);
  auto views = fw.views();
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[1], next);
  EXPECT_EQ(views[2], top);
  // Closing an ordinary dialog leaves the top-dialog record.
  next->closeDialog();
  EXPECT_EQ(scene->getTopDialog(), top);
  top->closeDialog();
  EXPECT_FALSE(scene->getTopDialog());
  EXPECT_EQ(fw.views().size(), 1u);
}

TEST_F(DialogTest, PastTheCapDialogsTieAndDrawInOrderUnderTheToasts) {
  // Starts just short of the cap: the first show gets 16777214, and the next two get the same
  // value instead of rising further.
  fw.setCurGlobalZOrder(UiFramework::kZOrderClamp - 2);
  auto d1 = dialog(), d2 = dialog(), d3 = dialog();
  d1->showDialog();
  d2->showDialog();
  d3->showDialog();
  EXPECT_EQ(d1->getLocalZOrder(), 16777214);
  EXPECT_EQ(d2->getLocalZOrder(), 16777214);
  EXPECT_EQ(d3->getLocalZOrder(), 16777214);
  EXPECT_EQ(fw.curGlobalZOrder(), 16777215);
  auto p = pushNow("late");
  EXPECT_EQ(p->getLocalZOrder(), 16777214);
  auto toast = engine::Node::create();
  scene->addChild(toast, 16777215);
  // With equal z-orders, the order of adding decides which is drawn first.
  EXPECT_LT(drawIndex(d1.get()), drawIndex(d2.get()));
  EXPECT_LT(drawIndex(d2.get()), drawIndex(d3.get()));
  EXPECT_LT(drawIndex(p.get()), drawIndex(toast.get()));
  // A fixed z-order wins over the counter and the top mark.
  auto fixed = dialog();
  fixed->setTopDialog();
  fixed->setDialogZorder(16777215);
  fixed->showDialog();
  EXPECT_EQ(fixed->getLocalZOrder(), 16777215);
}

TEST_F(DialogTest, TheMarqueeHidesFromShowToClose) {
  auto marquee = engine::Node::create();
  scene->addChild(marquee, 999999, ZxrDialog::kMarqueeTag);
  auto d1 = dialog();
  // Spans three check periods, so a timer started by the constructor would already have hidden the
  // marquee.
  driver.advance(0.3);
  EXPECT_TRUE(marquee->isVisible()) << "constructed, not shown: nothing changes";
  d1->showDialog();
  EXPECT_FALSE(marquee->isVisible());
  marquee->setVisible(true);  // something shows it again
  // Just past one 0.1 s period, enough for a single check to run.
  driver.advance(0.11);
  EXPECT_FALSE(marquee->isVisible()) << "the 0.1-s check hides it again";
  auto d2 = dialog();
  d2->showDialog();
  // Closing shows the marquee at once even though d2 is open; d2's own timer hides it again on its
  // next tick.
  d1->closeDialog();
  EXPECT_TRUE(marquee->isVisible()) << "shown by the close";
  driver.advance(0.11);
  EXPECT_FALSE(marquee->isVisible()) << "the other open dialog hides it";
  d2->closeDialog();
  // Several periods pass, so a timer left over from either dialog would show up here as a hidden
  // marquee.
  driver.advance(0.5);
  EXPECT_TRUE(marquee->isVisible());
}

TEST_F(DialogTest, TheBackdropClosesUnlessTouchIsOffAndTheCallbackRunsOnce) {
  auto d = dialog();
  int closes = 0;
  d->setCloseCallback([&](ZxrDialog&) { ++closes; });
  d->enableTouch(false);
  d->showDialog();
  driver.advance(0.2);
  // The point lies on the backdrop, well outside the centred content, so only the touch setting
  // decides whether the dialog closes.
  driver.tapAt({50, 50});
  EXPECT_TRUE(d->getParent());
  d->enableTouch(true);
  driver.tapAt({50, 50});
  EXPECT_FALSE(d->getParent());
  EXPECT_TRUE(log.contains("close a dialog which tag is: "));
  // The dialog is already closed, so this returns early and the callback count stays at 1.
  d->closeDialog();
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(scene->getDialogs().empty());
}

TEST_F(DialogTest, WithMountNoneTheBackdropIsClearAndStillSwallowsTaps) {
  auto page = pushNow("page");
  int taps = 0;
  auto button = engine::Layout::create(driver.ui);
  button->setContentSize({100, 100});
  button->setTouchEnabled(true);
  button->addClickEventListener([&](engine::Widget&) { ++taps; });
  page->addChild(button);
  auto d = dialog();
  d->setMountMode(DIALOGMOUNT::NONE);
  // With tap-to-close off, the first tap can't remove the dialog, so a count of 0 means the
  // backdrop took the touch.
  d->enableTouch(false);
  d->showDialog();
  auto* backdrop = dynamic_cast<engine::Layout*>(d->getBackdrop());
  ASSERT_TRUE(backdrop);
  EXPECT_EQ(backdrop->getBackGroundColorOpacity(), 0);
  driver.tapAt({50, 50});
  EXPECT_EQ(taps, 0);
  d->closeDialog();
  // The same tap now reaches the button, which shows that the dialog was what blocked it before.
  driver.tapAt({50, 50});
  EXPECT_EQ(taps, 1);
}

TEST_F(DialogTest, TheBlockerIsOneContentlessDialog) {
  fw.showTransParentDlg();
  auto blocker = fw.transParentDlg();
  ASSERT_TRUE(blocker);
  fw.showTransParentDlg();
  EXPECT_EQ(fw.transParentDlg(), blocker);
  // The blocker has no content to grow, so showEffect logs this line each time it runs; one entry
  // means the second show call did not replay it.
  EXPECT_EQ(log.count("[ERROR]: get nil when attempt to get Animation node for showing dialog"), 1u);
  fw.hideTransParentDlg();
  EXPECT_FALSE(fw.transParentDlg());
  EXPECT_FALSE(blocker->getParent());
  fw.hideTransParentDlg();  // nothing shown: nothing happens
  fw.removeLoadingDialog();
  EXPECT_FALSE(fw.hasLoadingDialog());
}

TEST_F(DialogTest, ADialogGrowsInCentredOverAPageUnderItsDarkerBackdrop) {
  auto page = pushNow("page");
  auto fill = engine::Layout::create(driver.ui);
  fill->setContentSize({1280, 720});
  fill->setBackGroundColorType(engine::BackGroundColorType::Solid);
  fill->setBackGroundColor({200, 120, 40});
  page->addChild(fill);
  auto d = dialog();
  d->showDialog();
  EXPECT_NEAR(d->content->getScaleX(), 0, 0.01f);
  // Half of the 0.1 s grow time, so the scale should be near 0.5; the next step completes it.
  driver.clock.advance(0.05);
  EXPECT_NEAR(d->content->getScaleX(), 0.5f, 0.02f);
  driver.clock.advance(0.05);
  EXPECT_NEAR(d->content->getScaleX(), 1, 0.01f);
  EXPECT_FALSE(driver.renderPNG("dialog_over_page").empty());
  engine::Color4B corner = driver.readPixel({60, 60});
  // The page's red is 200, so the blended value must fall between 20 and 120: darker than the
  // page, yet not black.
  EXPECT_LT(corner.r, 200 * 0.6) << "the backdrop darkens the page";
  EXPECT_GT(corner.r, 20) << "the page still shows through";
  engine::Color4B centre = driver.readPixel({640, 360});
  EXPECT_EQ(centre.r, 255);
  EXPECT_EQ(centre.g, 255);
  // The content is 400 x 300 about the centre.
  EXPECT_EQ(driver.readPixel({640 - 195, 360}).g, 255);
  // Half the width is 200, which puts the left edge at x = 440. The sample at 445 is inside the
  // white content, and this one at 435 is outside, over the darkened page.
  EXPECT_LT(driver.readPixel({640 - 205, 360}).g, 255);
}

TEST_F(DialogTest, TheDialogLayoutLoadsWithItsBackdrop) {
  auto root = fw.adapter().createNode(ZxrDialog::kLayout);
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->getChildByName("layout_main@bg"));
  // Order matters here: the child is found as "layout_main@bg" before adapter() and as
  // "layout_main" after it, the name the dialog's constructor and touch handler depend on.
  EXPECT_TRUE(fw.adapter().adapter(root.get()));
  auto* backdrop = dynamic_cast<engine::Widget*>(root->getChildByName("layout_main"));
  ASSERT_TRUE(backdrop);
  EXPECT_TRUE(backdrop->isTouchEnabled());
  EXPECT_TRUE(log.contains("UIAdapter:createNode: "));
}

}  // namespace
}  // namespace hall
