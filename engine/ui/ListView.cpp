/*
 * Keeps an ordered row of widgets in the scrolling container and reports which one was touched.
 * Changes to the items, margin or gravity end in refreshView(), which sizes the container first
 * and then places each item in it. Touches on an item or its descendants arrive in
 * interceptTouchEvent(), where the scroll view handles dragging before the sender is turned into
 * an item index.
 */
#include "engine/ui/ListView.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

std::shared_ptr<Widget> ListView::pushBackDefaultItem() { return insertDefaultItem(items_.size()); }

std::shared_ptr<Widget> ListView::insertDefaultItem(std::size_t index) {
  if (!model_) {
    log::warn("list view has no item model", getName());
    return nullptr;
  }
  const Widget::LayoutClone clone = model_->layoutClone();
  if (!clone) {
    log::warn("cannot clone a node that was not built from a layout:", model_->getName());
    return nullptr;
  }
  // A clone that is not a Widget is dropped and null returned, this time without a log line.
  auto item = std::dynamic_pointer_cast<Widget>(clone(context(), *model_));
  if (!item) return nullptr;
  insertCustomItem(item, index);
  return item;
}

void ListView::pushBackCustomItem(std::shared_ptr<Widget> item) { insertCustomItem(std::move(item), items_.size()); }

void ListView::insertCustomItem(std::shared_ptr<Widget> item, std::size_t index) {
  if (insertOrdered(items_, std::move(item), index)) refreshView();
}

void ListView::removeItem(std::size_t index) {
  if (!removeOrdered(items_, index)) return;
  // Keeps the selection on the same item: with 3 selected, removing item 1 makes it 2, while
  // removing item 3 itself clears it to npos.
  if (selected_ == index) selected_ = npos;
  else if (selected_ != npos && selected_ > index) --selected_;
  refreshView();
}

void ListView::removeLastItem() {
  if (!items_.empty()) removeItem(items_.size() - 1);
}

void ListView::removeAllItems() {
  removeAllOrdered(items_);
  selected_ = npos;
  refreshView();
}

Widget* ListView::getItem(std::size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }

std::size_t ListView::getIndex(const Widget* item) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return i;
  return npos;
}

void ListView::setItemsMargin(float margin) {
  margin_ = margin;
  refreshView();
}

void ListView::setGravity(ListViewGravity gravity) {
  gravity_ = gravity;
  refreshView();
}

void ListView::refreshView() {
  const bool vertical = getDirection() != ScrollDirection::Horizontal;
  const Size view = getContentSize();
  float total = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    Size s = items_[i]->getContentSize();
    total += (vertical ? s.height : s.width) + (i ? margin_ : 0);
  }
  setInnerContainerSize(vertical ? Size{view.width, total} : Size{total, view.height});
  // Read back because the container is never smaller than the view; a short vertical list must
  // start at the view's top, not at the height of its items.
  const Size inner = getInnerContainerSize();
  float at = vertical ? inner.height : 0;
  for (auto& item : items_) {
    Size s = item->getContentSize();
    Vec2 a = item->getAnchorPoint();
    float sw = s.width * item->getScaleX(), sh = s.height * item->getScaleY();
    if (vertical) {
      float left = gravity_ == ListViewGravity::Left    ? 0
                   : gravity_ == ListViewGravity::Right ? inner.width - sw
                                                        : (inner.width - sw) / 2;
      // The position is that of the anchor point. In a container 300 high, an unscaled item 40
      // high with anchor 0.5 gets y = 300 - 40 + 20 = 280.
      item->setPosition(left + a.x * sw, at - sh + a.y * sh);
      at -= sh + margin_;
    } else {
      float bottom = gravity_ == ListViewGravity::Bottom ? 0
                     : gravity_ == ListViewGravity::Top  ? inner.height - sh
                                                         : (inner.height - sh) / 2;
      item->setPosition(at + a.x * sw, bottom + a.y * sh);
      at += sw + margin_;
    }
  }
}

// Climbs from the touched widget to the item that holds it; npos when it reaches the container or
// the root first.
std::size_t ListView::itemIndexOf(const Widget& descendant) const {
  for (const Node* n = &descendant; n; n = n->getParent()) {
    if (n == getInnerContainer()) return npos;
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i].get() == n) return i;
  }
  return npos;
}

void ListView::fireList(ListViewEventType type) {
  if (!listCallback_) return;
  // The callback may drop the last reference to this list or replace the listener, so both are
  // held until it returns.
  auto keep = shared_from_this();
  auto cb = listCallback_;
  cb(*this, type);
}

void ListView::interceptTouchEvent(TouchEventType type, Widget& sender, const Touch& touch) {
  // Must be read before the base call, which clears the dragging flag on Ended; a finished drag
  // would otherwise count as a selection.
  const bool wasDragging = isDragging();
  ScrollView::interceptTouchEvent(type, sender, touch);
  std::size_t index = itemIndexOf(sender);
  if (index == npos) return;
  if (type == TouchEventType::Began) {
    selected_ = index;
    fireList(ListViewEventType::OnSelectedItemStart);
  } else if (type == TouchEventType::Ended && !wasDragging) {
    selected_ = index;
    fireList(ListViewEventType::OnSelectedItemEnd);
  }
}

}  // namespace engine
