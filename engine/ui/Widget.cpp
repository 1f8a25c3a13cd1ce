/*
 * Turns the dispatcher's touches into widget events. A touch that passes acceptsTouchAt starts in
 * onTouchBegan; each later step updates the highlight, tells the widget ancestors and then runs
 * the widget's own listener. Ancestors come first so that a scrolling container can call
 * cancelTouch before the listener hears of the step. After that call stolen_ stays set until the
 * next touch begins, and the release is reported as canceled.
 */
#include "engine/ui/Widget.h"

#include "engine/nodes/DrawTree.h"
#include "engine/scene/Director.h"

namespace engine {

Widget::Widget(UiContext& ctx) : ctx_(&ctx) { setAnchorPoint({0.5f, 0.5f}); }

Widget::~Widget() = default;

void Widget::onEnter() {
  if (touchEnabled_) registerListener();
}

void Widget::registerListener() {
  if (listener_ && listener_->isRegistered()) return;
  Director* director = getDirector();
  // A constructor may enable touches too. The widget is not running then, so it returns here
  // before shared_from_this, which needs an owning shared_ptr.
  if (!director || !isRunning()) return;  // onEnter registers it
  if (!listener_) {
    listener_ = TouchListener::create();
    // The widget owns the listener, so a strong pointer in these callbacks would form a cycle and
    // keep both alive.
    std::weak_ptr<Widget> weak = std::static_pointer_cast<Widget>(shared_from_this());
    listener_->onBegan = [weak](const Touch& t) {
      auto self = weak.lock();
      // These conditions are checked at the start of a touch only; moves and the release still
      // arrive if the widget is disabled meanwhile.
      return self && self->acceptsTouchAt(t.location) && self->onTouchBegan(t);
    };
    listener_->onMoved = [weak](const Touch& t) {
      if (auto self = weak.lock()) self->onTouchMoved(t);
    };
    listener_->onEnded = [weak](const Touch& t) {
      if (auto self = weak.lock()) self->onTouchEnded(t);
    };
    listener_->onCancelled = [weak](const Touch& t) {
      if (auto self = weak.lock()) self->onTouchCancelled(t);
    };
  }
  // Copied at each registration, since swallow_ may have been set before the listener existed.
  listener_->swallowTouches = swallow_;
  director->eventDispatcher().addListener(listener_, *this);
}

void Widget::unregisterListener() {
  if (!listener_ || !listener_->isRegistered()) return;
  if (Director* director = getDirector()) director->eventDispatcher().removeListener(*listener_);
}

void Widget::setTouchEnabled(bool enabled) {
  if (enabled == touchEnabled_) return;
  touchEnabled_ = enabled;
  if (enabled)
    registerListener();
  else
    unregisterListener();
}

void Widget::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Cleared directly and not through setHighlighted, so that onStateChanged runs once for both
  // changes.
  if (!enabled) highlighted_ = false;
  onStateChanged();
}

void Widget::setBright(bool bright) {
  if (bright == bright_) return;
  bright_ = bright;
  onStateChanged();
}

void Widget::setHighlighted(bool on) {
  if (on == highlighted_) return;
  highlighted_ = on;
  onStateChanged();
}

void Widget::setSwallowTouches(bool swallow) {
  swallow_ = swallow;
  if (listener_) listener_->swallowTouches = swallow;
}

Widget* Widget::widgetParent() const {
  for (Node* p = getParent(); p; p = p->getParent())
    if (auto* w = dynamic_cast<Widget*>(p)) return w;
  return nullptr;
}

bool Widget::isAncestorsEnabled() const {
  for (Widget* w = widgetParent(); w; w = w->widgetParent())
    if (!w->isEnabled()) return false;
  return true;
}

bool Widget::acceptsTouchAt(Vec2 world) const {
  if (!touchEnabled_ || !enabled_ || !isVisibleInHierarchy() || !isAncestorsEnabled()) return false;
  if (!hitTest(world)) return false;
  // All ancestors are asked, not just widgets, because any node that clips its children can hide
  // this point.
  for (Node* p = getParent(); p; p = p->getParent())
    if (auto* scope = dynamic_cast<ChildDrawScope*>(p); scope && !scope->showsChildrenAt(world)) return false;
  return true;
}

void Widget::cancelTouch() {
  stolen_ = true;
  setHighlighted(false);
}

void Widget::fireTouchEvent(TouchEventType type) {
  // The listeners may drop the last outside reference to this widget.
  auto keep = shared_from_this();
  // The callback is copied because it may replace itself while it runs.
  if (touchCallback_) {
    auto cb = touchCallback_;
    cb(*this, type);
  }
  // clickCallback_ is read after the touch listener has run, so a click listener set or cleared
  // there already counts for this release.
  if (type == TouchEventType::Ended && clickCallback_) {
    auto cb = clickCallback_;
    cb(*this);
  }
}

void Widget::propagate(TouchEventType type, const Touch& touch) {
  if (!propagate_) return;
  if (Widget* parent = widgetParent()) parent->interceptTouchEvent(type, *this, touch);
}

// The sender stays the widget that was touched, however many levels the event climbs.
void Widget::interceptTouchEvent(TouchEventType type, Widget& sender, const Touch& touch) {
  if (!propagate_) return;
  if (Widget* parent = widgetParent()) parent->interceptTouchEvent(type, sender, touch);
}

bool Widget::onTouchBegan(const Touch& touch) {
  stolen_ = false;
  began_ = moved_ = touch.location;
  setHighlighted(true);
  propagate(TouchEventType::Began, touch);
  fireTouchEvent(TouchEventType::Began);
  return true;
}

void Widget::onTouchMoved(const Touch& touch) {
  moved_ = touch.location;
  // Moving back inside highlights the widget again, unless a container has taken the touch over.
  setHighlighted(!stolen_ && hitTest(touch.location));
  propagate(TouchEventType::Moved, touch);
  fireTouchEvent(TouchEventType::Moved);
}

void Widget::onTouchEnded(const Touch& touch) {
  auto keep = shared_from_this();
  ended_ = touch.location;
  // Fixed before any ancestor or listener runs: they may move the widget or call cancelTouch, and
  // neither changes how this release is reported.
  bool inside = releasedInside(touch);
  setHighlighted(false);
  propagate(TouchEventType::Ended, touch);
  fireTouchEvent(inside ? TouchEventType::Ended : TouchEventType::Canceled);
}

void Widget::onTouchCancelled(const Touch& touch) {
  ended_ = touch.location;
  setHighlighted(false);
  propagate(TouchEventType::Canceled, touch);
  fireTouchEvent(TouchEventType::Canceled);
}

}  // namespace engine
