/*
 * Shows a long row or column of cells while holding only those in the visible span. reloadData()
 * asks the source for count and sizes and builds starts_, the running totals from which cell
 * positions and the visible range are worked out. Each container move then runs layoutCells(),
 * which recycles cells that left the span and asks the source for missing ones. Changed counts or
 * sizes take effect only through reloadData().
 */
#include "engine/ui/TableView.h"

#include <algorithm>

namespace engine {

TableView::TableView(UiContext& ctx, Size viewSize) : ScrollView(ctx) { setContentSize(viewSize); }

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
  if (order == fillOrder_) return;
  fillOrder_ = order;
  // Before the first load there is nothing to rearrange, so the order is only stored.
  if (count_) reloadData();
}

void TableView::reloadData() {
  // Runs backwards because recycle() erases the slot, which would shift the slots still to be
  // visited.
  for (std::size_t i = used_.size(); i-- > 0;) recycle(i);
  count_ = source_ ? source_->numberOfCellsInTableView(*this) : 0;
  const bool vertical = getDirection() != ScrollDirection::Horizontal;
  // Cell i spans starts_[i] to starts_[i + 1]: sizes 30, 50, 20 give 0, 30, 80, 100. The extra
  // last entry is the total length.
  starts_.assign(count_ + 1, 0);
  for (std::size_t i = 0; i < count_; ++i) {
    Size s = source_->tableCellSizeForIndex(*this, i);
    starts_[i + 1] = starts_[i] + (vertical ? s.height : s.width);
  }
  const Size view = getContentSize();
  // The container shrinks too: reset it before sizing.
  getInnerContainer()->setContentSize({});
  setInnerContainerSize(vertical ? Size{view.width, starts_.back()} : Size{starts_.back(), view.height});
  if (vertical && fillOrder_ == VerticalFillOrder::TopDown)
    setInnerContainerPosition(minContainerPosition());  // the first cell at the top
  else
    setInnerContainerPosition({0, 0});
  // Fills the view even when the position did not change; indexes already shown are skipped.
  layoutCells();
}

Vec2 TableView::offsetFromIndex(std::size_t idx) const {
  if (idx >= count_) return {};
  if (getDirection() == ScrollDirection::Horizontal) return {starts_[idx], 0};
  if (fillOrder_ == VerticalFillOrder::BottomUp) return {0, starts_[idx]};
  float h = getInnerContainerSize().height;
  // y grows upwards, so the bottom edge is the height minus the cell's end: with sizes 30, 50, 20
  // and height 100, cell 1 lies at 100 - 80 = 20.
  return {0, h - starts_[idx + 1]};
}

Vec2 TableView::offsetCentering(std::size_t idx) const {
  if (idx >= count_) return getContentOffset();
  Size view = getContentSize();
  Vec2 at = offsetFromIndex(idx);
  float len = starts_[idx + 1] - starts_[idx];
  Vec2 lo = minContainerPosition();
  if (getDirection() == ScrollDirection::Horizontal)
    return {std::clamp(view.width / 2 - (at.x + len / 2), lo.x, 0.0f), 0};
  // View 300, container 1000 and a cell 100 high at 600 give 150 - 650 = -500, inside -700..0.
  // Cells near an end are clamped and sit off centre.
  return {0, std::clamp(view.height / 2 - (at.y + len / 2), lo.y, 0.0f)};
}

void TableView::setContentOffset(Vec2 offset, bool animated) {
  scrollToPosition(offset, animated ? 0.3f : 0);
}

std::shared_ptr<TableViewCell> TableView::dequeueCell() {
  if (queue_.empty()) return nullptr;
  auto cell = std::move(queue_.back());
  queue_.pop_back();
  return cell;
}

TableViewCell* TableView::cellAtIndex(std::size_t idx) const {
  // A plain search, since used_ is in the order cells were added, not by index.
  for (auto& c : used_)
    if (c->getIdx() == idx) return c.get();
  return nullptr;
}

void TableView::recycle(std::size_t slot) {
  auto cell = used_[slot];
  used_.erase(used_.begin() + static_cast<std::ptrdiff_t>(slot));
  // Told before the cell is detached and reset, so the delegate can still read its index.
  if (delegate_) delegate_->tableCellWillRecycle(*this, *cell);
  cell->removeFromParent(false);
  cell->reset();
  queue_.push_back(std::move(cell));
}

void TableView::setCellAt(std::size_t idx) {
  auto cell = source_->tableCellAtIndex(*this, idx);
  // The index stays empty, and the next layoutCells() that covers it asks again.
  if (!cell) return;
  cell->setIdx(idx);
  cell->setAnchorPoint({0, 0});
  cell->setIgnoreAnchorPointForPosition(false);
  cell->setPosition(offsetFromIndex(idx));
  if (cell->getParent() != getInnerContainer()) {
    if (cell->getParent()) cell->removeFromParent(false);
    getInnerContainer()->addChild(cell);
  }
  // A data source may hand back a cell without dequeuing it.
  std::erase(queue_, cell);
  used_.push_back(std::move(cell));
}

void TableView::updateCellAtIndex(std::size_t idx) {
  if (!source_ || idx >= count_) return;
  for (std::size_t i = 0; i < used_.size(); ++i)
    if (used_[i]->getIdx() == idx) {
      // Recycled before the source is asked, so dequeueCell() can hand this same cell back.
      recycle(i);
      break;
    }
  setCellAt(idx);
}

// The index of the cell covering a distance from the first cell's start.
std::size_t TableView::indexAtDistance(float distance) const {
  // Finds the first start beyond the distance and steps back one. With starts 0, 30, 80, 100,
  // distance 30 gives cell 1; 100 would give 3 and is cut to 2.
  auto it = std::upper_bound(starts_.begin(), starts_.end(), distance);
  std::size_t i = it == starts_.begin() ? 0 : std::size_t(it - starts_.begin()) - 1;
  return std::min(i, count_ ? count_ - 1 : 0);
}

void TableView::layoutCells() {
  // The source or delegate may move the container from a callback; the flag stops a nested pass
  // from changing used_ during the loops below.
  if (updating_ || !source_ || count_ == 0) return;
  updating_ = true;
  const Size view = getContentSize();
  const Vec2 pos = getInnerContainerPosition();
  const bool vertical = getDirection() != ScrollDirection::Horizontal;
  // The visible span as distances from the first cell's start.
  float from, to;
  if (!vertical) {
    from = -pos.x, to = -pos.x + view.width;
  } else if (fillOrder_ == VerticalFillOrder::BottomUp) {
    from = -pos.y, to = -pos.y + view.height;
  } else {
    float h = getInnerContainerSize().height;
    // Top-down distances count from the container's top: height 1000, view 300 and position -700
    // give 0 to 300, position 0 gives 700 to 1000.
    from = h + pos.y - view.height, to = h + pos.y;
  }
  std::size_t first = indexAtDistance(std::max(from, 0.0f));
  // A cell that only touches the far edge does not show.
  std::size_t last = indexAtDistance(std::max(to - 0.001f, 0.0f));
  // Recycling comes before filling, so cells that just scrolled out can be reused in the same
  // pass.
  for (std::size_t i = used_.size(); i-- > 0;) {
    std::size_t idx = used_[i]->getIdx();
    if (idx < first || idx > last || idx >= count_) recycle(i);
  }
  for (std::size_t idx = first; idx <= last; ++idx)
    if (!cellAtIndex(idx)) setCellAt(idx);
  updating_ = false;
}

void TableView::onContainerMoved() {
  // Cells are placed first, so the delegate finds the new ones when it is told of the scroll.
  layoutCells();
  if (delegate_) delegate_->tableViewDidScroll(*this);
}

void TableView::onTapped(Vec2 world, Widget* sender) {
  (void)sender;
  if (!delegate_ || !source_) return;
  for (auto& cell : used_) {
    Size size = source_->tableCellSizeForIndex(*this, cell->getIdx());
    if (!Rect{{0, 0}, size}.contains(cell->convertToNodeSpace(world))) continue;
    // The delegate may reload the table, which changes used_: the copy keeps the cell alive, and
    // returning at once avoids continuing the loop.
    auto keep = cell;
    delegate_->tableCellTouched(*this, *keep);
    return;
  }
}

}  // namespace engine
