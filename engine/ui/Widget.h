#pragma once
// The base of the touch widgets.
//
// A touch-enabled widget listens for touches bound to its node. A touch
// counts for it when it begins on the widget's own content rectangle while
// the widget and every ancestor are visible, it and every widget ancestor
// are enabled, and every clipping ancestor shows that point. A widget that
// takes a touch swallows it (unless told not to), so nothing drawn below
// sees it.
//
// Touch events: began; moved; ended when the touch is released inside the
// widget, canceled when released outside (or taken over by a scrolling
// container, or cancelled by the system). A click listener runs after the
// ended event. Each add...Listener replaces the previous listener.
//
// Widgets register their listener when they enter the running scene:
// subclasses that override onEnter call Widget::onEnter.
#include <functional>
#include <memory>
#include <string_view>

#include "engine/base/Value.h"
#include "engine/event/EventListener.h"
#include "engine/nodes/UiContext.h"
#include "engine/scene/Node.h"

namespace engine {

enum class TouchEventType { Began, Moved, Ended, Canceled };

class Widget : public Node {
 public:
  using TouchCallback = std::function<void(Widget& sender, TouchEventType type)>;
  using ClickCallback = std::function<void(Widget& sender)>;

  explicit Widget(UiContext& ctx);
  ~Widget() override;
  static std::shared_ptr<Widget> create(UiContext& ctx) { return std::make_shared<Widget>(ctx); }

  UiContext& context() const { return *ctx_; }
  // The type as layout files name it.
  virtual std::string_view typeName() const { return "Widget"; }

  void setTouchEnabled(bool enabled);
  bool isTouchEnabled() const { return touchEnabled_; }
  void setEnabled(bool enabled);
  bool isEnabled() const { return enabled_; }
  void setBright(bool bright);
  bool isBright() const { return bright_; }
  bool isHighlighted() const { return highlighted_; }
  void setSwallowTouches(bool swallow);
  bool isSwallowTouches() const { return swallow_; }
  // Whether touches are also passed to the widget ancestors (scrolling
  // containers drag through their items this way).
  void setPropagateTouchEvents(bool on) { propagate_ = on; }
  bool isPropagateTouchEvents() const { return propagate_; }

  void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }
  void addClickEventListener(ClickCallback callback) { clickCallback_ = std::move(callback); }

  // Whether a touch beginning at this world point would be taken.
  bool acceptsTouchAt(Vec2 world) const;
  bool isAncestorsEnabled() const;
  Vec2 getTouchBeganPosition() const { return began_; }
  Vec2 getTouchMovePosition() const { return moved_; }
  Vec2 getTouchEndPosition() const { return ended_; }

  // A scrolling container takes the current touch over: the widget shows
  // released and reports canceled at the touch's end.
  void cancelTouch();

  // The layout description the node was built from, for clones; the loader
  // gives its clone function with it, since the loader includes the widgets
  // and not the other way round.
  using LayoutClone = std::shared_ptr<Node> (*)(UiContext& ctx, const Node& node);
  void setLayoutSource(std::shared_ptr<const Value> source, LayoutClone clone = nullptr) {
    source_ = std::move(source);
    clone_ = clone;
  }
  const std::shared_ptr<const Value>& layoutSource() const { return source_; }
  LayoutClone layoutClone() const { return clone_; }

  void onEnter() override;

 protected:
  virtual bool onTouchBegan(const Touch& touch);
  virtual void onTouchMoved(const Touch& touch);
  virtual void onTouchEnded(const Touch& touch);
  virtual void onTouchCancelled(const Touch& touch);
  // A touch of a descendant widget. The default passes it on to the
  // nearest widget ancestor.
  virtual void interceptTouchEvent(TouchEventType type, Widget& sender, const Touch& touch);
  // Pressed, enabled or bright changed: widgets with per-state looks redraw.
  virtual void onStateChanged() {}
  // Runs the touch listener (and the click listener after ended).
  void fireTouchEvent(TouchEventType type);
  void propagate(TouchEventType type, const Touch& touch);
  void setHighlighted(bool on);
  Widget* widgetParent() const;
  // Whether ended is due: released inside and not taken over.
  bool releasedInside(const Touch& touch) const { return !stolen_ && hitTest(touch.location); }

 private:
  void registerListener();
  void unregisterListener();

  UiContext* ctx_;
  bool touchEnabled_ = false, enabled_ = true, bright_ = true, highlighted_ = false;
  bool swallow_ = true, propagate_ = true, stolen_ = false;
  Vec2 began_, moved_, ended_;
  TouchCallback touchCallback_;
  ClickCallback clickCallback_;
  std::shared_ptr<TouchListener> listener_;
  std::shared_ptr<const Value> source_;
  LayoutClone clone_ = nullptr;
};

}  // namespace engine
