#include "engine/ui/TableView.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/testsupport/UiFixtures.h"

namespace engine {
namespace {

// Rows of 60 (every tenth row 100), counting how many cells it made.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  explicit Rows(std::size_t n) : count(n) {}
  std::size_t numberOfCellsInTableView(TableView&) override { return count; }
  Size tableCellSizeForIndex(TableView&, std::size_t idx) override { return {300, idx % 10 == 9 ? 100.0f : 60.0f}; }
  std::shared_ptr<TableViewCell> tableCellAtIndex(TableView& table, std::size_t idx) override {
    auto cell = table.dequeueCell();
    if (!cell) {
      cell = TableViewCell::create();
      ++created;
    }
    asked.push_back(idx);
    return cell;
  }
  void tableCellTouched(TableView&, TableViewCell& cell) override { touched.push_back(cell.getIdx()); }

  std::size_t count;
  int created = 0;
  std::vector<std::size_t> asked, touched;
};

class TableViewTest : public testing::UiTest {
 protected:
  void SetUp() override {
    table = TableView::create(ui.ui, {300, 600});
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    ui.scene->addChild(table);
  }
  std::set<std::size_t> shown() const {
    std::set<std::size_t> s;
    for (std::size_t i = 0; i < rows.count; ++i)
      if (table->cellAtIndex(i)) s.insert(i);
    return s;
  }
  Rows rows{1000};
  std::shared_ptr<TableView> table;
};

TEST_F(TableViewTest, ThousandRowsMakeCellsOnlyForVisibleRows) {
  table->reloadData();
  // 600 high from the top: rows 0-8 are 60 each (540), row 9 is 100.
  EXPECT_EQ(shown(), (std::set<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(rows.created, 10);
  EXPECT_EQ(table->visibleCellCount(), 10u);
  // Row 0 at the top of the view.
  auto* first = table->cellAtIndex(0);
  EXPECT_FLOAT_EQ(first->convertToWorldSpace({0, 60}).y, 600);
}

TEST_F(TableViewTest, ScrollingReusesCells) {
  table->reloadData();
  int createdAtStart = rows.created;
  std::set<std::size_t> seen;
  for (int step = 0; step < 400; ++step) {
    table->setContentOffset(table->getContentOffset() + Vec2{0, 173});
    for (auto i : shown()) seen.insert(i);
    EXPECT_LE(table->visibleCellCount(), 12u);
  }
  EXPECT_EQ(table->getContentOffset().y, 0);  // at the end of the table
  EXPECT_TRUE(table->cellAtIndex(999));
  EXPECT_GT(seen.size(), 900u);  // most rows showed on the way
  // A cell or two more at most, however far it scrolled.
  EXPECT_LE(rows.created, createdAtStart + 2);
  // Every shown cell sits where its row is.
  for (auto i : shown()) EXPECT_EQ(table->cellAtIndex(i)->getPosition(), table->offsetFromIndex(i));
}

TEST_F(TableViewTest, DragScrollsAndTapTouchesTheCellUnderIt) {
  table->reloadData();
  ui.drag({150, 100}, {150, 400});  // content up by 300
  EXPECT_FALSE(table->cellAtIndex(0));
  EXPECT_TRUE(table->cellAtIndex(10));
  EXPECT_TRUE(rows.touched.empty());  // a drag is no tap
  ui.tapAt({150, 590});  // the row now at the top
  ASSERT_EQ(rows.touched.size(), 1u);
  EXPECT_EQ(rows.touched[0], 5u);  // 300 scrolled = five rows of 60
}

TEST_F(TableViewTest, BottomUpFillsFromTheBottomAndReloadFollowsTheData) {
  table->setVerticalFillOrder(VerticalFillOrder::BottomUp);
  table->reloadData();
  EXPECT_FLOAT_EQ(table->cellAtIndex(0)->convertToWorldSpace({0, 0}).y, 0);
  EXPECT_FALSE(table->cellAtIndex(20));
  rows.count = 3;
  table->reloadData();
  EXPECT_EQ(shown(), (std::set<std::size_t>{0, 1, 2}));
  EXPECT_EQ(table->queuedCellCount() + table->visibleCellCount(), std::size_t(rows.created));
  rows.count = 0;
  table->reloadData();
  EXPECT_EQ(table->visibleCellCount(), 0u);
}

TEST_F(TableViewTest, HorizontalTableAndCentering) {
  table->setDirection(ScrollDirection::Horizontal);
  table->reloadData();
  // Widths come from the sizes as well: 300 each, the view is 300 wide.
  EXPECT_EQ(shown(), (std::set<std::size_t>{0}));
  table->setContentOffset(table->offsetCentering(500));
  EXPECT_TRUE(table->cellAtIndex(500));
  EXPECT_FLOAT_EQ(table->getContentOffset().x, -300.0f * 500);
  table->setContentOffset(table->offsetCentering(0));
  EXPECT_FLOAT_EQ(table->getContentOffset().x, 0);  // clamped at the start
}

}  // namespace
}  // namespace engine
