#pragma once
// A clipping panel that shows part of a larger inner container and scrolls
// it by dragging (vertically, horizontally or both) or by calls. Content
// goes into getInnerContainer(), not into the scroll view itself; the
// container is at least as large as the view. It starts showing its top
// (and its left edge).
//
// A drag that starts on a widget inside (a button in a list) scrolls as
// well: once the touch has moved more than a few units the scroll view
// takes it over and the widget reports canceled at the end.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/ui/Layout.h"

namespace engine {

enum class ScrollDirection { None, Vertical, Horizontal, Both };
enum class ScrollEventType {
  ScrollToTop,
  ScrollToBottom,
  ScrollToLeft,
  ScrollToRight,
  Scrolling,
  AutoscrollEnded,
};

class ScrollView : public Layout {
 public:
  using EventCallback = std::function<void(ScrollView& sender, ScrollEventType type)>;
  // Distance a touch moves before it counts as a drag.
  static constexpr float kDragThreshold = 8;

  explicit ScrollView(UiContext& ctx);
  static std::shared_ptr<ScrollView> create(UiContext& ctx) { return std::make_shared<ScrollView>(ctx); }
  std::string_view typeName() const override { return "ScrollView"; }

  void setDirection(ScrollDirection d) { direction_ = d; }
  ScrollDirection getDirection() const { return direction_; }
  Layout* getInnerContainer() const { return inner_.get(); }
  // Grows to the view's size where smaller; keeps the top edge in place.
  void setInnerContainerSize(Size size);
  Size getInnerContainerSize() const;
  // The container's bottom-left corner in the view; clamped to the
  // scrollable range.
  void setInnerContainerPosition(Vec2 position);
  Vec2 getInnerContainerPosition() const { return inner_->getPosition(); }
  // Lowest and highest container positions.
  Vec2 minContainerPosition() const;
  Vec2 maxContainerPosition() const { return {0, 0}; }

  void jumpToTop();
  void jumpToBottom();
  void jumpToLeft();
  void jumpToRight();
  // 0 is the top (left), 100 the bottom (right).
  void jumpToPercentVertical(float percent);
  void jumpToPercentHorizontal(float percent);
  void scrollToTop(float seconds);
  void scrollToBottom(float seconds);
  void scrollToPercentVertical(float percent, float seconds);
  void scrollToPercentHorizontal(float percent, float seconds);
  // Moves the container to a position over some seconds (0: at once).
  void scrollToPosition(Vec2 position, float seconds);
  bool isScrolling() const { return bool(autoscroll_); }
  bool isDragging() const { return dragging_; }

  void setBounceEnabled(bool on) { bounce_ = on; }
  bool isBounceEnabled() const { return bounce_; }
  void setInertiaScrollEnabled(bool on) { inertia_ = on; }
  void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }

  bool beginChildren(Renderer& renderer, const Affine& world) override;

 protected:
  bool onTouchBegan(const Touch& touch) override;
  void onTouchMoved(const Touch& touch) override;
  void onTouchEnded(const Touch& touch) override;
  void onTouchCancelled(const Touch& touch) override;
  void interceptTouchEvent(TouchEventType type, Widget& sender, const Touch& touch) override;

  // After every change of the container's position.
  virtual void onContainerMoved() {}
  // A drag ended; the default does nothing (pages snap here).
  virtual void onDragEnded(Vec2 start, Vec2 end) { (void)start, (void)end; }
  // A touch ended without dragging, at a world point (lists pick items here).
  virtual void onTapped(Vec2 world, Widget* sender) { (void)world, (void)sender; }
  void fire(ScrollEventType type);
  void stopAutoscroll();

  // Lists and page views keep their children in an order of their own beside
  // the container's: these change both together. A child that already has a
  // parent is refused; the index is clamped to the end.
  template <class T>
  bool insertOrdered(std::vector<std::shared_ptr<T>>& order, std::shared_ptr<T> child, std::size_t index) {
    if (!child || child->getParent()) return false;
    index = std::min(index, order.size());
    getInnerContainer()->addChild(child);
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    return true;
  }
  template <class T>
  bool removeOrdered(std::vector<std::shared_ptr<T>>& order, std::size_t index) {
    if (index >= order.size()) return false;
    auto child = order[index];
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(index));
    child->removeFromParent(true);
    return true;
  }
  template <class T>
  void removeAllOrdered(std::vector<std::shared_ptr<T>>& order) {
    for (auto& child : order) child->removeFromParent(true);
    order.clear();
  }

 private:
  void dragBegin(const Touch& touch);
  void dragMove(const Touch& touch, Widget* sender);
  void dragEnd(const Touch& touch, Widget* sender);
  // edges: whether reaching an edge is an event (a scroll's move), or not
  // (the content's size changing under the view).
  void moveContainer(Vec2 position, bool edges = true);

  std::shared_ptr<Layout> inner_;
  ScrollDirection direction_ = ScrollDirection::Vertical;
  bool bounce_ = false, inertia_ = true;
  bool tracking_ = false, dragging_ = false;
  int trackedTouch_ = -1;
  Vec2 dragStart_, lastDrag_;
  EventCallback eventCallback_;
  struct Autoscroll {
    Vec2 from, to;
    float seconds = 0, elapsed = 0;
  };
  std::optional<Autoscroll> autoscroll_;
  TimerHandle autoscrollTimer_;
};

}  // namespace engine
