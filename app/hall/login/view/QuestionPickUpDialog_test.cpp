/*
 * Drives the picker through simulated drags and taps on a shown dialog and checks the pages, the
 * choices handed over and the number of closes. open() wires both callbacks to the fixture's
 * records, then lets time pass; turn() and tap() act at the centre of a node and wait for the
 * result. Tests that go through paramsFrom or the registry cover the form without callbacks.
 */
#include "app/hall/login/view/QuestionPickUpDialog.h"

#include <gtest/gtest.h>

#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/login/view/QuestionAnswers.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/ui/PageView.h"

namespace hall {
namespace {

class QuestionPickUpTest : public testing::AppUiTest {
 protected:
  int closes = 0;
  std::vector<QuestionPickUpDialog::Choice> choices;

  std::shared_ptr<QuestionPickUpDialog> open(int type, std::vector<std::string> list) {
    QuestionPickUpDialog::Params p;
    p.type = type;
    p.list = std::move(list);
    p.callback = [this](const QuestionPickUpDialog::Choice& c) { choices.push_back(c); };
    p.closeCallback = [this] { ++closes; };
    auto d = QuestionPickUpDialog::create(fw(), std::move(p));
    d->showDialog();
    // Must pass kMonthWatchDelay, 0.5 s; before that the day wheel does not follow the month wheel
    // yet.
    driver.advance(0.6);
    return d;
  }
  // One page on: the wheel stands on its side, so its pages run up the screen.
  void turn(engine::PageView& wheel, int pages) {
    for (int i = 0; i < pages; ++i) {
      // One drag per page, with time to settle after it, so the next starts from a resting wheel.
      engine::Vec2 c = engine::testing::UiDriver::centreOf(wheel);
      driver.drag(c, c + engine::Vec2{0, 110}, 8);
      driver.advance(0.5);
    }
  }
  void tap(QuestionPickUpDialog& d, std::string_view name) {
    driver.tapAt(engine::testing::UiDriver::centreOf(*d.node(name)));
    driver.advance(0.1);
  }
};

TEST_F(QuestionPickUpTest, TheDayWheelFollowsTheMonth) {
  auto d = open(1, question::rangeOptions().texts);
  EXPECT_EQ(d->wheelTexts(1).size(), 12u);
  EXPECT_EQ(d->wheelTexts(2).size(), 31u);
  EXPECT_EQ(d->wheelTexts(3), (std::vector<std::string>{"0-6", "6-12", "12-18", "18-24"}));
  struct Step {
    int pages;
    // The steps add up: January plus one is February, plus two April, minus three January again,
    // with 29, 30 and 31 days.
    std::size_t month, days;
  } steps[] = {{1, 2, 29}, {2, 4, 30}, {-3, 1, 31}};
  for (const auto& s : steps) {
    if (s.pages > 0) {
      turn(*d->wheel(1), s.pages);
    } else {
      // Back to January by dragging the other way.
      for (int i = 0; i < -s.pages; ++i) {
        engine::Vec2 c = engine::testing::UiDriver::centreOf(*d->wheel(1));
        driver.drag(c, c - engine::Vec2{0, 110}, 8);
        driver.advance(0.5);
      }
    }
    EXPECT_EQ(d->wheel(1)->getCurrentPageIndex() + 1, s.month);
    EXPECT_EQ(d->wheelTexts(2).size(), s.days) << "month " << s.month;
  }
}

TEST_F(QuestionPickUpTest, ALateDayIsKeptWhereTheMonthHasIt) {
  auto d = open(1, question::rangeOptions().texts);
  // February has no page 30, so the rebuilt day wheel stops at page 28, and the choice below
  // carries both forms: day 29 and page 28.
  d->wheel(2)->setCurrentPageIndex(30);  // the 31st
  turn(*d->wheel(1), 1);                 // February
  EXPECT_EQ(d->wheel(2)->getCurrentPageIndex(), 28u);
  tap(*d, "confirm_btn");
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].mon, 2);
  EXPECT_EQ(choices[0].day, 29);
  EXPECT_EQ(choices[0].hour, "0-6");
  EXPECT_EQ(choices[0].pageList, (std::array<std::size_t, 3>{1, 28, 0}));
  EXPECT_TRUE(d->isClosed());
  EXPECT_EQ(closes, 1);
}

TEST_F(QuestionPickUpTest, EveryWayOfClosingTellsTheOwner) {
  auto a = open(3, {"没有游戏", "经典斗地主"});
  tap(*a, "close_btn");
  auto b = open(3, {"没有游戏", "经典斗地主"});
  // A point outside the picker's panel closes it too; the count of 2 below shows one closeCallback
  // per dialog.
  driver.tapAt({20, 20});
  driver.advance(0.1);
  EXPECT_TRUE(a->isClosed());
  EXPECT_TRUE(b->isClosed());
  EXPECT_EQ(closes, 2);
  EXPECT_TRUE(choices.empty());
}

TEST_F(QuestionPickUpTest, OneWheelStartsOnItsPageAndHandsBackTheText) {
  QuestionPickUpDialog::Params p = QuestionPickUpDialog::paramsFrom(engine::Value::record(
      {{"list", engine::Value::list({"北京市", "河北省", "山西省"})}, {"type", 2},
       {"pageData", engine::Value::record({{"pageIdx", 2}})}}));
  // paramsFrom gives no callbacks, so the test adds one before the picker is built.
  p.callback = [this](const QuestionPickUpDialog::Choice& c) { choices.push_back(c); };
  auto d = QuestionPickUpDialog::create(fw(), std::move(p));
  d->showDialog();
  driver.advance(0.6);
  EXPECT_FALSE(d->wheel(1)->isVisible());
  EXPECT_FALSE(d->wheel(3)->isVisible());
  EXPECT_EQ(d->wheel(2)->getCurrentPageIndex(), 2u);
  tap(*d, "confirm_btn");
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].str, "山西省");
  EXPECT_EQ(choices[0].page, 2u);
}

TEST_F(QuestionPickUpTest, RegisteredWithoutCallbacks) {
  auto view = fw().registry().createView(QuestionPickUpDialog::kModule,
                                         engine::Value::record({{"list", engine::Value::list({"a", "b"})}, {"type", 4}}));
  auto d = std::dynamic_pointer_cast<QuestionPickUpDialog>(view);
  ASSERT_TRUE(d);
  d->showDialog();
  driver.advance(0.2);
  EXPECT_EQ(d->wheelTexts(2), (std::vector<std::string>{"a", "b"}));
  // Confirm with an empty callback must skip the call and still close.
  tap(*d, "confirm_btn");
  EXPECT_TRUE(d->isClosed());
}

}  // namespace
}  // namespace hall
