/*
 * Pushes and pops test pages under a hand-moved clock and compares position, scale, visibility and
 * list sizes at chosen moments. The screen is 1280 by 720 and a transition takes 0.15 s, so a step
 * of 0.075 s lands exactly halfway through a linear move. Later tests ask for navigation in the
 * middle of a transition, return to the root and drop marked pages. They look at both the stack's
 * list and the framework's view stack, as a page dropped from one must leave the other.
 */
#include "app/hall/base/ui/StackLayerManager.h"

#include <gtest/gtest.h>

#include "app/hall/base/ui/ViewNavigator.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/base/ErrorGuard.h"

namespace hall {
namespace {

using testing::TestPage;

struct Pose {
  float x, y, scale;
};
// One animation sampled at its start, middle and end. The other page gets only x values, because
// it moves sideways or not at all.
struct TransitionCase {
  const char* name;
  int ani;
  Pose moving[3];  // the pushed (popped) page at 0, 0.075, 0.15 s
  float otherX[3];  // the page below (the new top) at the same times
};

// Allows half a pixel and 0.01 of scale for rounding. Only the x scale is read.
void expectPose(const engine::Node& n, const Pose& p, const std::string& where) {
  EXPECT_NEAR(n.getPosition().x, p.x, 0.5f) << where;
  EXPECT_NEAR(n.getPosition().y, p.y, 0.5f) << where;
  EXPECT_NEAR(n.getScaleX(), p.scale, 0.01f) << where;
}

class StackLayerTest : public testing::UiFrameworkTest {
 protected:
  // The pages of the global view stack (the blocker is a dialog there too).
  std::vector<std::shared_ptr<ViewBase>> pages() {
    std::vector<std::shared_ptr<ViewBase>> out;
    for (auto& v : fw.views())
      if (v->getType() == "StackLayer") out.push_back(v);
    return out;
  }
};

// The middle column is the mean of the outer two: 1280 gives 640, -720 gives -360, and a scale
// from 0.2 to 1 passes 0.6.
const TransitionCase kPushes[] = {
    {"RIGHT_TO_LEFT", STACKANI::RIGHT_TO_LEFT, {{1280, 0, 1}, {640, 0, 1}, {0, 0, 1}}, {0, -640, -1280}},
    {"ZERO_TO_WHOLE", STACKANI::ZERO_TO_WHOLE, {{0, 0, 0.2f}, {0, 0, 0.6f}, {0, 0, 1}}, {0, 0, 0}},
    {"BOTTOM_TO_TOP", STACKANI::BOTTOM_TO_TOP, {{0, -720, 1}, {0, -360, 1}, {0, 0, 1}}, {0, 0, 0}},
};
// Each row is the matching push read backwards, for the popped page as well as for the new top.
const TransitionCase kPops[] = {
    {"RIGHT_TO_LEFT", STACKANI::RIGHT_TO_LEFT, {{0, 0, 1}, {640, 0, 1}, {1280, 0, 1}}, {-1280, -640, 0}},
    {"ZERO_TO_WHOLE", STACKANI::ZERO_TO_WHOLE, {{0, 0, 1}, {0, 0, 0.6f}, {0, 0, 0.2f}}, {0, 0, 0}},
    {"BOTTOM_TO_TOP", STACKANI::BOTTOM_TO_TOP, {{0, 0, 1}, {0, -360, 1}, {0, -720, 1}}, {0, 0, 0}},
};

TEST_F(StackLayerTest, PushMovesBothPagesBehindTheBlockerThenHidesThePageBelow) {
  for (const auto& c : kPushes) {
    SCOPED_TRACE(c.name);
    auto root = pushNow("root");
    auto top = page("top");
    ASSERT_EQ(stack().pushStackLayer(top, ani(c.ani)), top);
    EXPECT_EQ(top->getPushAnimation(), c.ani);
    for (int i = 0; i < 3; ++i) {
      // Step 0 is checked before any time passes, which proves the start pose is set by the push
      // itself and not by the first tick.
      if (i) driver.clock.advance(0.075);
      expectPose(*top, c.moving[i], "pushed at step " + std::to_string(i));
      EXPECT_NEAR(root->getPosition().x, c.otherX[i], 0.5f) << "below at step " << i;
      if (i < 2) {
        EXPECT_TRUE(stack().getAnimating());
        EXPECT_TRUE(fw.transParentDlg()) << "blocker while moving";
        EXPECT_TRUE(root->isVisible());
      }
    }
    EXPECT_FALSE(stack().getAnimating());
    EXPECT_FALSE(fw.transParentDlg());
    EXPECT_FALSE(root->isVisible());
    EXPECT_EQ(top->ends, 1);
    // Clears the stage for the next row: the pop plays the reverse animation, so it needs time to
    // end, and a new scene gives an empty stack where the next first page is a root again.
    stack().pop2RootLayer();
    driver.advance(0.2);
    root->removeFromParent();
    switchScene("next");
  }
}

TEST_F(StackLayerTest, PopPlaysThePushReversedAndRevealsThePageBelowFirst) {
  for (const auto& c : kPops) {
    SCOPED_TRACE(c.name);
    auto root = pushNow("root");
    auto top = page("top");
    stack().pushStackLayer(top, ani(c.ani));
    driver.advance(0.2);
    ASSERT_FALSE(root->isVisible());
    ASSERT_EQ(stack().popStackLayer(), root);
    EXPECT_TRUE(root->isVisible()) << "revealed before the popped page moves";
    EXPECT_EQ(pages().size(), 1u) << "the popped page leaves the view stack at once";
    for (int i = 0; i < 3; ++i) {
      if (i) driver.clock.advance(0.075);
      // At the last step the popped page has already left the scene, so its parent is checked
      // after the loop instead of its pose.
      if (i < 2) {
        expectPose(*top, c.moving[i], "popped at step " + std::to_string(i));
        EXPECT_TRUE(fw.transParentDlg());
      }
      EXPECT_NEAR(root->getPosition().x, c.otherX[i], 0.5f) << "new top at step " << i;
    }
    EXPECT_FALSE(top->getParent()) << "removed at the end of its pop";
    EXPECT_FALSE(fw.transParentDlg());
    EXPECT_FALSE(stack().getAnimating());
    EXPECT_EQ(top->ends, 1) << "no hook after a pop";
    switchScene("next");
  }
}

TEST_F(StackLayerTest, TheRootNeverAnimatesAndEndsBeforeEnteringTheViewStack) {
  auto root = page("root");
  // Asks for a slide on purpose, to show that the first page ignores it and records NONE.
  ASSERT_EQ(stack().pushStackLayer(root, ani(STACKANI::RIGHT_TO_LEFT)), root);
  EXPECT_EQ(root->ends, 1);
  // The hook ran during the push, before the page was appended to the view stack; the next check
  // finds it there afterwards.
  EXPECT_FALSE(root->inViewStackAtEnd);
  EXPECT_EQ(fw.newestView(), root);
  EXPECT_EQ(root->getPushAnimation(), STACKANI::NONE);
  EXPECT_FALSE(stack().getAnimating());
  EXPECT_FALSE(fw.transParentDlg());
  EXPECT_EQ(root->getScene(), scene);
}

TEST_F(StackLayerTest, NoneShowsAtOnceAndShowPreLayerKeepsThePageBelow) {
  auto root = pushNow("root");
  auto second = pushNow("second");
  EXPECT_FALSE(root->isVisible());
  auto third = page("third");
  stack().pushStackLayer(third, engine::Value::record({{"_animation", STACKANI::BOTTOM_TO_TOP}, {"_showPreLayer", true}}));
  driver.advance(0.2);
  EXPECT_TRUE(second->isVisible());
  EXPECT_TRUE(third->getShowPreLayer());
  // Without _animation a push rises from the bottom.
  auto fourth = page("fourth");
  stack().pushStackLayer(fourth);
  EXPECT_EQ(fourth->getPushAnimation(), STACKANI::BOTTOM_TO_TOP);
  // No time has passed since the push, so the page still stands one screen height below.
  EXPECT_NEAR(fourth->getPosition().y, -720, 0.5f);
}

TEST_F(StackLayerTest, APushMidTransitionIsRefusedAndTheHandedPageIsNotKept) {
  int made = 0;
  fw.registry().registerView("app.test.Made", [&](const engine::Value&) {
    ++made;
    return std::make_shared<TestPage>(fw);
  });
  pushNow("root");
  stack().pushStackLayer(page("moving"), ani(STACKANI::BOTTOM_TO_TOP));
  auto late = page("late");
  std::weak_ptr<TestPage> weak = late;
  EXPECT_FALSE(stack().pushStackLayer(late, ani(STACKANI::NONE)));
  // A handed page is logged by its class name, a page asked for by path with that path. The tab is
  // what the log puts between its parts.
  EXPECT_TRUE(log.contains("push refused during a transition: \tTestPage"));
  EXPECT_FALSE(stack().pushStackLayer("app.test.Made"));
  EXPECT_TRUE(log.contains("push refused during a transition: \tapp.test.Made"));
  // The refusal comes before the factory is called, so no page was built for the path.
  EXPECT_EQ(made, 0);
  EXPECT_FALSE(stack().popStackLayer());
  // Dropping the test's own reference must be enough to destroy the page, which shows that the
  // refused push kept none.
  late.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(stack().size(), 2u);
  EXPECT_EQ(pages().size(), 2u);
}

TEST_F(StackLayerTest, AnUnknownPathGoesToTheErrorHandlerAndChangesNothing) {
  std::vector<std::string> errors;
  engine::setErrorHandler([&](std::string_view, std::string_view m) { errors.emplace_back(m); });
  pushNow("root");
  EXPECT_FALSE(stack().pushStackLayer("app.hall.none.Missing"));
  // The handler writes to a local vector by reference, so it has to be taken out before the test
  // ends.
  engine::setErrorHandler({});
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("app.hall.none.Missing"), std::string::npos);
  // A failed push must not leave the flag up, or later pushes would be refused.
  EXPECT_FALSE(stack().getAnimating());
  EXPECT_EQ(stack().size(), 1u);
}

TEST_F(StackLayerTest, PagesByPathGetTheRecordAndASrcPrefixIsDropped) {
  // The lookup below uses neither the leading src nor the doubled dot, so both must be evened out
  // for the two spellings to meet.
  fw.registry().registerView("src.app.test..Page",
                             [&](const engine::Value& p) { return std::make_shared<TestPage>(fw, p); });
  auto p = stack().pushStackLayer("app.test.Page", engine::Value::record({{"_funcId", 12}}));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->getParams().getInt("_funcId"), 12);
}

TEST_F(StackLayerTest, ABackBroadcastMidPushPopsOnceThePushHasEnded) {
  auto root = pushNow("root");
  auto top = page("top");
  stack().pushStackLayer(top, ani(STACKANI::BOTTOM_TO_TOP));
  // Goes through the navigator, which queues the pop; popStackLayer called directly would be
  // refused here.
  fw.navigator().popLayer();
  EXPECT_EQ(stack().size(), 2u);
  EXPECT_EQ(stack().pendingCount(), 1u);
  // Exactly one push duration: the push ends, and the queued pop has started but not moved far
  // enough to finish.
  driver.clock.advance(0.15);
  EXPECT_EQ(top->ends, 1) << "the push ended first";
  EXPECT_EQ(stack().size(), 1u) << "then the pop started";
  EXPECT_TRUE(stack().getAnimating());
  driver.clock.advance(0.15);
  EXPECT_FALSE(top->getParent());
  EXPECT_TRUE(root->isVisible());
}

TEST_F(StackLayerTest, WaitingNavigationIsDroppedWithItsScene) {
  fw.registry().registerView("app.test.Page", [&](const engine::Value& p) { return std::make_shared<TestPage>(fw, p); });
  pushNow("root");
  stack().pushStackLayer(page("top"), ani(STACKANI::BOTTOM_TO_TOP));
  fw.navigator().pushLayer("app.test.Page", {});
  // Lets the first scene go while the push is still waiting; its stack manager writes the log line
  // as it is destroyed.
  switchScene("other");
  EXPECT_TRUE(log.contains("dropped, its scene is gone: \tpush app.test.Page"));
}

TEST_F(StackLayerTest, PopToRootOverFourPagesRevealsTheRootWithTheTopsReverse) {
  auto p1 = pushNow("1"), p2 = pushNow("2"), p3 = pushNow("3");
  auto p4 = page("4");
  // Only the top page's animation matters for the way back. The pages under it were pushed without
  // sliding, so the root's x of -1280 below is set by the pop.
  stack().pushStackLayer(p4, ani(STACKANI::RIGHT_TO_LEFT));
  driver.advance(0.2);
  stack().pop2RootLayer();
  EXPECT_FALSE(p2->getParent());
  EXPECT_FALSE(p3->getParent());
  EXPECT_TRUE(p1->isVisible());
  EXPECT_NEAR(p1->getPosition().x, -1280, 0.5f) << "slides back in from the left";
  driver.clock.advance(0.15);
  EXPECT_FALSE(p4->getParent());
  ASSERT_EQ(fw.views().size(), 1u);
  EXPECT_EQ(fw.views()[0], p1);
  EXPECT_EQ(stack().size(), 1u);
}

TEST_F(StackLayerTest, PopToRootMidTransitionDropsTheMiddleAndKeepsTheMovingTop) {
  auto p1 = pushNow("1"), p2 = pushNow("2"), p3 = pushNow("3");
  auto p4 = page("4");
  stack().pushStackLayer(p4, ani(STACKANI::BOTTOM_TO_TOP));
  // Removes pages 2 and 3 at once, but its final pop is refused because page 4 is still moving.
  // That leaves two pages.
  stack().pop2RootLayer();
  EXPECT_FALSE(p2->getParent());
  EXPECT_FALSE(p3->getParent());
  driver.advance(0.2);
  ASSERT_EQ(stack().size(), 2u);
  EXPECT_EQ(stack().getCurrentLayer(), p4.get());
  EXPECT_EQ(fw.views().size(), 2u);
}

TEST_F(StackLayerTest, ExitRemovePagesAreDroppedByAPopButNeverTheRoot) {
  auto root = pushNow("root");
  root->setExitRemove(true);
  pushNow("top");
  // With two pages the one under the top is the root, so its exit mark is ignored and it is
  // revealed as usual.
  EXPECT_EQ(stack().popStackLayer(), root);
  EXPECT_EQ(stack().size(), 1u);
  EXPECT_TRUE(root->getParent());

  auto middle = pushNow("middle");
  middle->setExitRemove(true);
  pushNow("top2");
  // Now three pages are listed, so the marked middle goes first and the pop lands on the root.
  EXPECT_EQ(stack().popStackLayer(), root);
  EXPECT_TRUE(log.contains("dele the stackLayer which name is: \tTestPage"));
  EXPECT_FALSE(middle->getParent());
  EXPECT_EQ(stack().size(), 1u);
  EXPECT_EQ(fw.views().size(), 1u);
}

TEST(StackLayerDefaults, AFreshPageAndView) {
  engine::testing::UiDriver driver;
  // Declared after the driver, whose director it uses, so it is destroyed first.
  UiFramework fw(driver.director, &driver.ui);
  StackLayer page(fw);
  EXPECT_EQ(page.getType(), "StackLayer");
  EXPECT_EQ(page.getPushAnimation(), STACKANI::NONE);
  EXPECT_EQ(page.getCurrentFuncId(), 0);
  EXPECT_FALSE(page.getExitRemove());
  EXPECT_FALSE(page.getShowPreLayer());
  EXPECT_TRUE(page.getBackBtnEnable());
  page.setBackBtnEnable(false);
  EXPECT_FALSE(page.getBackBtnEnable());
  EXPECT_EQ(page.getContentSize(), (engine::Size{1280, 720}));
}

}  // namespace
}  // namespace hall
