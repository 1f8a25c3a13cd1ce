/*
 * Plays touches through the fixture's driver and compares the events the widgets report with the
 * expected order. The first group uses widgets from a layout and covers taps, releases outside,
 * swallowing, disabled or hidden widgets, clipping and changes of listeners. The second builds a
 * check box and a slider in code and checks how their state follows a touch. Several tests end
 * with a tap that must work, which shows that the earlier silence came from the state under test
 * and not from a missed position.
 */
#include "engine/ui/Widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testsupport/UiFixtures.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"

namespace engine {
namespace {

std::string name(TouchEventType t) {
  switch (t) {
    case TouchEventType::Began: return "began";
    case TouchEventType::Moved: return "moved";
    case TouchEventType::Ended: return "ended";
    case TouchEventType::Canceled: return "canceled";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

class WidgetTouchTest : public testing::UiTest {
 protected:
  void SetUp() override { ASSERT_TRUE(ui.load("csb/test/touch")); }
  // Records the touch events and clicks of a widget.
  std::vector<std::string>& record(const char* widget) {
    // The listeners keep this reference. References into a std::map stay valid when other widgets
    // are added, so one test can record several.
    auto& log = events_[widget];
    Widget* w = ui.find<Widget>(widget);
    EXPECT_TRUE(w) << widget;
    // The log is returned even when the widget is missing, so the test fails on its expectations
    // and does not follow a null pointer.
    if (!w) return log;
    w->addTouchEventListener([&log](Widget&, TouchEventType t) { log.push_back(name(t)); });
    w->addClickEventListener([&log](Widget&) { log.push_back("click"); });
    return log;
  }
  std::map<std::string, std::vector<std::string>> events_;
  using Events = std::vector<std::string>;
};

TEST_F(WidgetTouchTest, TapFiresBeganThenEndedThenClick) {
  auto& got = record("btn_ok");
  ASSERT_TRUE(ui.tap("btn_ok"));
  EXPECT_EQ(got, (Events{"began", "ended", "click"}));
}

TEST_F(WidgetTouchTest, ReleaseOutsideFiresCanceled) {
  auto& got = record("btn_ok");
  Vec2 at = testing::UiDriver::centreOf(*ui.find("btn_ok"));
  ui.touchDown(at);
  // 100 units up is outside the button, so the release there gives canceled and no click.
  ui.touchMove(at + Vec2{0, 100});
  ui.touchUp(at + Vec2{0, 100});
  EXPECT_EQ(got, (Events{"began", "moved", "canceled"}));
  // Back inside before the release: ended after all.
  got.clear();
  ui.touchDown(at);
  ui.touchMove(at + Vec2{0, 100});
  ui.touchMove(at);
  ui.touchUp(at);
  // Leaving the button does not end the touch; only the position at the release decides.
  EXPECT_EQ(got, (Events{"began", "moved", "moved", "ended", "click"}));
}

TEST_F(WidgetTouchTest, ButtonShowsPressedImageOnlyWhileHeldInside) {
  auto* b = ui.find<Button>("btn_ok");
  Vec2 at = testing::UiDriver::centreOf(*b);
  // Addresses are compared: the button must show the very image object it uses for its normal
  // state.
  EXPECT_EQ(&b->currentImage(), &b->normalImage());
  ui.touchDown(at);
  EXPECT_TRUE(b->isHighlighted());
  EXPECT_EQ(b->currentImage().name, "img/btn_pressed.png");
  // The finger is still down here, so the highlight has to go on the move and not wait for the
  // release.
  ui.touchMove(at + Vec2{300, 0});
  EXPECT_FALSE(b->isHighlighted());
  ui.touchUp(at + Vec2{300, 0});
  EXPECT_EQ(&b->currentImage(), &b->normalImage());
}

TEST_F(WidgetTouchTest, TouchEnabledPanelAboveSwallowsTheTap) {
  auto& under = record("btn_under");
  auto& shade = record("shade");
  // The shade is drawn after the button and covers its centre.
  ASSERT_TRUE(ui.tap("btn_under"));
  EXPECT_TRUE(under.empty());
  // The tap aims at the button's centre, yet the shade takes all of it and the button sees not
  // even a began.
  EXPECT_EQ(shade, (Events{"began", "ended", "click"}));
  // A panel that draws nothing and does not take touches lets it through.
  ui.find<Widget>("shade")->setTouchEnabled(false);
  shade.clear();
  ui.tap("btn_under");
  EXPECT_EQ(under, (Events{"began", "ended", "click"}));
  EXPECT_TRUE(shade.empty());
}

TEST_F(WidgetTouchTest, DisabledOrInvisibleButtonGetsNothing) {
  auto& got = record("btn_ok");
  auto* b = ui.find<Button>("btn_ok");
  b->setEnabled(false);
  ui.tap("btn_ok");
  b->setEnabled(true);
  b->setVisible(false);
  ui.tap("btn_ok");
  b->setVisible(true);
  // This removes the listener from the dispatcher, while the two states above are checked when a
  // touch begins. Enabling it again registers the listener at once, since the button is in the
  // running scene.
  b->setTouchEnabled(false);
  ui.tap("btn_ok");
  EXPECT_TRUE(got.empty());
  b->setTouchEnabled(true);
  ui.tap("btn_ok");
  EXPECT_EQ(got, (Events{"began", "ended", "click"}));
}

TEST_F(WidgetTouchTest, AncestorsMustBeVisibleAndEnabled) {
  auto& got = record("btn_inner");
  auto* group = ui.find<Widget>("group");
  // The button itself stays enabled; it refuses the touch because it asks its widget ancestors.
  group->setEnabled(false);
  ui.tap("btn_inner");
  group->setEnabled(true);
  group->setVisible(false);
  ui.tap("btn_inner");
  EXPECT_TRUE(got.empty());
  group->setVisible(true);
  ui.tap("btn_inner");
  // Three entries: began, ended and click.
  EXPECT_EQ(got.size(), 3u);
}

TEST_F(WidgetTouchTest, ClippedPartOfAScrollViewTakesNoTouch) {
  auto& got = record("btn_hidden_part");
  ui.tap("btn_hidden_part");  // its centre lies below the visible part of the view
  EXPECT_TRUE(got.empty());
  // Moving the inner container brings the button's centre into the visible part, so the same tap
  // now reaches it.
  ui.find<ScrollView>("scroll")->setInnerContainerPosition({0, -210});
  ui.tap("btn_hidden_part");
  EXPECT_EQ(got.size(), 3u);
}

TEST_F(WidgetTouchTest, NewListenerReplacesTheOld) {
  std::vector<std::string> first, second;
  auto* b = ui.find<Widget>("btn_ok");
  b->addTouchEventListener([&](Widget&, TouchEventType t) { first.push_back(name(t)); });
  b->addTouchEventListener([&](Widget&, TouchEventType t) { second.push_back(name(t)); });
  ui.tap("btn_ok");
  EXPECT_TRUE(first.empty());
  // No click listener is set here, so the tap leaves two entries.
  EXPECT_EQ(second, (Events{"began", "ended"}));
}

TEST_F(WidgetTouchTest, ListenerMayRemoveItsWidget) {
  auto* b = ui.find<Widget>("btn_ok");
  int clicks = 0;
  b->addClickEventListener([&](Widget& w) {
    ++clicks;
    // The widget leaves the scene inside its own callback. It holds itself and a copy of the
    // callback until the call returns, so the rest of the touch runs on a live object.
    w.removeFromParent();
  });
  ui.tap("btn_ok");
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(ui.find("btn_ok"));
}

TEST_F(WidgetTouchTest, WidgetsAddedLaterListenToo) {
  auto b = Button::create(ui.ui, "img/btn_normal.png");
  b->setName("late");
  b->setPosition(200, 600);
  int clicks = 0;
  b->addClickEventListener([&](Widget&) { ++clicks; });
  // The button is not running before this, so its listener is registered on entering the scene.
  ui.scene->addChild(b);
  ui.tap("late");
  // Removed and added again: its listener comes back with it.
  b->removeFromParent(true);
  // `b` kept the button alive in between, and its click listener with it, so the second tap counts
  // as well.
  ui.scene->addChild(b);
  ui.tap("late");
  EXPECT_EQ(clicks, 2);
}

class SmallWidgetsTest : public testing::UiTest {};

TEST_F(SmallWidgetsTest, CheckBoxTogglesOnRelease) {
  auto box = CheckBox::create(ui.ui, "img/check_bg.png", "img/check_cross.png");
  box->setName("box");
  box->setPosition(100, 100);
  std::vector<CheckBoxEventType> got;
  box->addEventListener([&](CheckBox&, CheckBoxEventType t) { got.push_back(t); });
  ui.scene->addChild(box);
  ui.tap("box");
  EXPECT_TRUE(box->isSelected());
  ui.tap("box");
  EXPECT_FALSE(box->isSelected());
  // One event for each tap, with no extra event for the press.
  EXPECT_EQ(got, (std::vector{CheckBoxEventType::Selected, CheckBoxEventType::Unselected}));
}

TEST_F(SmallWidgetsTest, CheckBoxReleasedOutsideKeepsItsState) {
  auto box = CheckBox::create(ui.ui, "img/check_bg.png", "img/check_cross.png");
  box->setName("box");
  box->setPosition(100, 100);
  int events = 0;
  box->addEventListener([&](CheckBox&, CheckBoxEventType) { ++events; });
  ui.scene->addChild(box);
  Vec2 at = testing::UiDriver::centreOf(*box);
  ui.touchDown(at);
  ui.touchMove(at + Vec2{300, 0});
  ui.touchUp(at + Vec2{300, 0});
  EXPECT_FALSE(box->isSelected());
  // This tap selects the box, so the second drag outside starts from the other state and must
  // leave it selected.
  ui.tap("box");
  ui.touchDown(at);
  ui.touchMove(at + Vec2{300, 0});
  ui.touchUp(at + Vec2{300, 0});
  EXPECT_TRUE(box->isSelected());
  // The one event is from the tap; neither drag reports anything.
  EXPECT_EQ(events, 1);
}

TEST_F(SmallWidgetsTest, SliderFollowsTheTouch) {
  auto s = Slider::create(ui.ui, "img/bar.png", "img/ball.png");
  s->setAnchorPoint({0, 0});
  s->setPosition(100, 100);  // 200 wide
  int changes = 0;
  // The comparison adds 1 for a change of the percentage and 0 for other event types.
  s->addEventListener([&](Slider&, SliderEventType t) { changes += t == SliderEventType::PercentChanged; });
  ui.scene->addChild(s);
  ui.touchDown({150, 110});
  // The bar runs from x = 100 to 300, so x = 150 is 50 / 200 = 25 percent, and 250 below is 150 /
  // 200 = 75.
  EXPECT_EQ(s->getPercent(), 25);
  ui.touchMove({250, 110});
  EXPECT_EQ(s->getPercent(), 75);
  ui.touchMove({900, 110});  // beyond the end: clamped
  EXPECT_EQ(s->getPercent(), 100);
  ui.touchUp({900, 110});
  // The press and the two moves each changed the value. The release at the same point adds no
  // change.
  EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace engine
