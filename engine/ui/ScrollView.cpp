/*
 * Scrolls by moving one inner container behind a clipping panel. Jumps, timed scrolls and drags
 * all end in moveContainer(), which clamps the position and fires the events. The y axis points
 * up, so the container's lowest position shows the top of the content and 0 shows the bottom.
 * Touches arrive directly or from a child through interceptTouchEvent(), and both routes feed
 * dragBegin(), dragMove() and dragEnd().
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace engine {

ScrollView::ScrollView(UiContext& ctx) : Layout(ctx), inner_(Layout::create(ctx)) {
  setClippingEnabled(true);
  setTouchEnabled(true);
  inner_->setName("__inner");
  // The qualified call uses Node's own addChild, attaching the container to the view itself.
  Node::addChild(inner_);
}

// Never less than the view, even when the view has grown and the container has not been resized
// yet.
Size ScrollView::getInnerContainerSize() const {
  Size view = getContentSize(), in = inner_->getContentSize();
  return {std::max(view.width, in.width), std::max(view.height, in.height)};
}

void ScrollView::setInnerContainerSize(Size size) {
  Size view = getContentSize();
  Size old = inner_->getContentSize();
  Vec2 pos = inner_->getPosition();
  // Keeps the same distance from the top while the height changes. View 100, container 200 at y =
  // -50: fromTop is 100 - 150 = -50; growing to 300 gives y = 100 - 300 + 50 = -150. A container
  // with no size yet starts at the top.
  float fromTop = view.height - (pos.y + old.height);
  if (old == Size{}) fromTop = 0;
  Size grown{std::max(size.width, view.width), std::max(size.height, view.height)};
  inner_->setContentSize(grown);
  // Edge events are off, since a resize is not a scroll to an edge; Scrolling still fires if the
  // position changes.
  moveContainer({pos.x, view.height - grown.height - fromTop}, false);
}

// Both parts are at most 0 because the container size is at least the view's, so the clamp in
// moveContainer() has a valid range.
Vec2 ScrollView::minContainerPosition() const {
  Size view = getContentSize(), in = getInnerContainerSize();
  return {view.width - in.width, view.height - in.height};
}

void ScrollView::setInnerContainerPosition(Vec2 position) {
  stopAutoscroll();
  moveContainer(position);
}

void ScrollView::moveContainer(Vec2 position, bool edges) {
  Vec2 lo = minContainerPosition();
  Vec2 p{std::clamp(position.x, lo.x, 0.0f), std::clamp(position.y, lo.y, 0.0f)};
  Vec2 old = inner_->getPosition();
  inner_->setPosition(p);
  // No movement means no events, so pushing on against an edge does not report it again.
  if (p == old) return;
  onContainerMoved();
  fire(ScrollEventType::Scrolling);
  if (!edges) return;
  if (p.y != old.y && p.y == lo.y) fire(ScrollEventType::ScrollToTop);
  if (p.y != old.y && p.y == 0) fire(ScrollEventType::ScrollToBottom);
  if (p.x != old.x && p.x == 0) fire(ScrollEventType::ScrollToLeft);
  if (p.x != old.x && p.x == lo.x) fire(ScrollEventType::ScrollToRight);
}

void ScrollView::jumpToTop() { setInnerContainerPosition({getInnerContainerPosition().x, minContainerPosition().y}); }
void ScrollView::jumpToBottom() { setInnerContainerPosition({getInnerContainerPosition().x, 0}); }
void ScrollView::jumpToLeft() { setInnerContainerPosition({0, getInnerContainerPosition().y}); }
void ScrollView::jumpToRight() { setInnerContainerPosition({minContainerPosition().x, getInnerContainerPosition().y}); }

// Unlike jumpToTop() and its siblings, the percent jumps go through scrollToPosition() and so also
// fire AutoscrollEnded.
void ScrollView::jumpToPercentVertical(float percent) { scrollToPercentVertical(percent, 0); }
void ScrollView::jumpToPercentHorizontal(float percent) { scrollToPercentHorizontal(percent, 0); }
void ScrollView::scrollToTop(float seconds) { scrollToPercentVertical(0, seconds); }
void ScrollView::scrollToBottom(float seconds) { scrollToPercentVertical(100, seconds); }

void ScrollView::scrollToPercentVertical(float percent, float seconds) {
  float lo = minContainerPosition().y;
  float f = std::clamp(percent, 0.0f, 100.0f) / 100;
  // 0 percent is the top, which is the minimum: with lo = -200, 25 percent gives -150.
  // Horizontally 0 percent is the left, at x = 0, so there the factor is f itself.
  scrollToPosition({getInnerContainerPosition().x, lo * (1 - f)}, seconds);
}

void ScrollView::scrollToPercentHorizontal(float percent, float seconds) {
  float lo = minContainerPosition().x;
  float f = std::clamp(percent, 0.0f, 100.0f) / 100;
  scrollToPosition({lo * f, getInnerContainerPosition().y}, seconds);
}

void ScrollView::scrollToPosition(Vec2 position, float seconds) {
  stopAutoscroll();
  // Without a duration or a director the move happens at once, but listeners still get
  // AutoscrollEnded.
  if (seconds <= 0 || !getDirector()) {
    moveContainer(position);
    fire(ScrollEventType::AutoscrollEnded);
    return;
  }
  autoscroll_ = Autoscroll{getInnerContainerPosition(), position, seconds, 0};
  autoscrollTimer_ = scheduleEveryFrame([this](float dt) {
    auto& a = *autoscroll_;
    a.elapsed += dt;
    float t = std::min(a.elapsed / a.seconds, 1.0f);
    // Fast first, then slowing: half the time covers 1 - 0.25 = 0.75 of the way.
    float e = 1 - (1 - t) * (1 - t);  // ease out
    moveContainer(a.from + (a.to - a.from) * e);
    if (t >= 1) {
      // Stopped before the event, so that a scroll started by the listener is not cancelled here.
      stopAutoscroll();
      fire(ScrollEventType::AutoscrollEnded);
    }
  });
}

void ScrollView::stopAutoscroll() {
  if (autoscrollTimer_) unschedule(autoscrollTimer_);
  autoscrollTimer_ = {};
  autoscroll_.reset();
}

void ScrollView::fire(ScrollEventType type) {
  if (!eventCallback_) return;
  // Holds the view and a copy of the callback, as the listener may release the view or replace
  // itself during the call.
  auto keep = shared_from_this();
  auto cb = eventCallback_;
  cb(*this, type);
}

// Setting the container to its own size again makes it cover the view and clamps its position
// before the clip is pushed.
bool ScrollView::beginChildren(Renderer& renderer, const Affine& world) {
  // The view may have been resized since the container was.
  if (inner_->getContentSize() != getInnerContainerSize()) setInnerContainerSize(inner_->getContentSize());
  return Layout::beginChildren(renderer, world);
}

// --- dragging ---------------------------------------------------------------

void ScrollView::dragBegin(const Touch& touch) {
  stopAutoscroll();
  tracking_ = true;
  dragging_ = false;
  trackedTouch_ = touch.id;
  dragStart_ = lastDrag_ = touch.location;
}

void ScrollView::dragMove(const Touch& touch, Widget* sender) {
  if (!tracking_ || touch.id != trackedTouch_ || direction_ == ScrollDirection::None) return;
  if (!dragging_) {
    // Along the view's own axes, which a turned view (a wheel) has off the screen's.
    Vec2 d = convertToNodeSpace(touch.location) - convertToNodeSpace(dragStart_);
    float along = direction_ == ScrollDirection::Vertical     ? std::abs(d.y)
                  : direction_ == ScrollDirection::Horizontal ? std::abs(d.x)
                                                              : std::hypot(d.x, d.y);
    // Shorter moves leave lastDrag_ alone, so the touch can still end as a tap.
    if (along < kDragThreshold) return;
    dragging_ = true;
    // Happens once per drag, on the step that crosses the threshold; from then on the touch
    // belongs to the scroll, not to the child.
    if (sender) sender->cancelTouch();
  }
  // Drags are measured in the view's space (it may be scaled).
  // From where the touch began at the first step, so that the content
  // follows the finger exactly.
  Vec2 delta = convertToNodeSpace(touch.location) - convertToNodeSpace(lastDrag_);
  lastDrag_ = touch.location;
  if (direction_ == ScrollDirection::Vertical) delta.x = 0;
  if (direction_ == ScrollDirection::Horizontal) delta.y = 0;
  moveContainer(getInnerContainerPosition() + delta);
}

void ScrollView::dragEnd(const Touch& touch, Widget* sender) {
  if (!tracking_ || touch.id != trackedTouch_) return;
  tracking_ = false;
  // The flags are cleared before the hooks run, so these already see the view as idle; the local
  // copy picks the hook.
  bool dragged = dragging_;
  dragging_ = false;
  if (dragged)
    onDragEnded(dragStart_, touch.location);
  else
    onTapped(touch.location, sender);
}

bool ScrollView::onTouchBegan(const Touch& touch) {
  // The same touch can come from a child's interceptTouchEvent() first; starting again would reset
  // the drag.
  if (tracking_ && touch.id == trackedTouch_) return false;  // already seen through a child
  Widget::onTouchBegan(touch);
  dragBegin(touch);
  return true;
}

void ScrollView::onTouchMoved(const Touch& touch) {
  Widget::onTouchMoved(touch);
  dragMove(touch, nullptr);
}

void ScrollView::onTouchEnded(const Touch& touch) {
  Widget::onTouchEnded(touch);
  dragEnd(touch, nullptr);
}

void ScrollView::onTouchCancelled(const Touch& touch) {
  Widget::onTouchCancelled(touch);
  tracking_ = dragging_ = false;
}

void ScrollView::interceptTouchEvent(TouchEventType type, Widget& sender, const Touch& touch) {
  switch (type) {
    case TouchEventType::Began: dragBegin(touch); break;
    case TouchEventType::Moved: dragMove(touch, &sender); break;
    case TouchEventType::Ended: dragEnd(touch, &sender); break;
    case TouchEventType::Canceled:
      // Another finger's cancel must not end the tracked drag. Neither hook runs, so a cancelled
      // touch is neither a tap nor a finished drag.
      if (touch.id == trackedTouch_) tracking_ = dragging_ = false;
      break;
  }
}

}  // namespace engine
