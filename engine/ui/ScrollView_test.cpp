/*
 * Drives scroll views, lists, page views and paged item views with simulated drags, taps and clock
 * steps, and checks where the inner container ends up and which events are reported. Each test
 * takes its widgets by name from one shared layout that the fixture loads first. Tests that drag
 * raise their widget first, and most also move it to the origin, so the fixed drag points land on
 * it. Drags move the container at once, while page turns and timed scrolls need ui.advance()
 * before their end position can be read.
 */
#include "engine/ui/ScrollView.h"

#include <gtest/gtest.h>

#include "engine/testsupport/UiFixtures.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/PagedItemView.h"

namespace engine {
namespace {

using testing::UiDriver;

class ScrollViewTest : public testing::UiTest {
 protected:
  // A fatal failure here keeps the test body from running, which matters because the tests use the
  // results of ui.find() without a null check.
  void SetUp() override { ASSERT_TRUE(ui.load("csb/test/all_types")); }
};

TEST_F(ScrollViewTest, DragMovesTheContainerWithinItsRange) {
  auto* s = ui.find<ScrollView>("scrollview");
  ui.raise("scrollview");
  s->setPosition(0, 0);
  // The container is 400 taller than the view, so -400 is its lowest position and shows its top.
  EXPECT_EQ(s->getInnerContainerPosition(), (Vec2{0, -400}));
  ui.drag({150, 50}, {150, 150});  // up by 100
  EXPECT_EQ(s->getInnerContainerPosition(), (Vec2{0, -300}));
  // -300 + 600 would give 300, but the position is held at 0, the highest allowed. The 250
  // sideways leaves x at 0.
  ui.drag({150, 50}, {400, 650});  // far beyond the end; vertical only
  EXPECT_EQ(s->getInnerContainerPosition(), (Vec2{0, 0}));
  ui.drag({150, 150}, {150, 100});
  EXPECT_EQ(s->getInnerContainerPosition(), (Vec2{0, -50}));
}

TEST_F(ScrollViewTest, ScrollToPercentAnimatesOnTheClock) {
  auto* s = ui.find<ScrollView>("scrollview");
  int ended = 0;
  // Adds 1 only for AutoscrollEnded, so Scrolling events on the way do not disturb the count.
  s->addEventListener([&](ScrollView&, ScrollEventType t) { ended += t == ScrollEventType::AutoscrollEnded; });
  s->scrollToPercentVertical(100, 0.5f);
  EXPECT_TRUE(s->isScrolling());
  ui.advance(0.25);
  float mid = s->getInnerContainerPosition().y;
  // Only a position strictly between the ends is required, so the test does not depend on the
  // easing curve.
  EXPECT_GT(mid, -400);
  EXPECT_LT(mid, 0);
  // 0.25 + 0.3 passes the 0.5 second duration; the scroll must stop exactly on 0 and report its
  // end once.
  ui.advance(0.3);
  EXPECT_EQ(s->getInnerContainerPosition().y, 0);
  EXPECT_EQ(ended, 1);
}

TEST_F(ScrollViewTest, DraggingAListItemScrollsAndCancelsTheItem) {
  auto* list = ui.find<ListView>("list_items");
  ui.raise("list_items");
  list->setPosition(0, 0);
  for (int i = 0; i < 8; ++i) list->pushBackDefaultItem();
  auto* item = list->getItem(2);
  auto* btn = static_cast<Button*>(item->getChildByName("item_btn"));
  std::vector<TouchEventType> got;
  btn->addTouchEventListener([&](Widget&, TouchEventType t) { got.push_back(t); });
  float before = list->getInnerContainerPosition().y;
  Vec2 at = UiDriver::centreOf(*btn);
  ui.drag(at, at + Vec2{0, 60});
  // The whole 60 counts, including the first 8 units that only decide whether the touch is a drag.
  EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, before + 60);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front(), TouchEventType::Began);
  EXPECT_EQ(got.back(), TouchEventType::Canceled);

  // A plain tap on an item's button selects the item and reaches the button.
  got.clear();
  std::vector<ListViewEventType> list_events;
  list->addEventListener([&](ListView&, ListViewEventType t) { list_events.push_back(t); });
  // The centre is computed again because the drag moved the button up by 60.
  ui.tapAt(UiDriver::centreOf(*btn));
  EXPECT_EQ(got.back(), TouchEventType::Ended);
  EXPECT_EQ(list->getCurSelectedIndex(), 2u);
  // Comparing the whole vector checks the order and also that no further list event came.
  EXPECT_EQ(list_events, (std::vector{ListViewEventType::OnSelectedItemStart, ListViewEventType::OnSelectedItemEnd}));
}

// Reaching an edge is the player's scrolling: a list emptied and filled
// again (a redraw) moves its container without saying it reached the end.
TEST_F(ScrollViewTest, ARedrawnListReportsNoEdge) {
  auto* list = ui.find<ListView>("list_items");
  for (int i = 0; i < 8; ++i) list->pushBackDefaultItem();
  std::vector<ScrollEventType> edges;
  // The qualified call registers for the scroll events; the list's own addEventListener takes
  // ListViewEventType callbacks instead.
  list->ScrollView::addEventListener([&](ScrollView&, ScrollEventType t) {
    if (t == ScrollEventType::ScrollToBottom || t == ScrollEventType::ScrollToTop) edges.push_back(t);
  });
  list->jumpToPercentVertical(50);
  // Away from 0 the emptying below has to move the container; starting at 0, the test would prove
  // nothing.
  ASSERT_NE(list->getInnerContainerPosition().y, 0);
  list->removeAllItems();
  // An empty list's container is just as large as the view, which leaves 0 as the only position.
  EXPECT_EQ(list->getInnerContainerPosition().y, 0);
  for (int i = 0; i < 8; ++i) list->pushBackDefaultItem();
  EXPECT_TRUE(edges.empty());
  // A real scroll to the end does report, which shows that the listener was working while the list
  // was redrawn.
  list->jumpToBottom();
  EXPECT_EQ(edges, std::vector<ScrollEventType>{ScrollEventType::ScrollToBottom});
}

TEST_F(ScrollViewTest, PageTurnsOnlyPastTheThreshold) {
  auto* pages = ui.find<PageView>("pages");
  ui.raise("pages");
  pages->setPosition(0, 0);  // 400 x 300, threshold 50
  int turning = 0;
  pages->addEventListener([&](PageView&, PageViewEventType) { ++turning; });
  ui.drag({300, 150}, {260, 150});  // 40: slides back
  ui.advance(0.5);
  EXPECT_EQ(pages->getCurrentPageIndex(), 0u);
  EXPECT_EQ(pages->getInnerContainerPosition().x, 0);
  ui.drag({300, 150}, {240, 150});  // 60: next page
  ui.advance(0.5);
  EXPECT_EQ(pages->getCurrentPageIndex(), 1u);
  EXPECT_EQ(pages->getInnerContainerPosition().x, -400);
  // Two drags gave two events but only one page change, so the event count is no count of changed
  // pages.
  EXPECT_EQ(turning, 2);
  pages->setUsingCustomScrollThreshold(false);  // half the width
  // Half of 400 is 200, so a drag of 100 now falls short and page 1 stays.
  ui.drag({300, 150}, {200, 150});
  ui.advance(0.5);
  EXPECT_EQ(pages->getCurrentPageIndex(), 1u);
  // With 0 seconds the page is in place without advancing the clock: 2 * -400 = -800.
  pages->scrollToPage(2, 0);
  EXPECT_EQ(pages->getInnerContainerPosition().x, -800);
}

TEST_F(ScrollViewTest, ATurnedPageViewTurnsAlongItsOwnAxis) {
  auto* pages = ui.find<PageView>("pages");
  ui.raise("pages");
  // 400 x 300 stood on its side about its middle: its pages run up the screen.
  pages->setAnchorPoint({0.5f, 0.5f});
  // Turned about its middle, the view covers x 490 to 790 and y 160 to 560 on the screen.
  pages->setPosition(640, 360);
  pages->setRotation(90);
  pages->setUsingCustomScrollThreshold(false);
  // 240 up the screen runs along the pages' own 400 long axis and passes the threshold of half
  // that length, 200.
  ui.drag({640, 260}, {640, 500});
  ui.advance(0.5);
  EXPECT_EQ(pages->getCurrentPageIndex(), 1u);
  ui.drag({640, 360}, {800, 360});  // across the wheel: nothing
  ui.advance(0.5);
  EXPECT_EQ(pages->getCurrentPageIndex(), 1u);
}

TEST_F(ScrollViewTest, PagedItemsFillColumnsByRowsAndWrapRound) {
  auto* paged = ui.find<PagedItemView>("paged");
  std::vector<PagedItemEvent> got;
  paged->addEventListener([&](PagedItemView&, const PagedItemEvent& e) { got.push_back(e); });
  paged->reload();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name, "reload");
  // Three columns by two rows hold six items a page, so the seventh opens page 2. Pages are
  // numbered from 1 here.
  EXPECT_EQ(got[0].pageCount, 2);
  EXPECT_EQ(got[0].currentPage, 1);
  // 600 x 300, padding 10, gaps 10, three columns, two rows: cells of
  // 186.67 x 135; items centred in them.
  Size cell = paged->cellSize();
  EXPECT_NEAR(cell.width, (600 - 20 - 20) / 3.0, 1e-3);
  EXPECT_NEAR(cell.height, (300 - 20 - 10) / 2.0, 1e-3);
  auto pos = [&](const char* n) { return ui.find(n)->getPosition(); };
  EXPECT_NEAR(pos("p1").x, 10 + cell.width / 2, 1e-3);
  // y grows upwards, so the top row is measured down from 300: 300 - 10 - 67.5 = 222.5.
  EXPECT_NEAR(pos("p1").y, 300 - 10 - cell.height / 2, 1e-3);
  // Items run along a row first, so p5 is second in the bottom row: x = 10 + 280 + 10 = 300, y =
  // 10 + 67.5 = 77.5.
  EXPECT_NEAR(pos("p5").x, 10 + cell.width * 1.5 + 10, 1e-3);
  EXPECT_NEAR(pos("p5").y, 10 + cell.height / 2, 1e-3);
  EXPECT_NEAR(pos("p7").x, 600 + 10 + cell.width / 2, 1e-3);  // first item of page 2

  paged->nextPage();
  paged->nextPage();  // circular: back to the first
  // The reload event plus one for each turn, reported without advancing the clock.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].name, "pageChange");
  EXPECT_EQ(got[1].currentPage, 2);
  EXPECT_EQ(got[2].currentPage, 1);
  // Going back from the first page wraps to the last.
  paged->prevPage();
  EXPECT_EQ(paged->getCurrentPage(), 2);
}

TEST_F(ScrollViewTest, PagedItemsTurnBySwipe) {
  auto* paged = ui.find<PagedItemView>("paged");
  ui.raise("paged");
  paged->setPosition(0, 0);
  ui.drag({500, 150}, {300, 150});
  ui.advance(0.5);
  EXPECT_EQ(paged->getCurrentPage(), 2);
  EXPECT_EQ(paged->getInnerContainerPosition().x, -600);
  ui.drag({500, 150}, {300, 150});  // circular: round to the first
  ui.advance(0.5);
  EXPECT_EQ(paged->getCurrentPage(), 1);
  paged->setTouchOnContent(true);
  ui.find("p1")->setVisible(true);
  // x 595 and y 5 both lie in the 10 wide padding, and the 200 long swipe would otherwise turn the
  // page as above.
  ui.drag({595, 5}, {395, 5});  // starts on empty padding: no turn
  ui.advance(0.5);
  EXPECT_EQ(paged->getCurrentPage(), 1);
}

}  // namespace
}  // namespace engine
