/*
 * Lays pages side by side in the scrolling container and settles on one of them after each drag.
 * current_ decides the resting place, x = -current_ * width, so code that changes the pages or the
 * index must move the container to match, through refreshPages() or scrollToPage().
 */
#include "engine/ui/PageView.h"

#include <algorithm>

namespace engine {

PageView::PageView(UiContext& ctx) : ScrollView(ctx) { setDirection(ScrollDirection::Horizontal); }

void PageView::addPage(std::shared_ptr<Layout> page) { insertPage(std::move(page), pages_.size()); }

void PageView::insertPage(std::shared_ptr<Layout> page, std::size_t index) {
  if (insertOrdered(pages_, std::move(page), index)) refreshPages();
}

void PageView::removePageAtIndex(std::size_t index) {
  if (!removeOrdered(pages_, index)) return;
  // Removing the last page while it is current falls back to the new last one; an empty view uses
  // 0.
  if (current_ >= pages_.size()) current_ = pages_.empty() ? 0 : pages_.size() - 1;
  refreshPages();
}

void PageView::removeAllPages() {
  removeAllOrdered(pages_);
  current_ = 0;
  refreshPages();
}

void PageView::refreshPages() {
  const Size view = getContentSize();
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    auto& p = pages_[i];
    p->setContentSize(view);
    p->setAnchorPoint({0, 0});
    p->setPosition(float(i) * view.width, 0);
  }
  // The size must be set before the position, which is clamped to the container's range. An empty
  // view still gets one page's width.
  setInnerContainerSize({view.width * float(std::max<std::size_t>(pages_.size(), 1)), view.height});
  setInnerContainerPosition({-float(current_) * view.width, 0});
}

void PageView::setCurrentPageIndex(std::size_t index) { scrollToPage(index, 0); }

void PageView::scrollToPage(std::size_t index, float seconds) {
  if (pages_.empty()) return;
  current_ = std::min(index, pages_.size() - 1);
  scrollToPosition({-float(current_) * getContentSize().width, 0}, seconds);
}

void PageView::onDragEnded(Vec2 start, Vec2 end) {
  (void)start, (void)end;
  if (pages_.empty()) return;
  const float width = getContentSize().width;
  // How far the container left the current page's place; positive when the
  // next page came in.
  float moved = -getInnerContainerPosition().x - float(current_) * width;
  // With width 300, page 1 rests at -300; released at -480, moved is 180, above 150, so page 2
  // comes next.
  float threshold = useThreshold_ && threshold_ > 0 ? threshold_ : width / 2;
  std::size_t target = current_;
  if (moved > threshold && current_ + 1 < pages_.size()) ++target;
  else if (moved < -threshold && current_ > 0) --target;
  scrollToPage(target);
  // Runs after current_ is updated, so the listener reads the new index while the slide may still
  // be under way.
  if (pageCallback_) {
    auto keep = shared_from_this();
    auto cb = pageCallback_;
    cb(*this, PageViewEventType::Turning);
  }
}

}  // namespace engine
