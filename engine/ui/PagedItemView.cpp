/*
 * Arranges items in a grid on horizontal pages and turns pages on swipes or by call. Adding or
 * removing items changes only the list; reload() recomputes the page count, the positions and the
 * container size, so it must follow such changes. current_ is 0-based inside, while gotoPage(),
 * getCurrentPage() and the events count from 1.
 */
#include "engine/ui/PagedItemView.h"

#include <algorithm>

namespace engine {

PagedItemView::PagedItemView(UiContext& ctx, const PagedItemViewParams& params) : ScrollView(ctx) {
  setDirection(ScrollDirection::Horizontal);
  setParams(params);
}

void PagedItemView::setParams(const PagedItemViewParams& params) {
  params_ = params;
  // At least one column and row, since cellSize() and reload() divide by them.
  params_.columns = std::max(params_.columns, 1);
  params_.rows = std::max(params_.rows, 1);
  setContentSize(params_.viewSize);
}

void PagedItemView::addItem(std::shared_ptr<Node> item) {
  // Null items and items that already have a parent are ignored.
  if (!item || item->getParent()) return;
  getInnerContainer()->addChild(item);
  items_.push_back(std::move(item));
}

void PagedItemView::removeAllItems() {
  for (auto& i : items_) i->removeFromParent(true);
  items_.clear();
}

// What remains of the view after padding and gaps, shared equally: width 320, padding 10 on both
// sides, 3 columns and gaps of 15 give (320 - 20 - 30) / 3 = 90.
Size PagedItemView::cellSize() const {
  const auto& p = params_;
  Size view = getContentSize();
  return {(view.width - p.paddingLeft - p.paddingRight - float(p.columns - 1) * p.columnSpace) / float(p.columns),
          (view.height - p.paddingTop - p.paddingBottom - float(p.rows - 1) * p.rowSpace) / float(p.rows)};
}

void PagedItemView::reload() {
  const auto& p = params_;
  const Size view = getContentSize(), cell = cellSize();
  const int perPage = p.columns * p.rows;
  // Rounds up: 13 items at 6 per page give (13 + 5) / 6 = 3 pages. No items still count as one
  // page.
  pageCount_ = std::max(1, int((items_.size() + std::size_t(perPage) - 1) / std::size_t(perPage)));
  current_ = std::clamp(current_, 0, pageCount_ - 1);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    int page = int(i) / perPage, k = int(i) % perPage, col = k % p.columns, row = k / p.columns;
    float cx = float(page) * view.width + p.paddingLeft + float(col) * (cell.width + p.columnSpace) + cell.width / 2;
    float cy = view.height - p.paddingTop - float(row) * (cell.height + p.rowSpace) - cell.height / 2;
    auto& item = items_[i];
    Size s = item->getContentSize();
    Vec2 a = item->getAnchorPoint();
    // Such an item is positioned by its lower left corner, so it is treated as having anchor (0,
    // 0).
    if (item->isIgnoreAnchorPointForPosition()) a = {0, 0};
    // Centres the item in its cell whatever its anchor: at anchor 0 and width 40, x is cx - 20.
    item->setPosition(cx + (a.x - 0.5f) * s.width * item->getScaleX(), cy + (a.y - 0.5f) * s.height * item->getScaleY());
  }
  setInnerContainerSize({view.width * float(pageCount_), view.height});
  setInnerContainerPosition({-float(current_) * view.width, 0});
  fireEvent("reload");
}

// When circular, the second modulo handles negatives: page 0 of 3 gives target -1, then (-1 + 3) %
// 3 = 2, the last page.
void PagedItemView::gotoPage(int page, bool animated) {
  int target = page - 1;
  if (params_.circular)
    target = ((target % pageCount_) + pageCount_) % pageCount_;
  else
    target = std::clamp(target, 0, pageCount_ - 1);
  bool changed = target != current_;
  current_ = target;
  scrollToPosition({-float(current_) * getContentSize().width, 0}, animated ? kTurnSeconds : 0);
  if (changed) fireEvent("pageChange");
}

void PagedItemView::onDragEnded(Vec2 start, Vec2 end) {
  // Measures the finger's travel in the view's own units, not how far the container moved, which
  // is clamped at the ends; that lets a circular view turn past its last page.
  float swipe = convertToNodeSpace(start).x - convertToNodeSpace(end).x;  // > 0: towards the next page
  float threshold = threshold_ > 0 ? threshold_ : getContentSize().width / 4;
  int page = getCurrentPage();
  if (swipe > threshold && (params_.circular || page < pageCount_)) ++page;
  else if (swipe < -threshold && (params_.circular || page > 1)) --page;
  gotoPage(page);
}

bool PagedItemView::hitTest(Vec2 world) const {
  if (!touchOnContent_) return ScrollView::hitTest(world);
  // The view's own test comes first so that items scrolled outside it do not take touches.
  if (!ScrollView::hitTest(world)) return false;
  return std::any_of(items_.begin(), items_.end(), [&](const auto& i) { return i->hitTest(world); });
}

void PagedItemView::fireEvent(const std::string& name) {
  if (!callback_) return;
  auto keep = shared_from_this();
  auto cb = callback_;
  cb(*this, PagedItemEvent{name, pageCount_, current_ + 1});
}

}  // namespace engine
