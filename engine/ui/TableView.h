#pragma once
// A scrolling table of cells made on demand. A data source gives the
// number of cells, the size of the cell at a 0-based index and the cell
// for an index; only cells that show are in the table. A cell that scrolls
// out goes to a reuse queue, and the data source takes it back with
// dequeueCell() before making a new one. The content offset is the inner
// container's position.
#include <memory>
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine {

class TableView;

class TableViewCell : public Node {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  static std::shared_ptr<TableViewCell> create() { return std::make_shared<TableViewCell>(); }
  std::size_t getIdx() const { return idx_; }
  void setIdx(std::size_t idx) { idx_ = idx; }
  // Back in the queue: no index.
  void reset() { idx_ = npos; }

 private:
  std::size_t idx_ = npos;
};

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual std::size_t numberOfCellsInTableView(TableView& table) = 0;
  virtual Size tableCellSizeForIndex(TableView& table, std::size_t idx) = 0;
  virtual std::shared_ptr<TableViewCell> tableCellAtIndex(TableView& table, std::size_t idx) = 0;
};

class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;
  // A tap released on a cell without scrolling.
  virtual void tableCellTouched(TableView& table, TableViewCell& cell) = 0;
  virtual void tableCellWillRecycle(TableView& table, TableViewCell& cell) { (void)table, (void)cell; }
  virtual void tableViewDidScroll(TableView& table) { (void)table; }
};

enum class VerticalFillOrder { TopDown, BottomUp };

class TableView : public ScrollView {
 public:
  TableView(UiContext& ctx, Size viewSize);
  static std::shared_ptr<TableView> create(UiContext& ctx, Size viewSize) {
    return std::make_shared<TableView>(ctx, viewSize);
  }
  std::string_view typeName() const override { return "TableView"; }

  // Neither is owned; both must outlive the table or be reset to null.
  void setDataSource(TableViewDataSource* source) { source_ = source; }
  TableViewDataSource* getDataSource() const { return source_; }
  void setDelegate(TableViewDelegate* delegate) { delegate_ = delegate; }

  void setVerticalFillOrder(VerticalFillOrder order);
  VerticalFillOrder getVerticalFillOrder() const { return fillOrder_; }

  // Asks the data source again for everything; the shown cells go to the
  // queue first. The offset returns to the first cell.
  void reloadData();
  // A queued cell, or null.
  std::shared_ptr<TableViewCell> dequeueCell();
  // The cell showing that index, or null.
  TableViewCell* cellAtIndex(std::size_t idx) const;
  // Asks the data source for a shown cell again.
  void updateCellAtIndex(std::size_t idx);
  std::size_t numberOfCells() const { return count_; }
  std::size_t visibleCellCount() const { return used_.size(); }
  std::size_t queuedCellCount() const { return queue_.size(); }

  void setContentOffset(Vec2 offset, bool animated = false);
  Vec2 getContentOffset() const { return getInnerContainerPosition(); }
  // Where the cell lies in the container (its bottom-left corner).
  Vec2 offsetFromIndex(std::size_t idx) const;
  // The content offset that puts the cell in the middle of the view
  // (clamped at the ends).
  Vec2 offsetCentering(std::size_t idx) const;

 protected:
  void onContainerMoved() override;
  void onTapped(Vec2 world, Widget* sender) override;

 private:
  void layoutCells();
  void setCellAt(std::size_t idx);
  void recycle(std::size_t slot);
  std::size_t indexAtDistance(float distance) const;

  TableViewDataSource* source_ = nullptr;
  TableViewDelegate* delegate_ = nullptr;
  VerticalFillOrder fillOrder_ = VerticalFillOrder::TopDown;
  std::size_t count_ = 0;
  std::vector<float> starts_;  // cumulative distance of each cell from the first along the axis; size count+1
  std::vector<std::shared_ptr<TableViewCell>> used_;
  std::vector<std::shared_ptr<TableViewCell>> queue_;
  bool updating_ = false;
};

}  // namespace engine
