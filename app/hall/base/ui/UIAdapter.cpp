/*
 * Turns loaded layouts into working screens: adapter walks a node tree, setting fonts, wiring taps
 * and applying the size and position rules found in names, while bindingLabelBtn and transNode
 * attach touch listeners to single nodes. Each node is adapted before its children, so their rules
 * measure its final content size. The touch listeners hold their node weakly and do nothing to it
 * once it is gone.
 */
#include "app/hall/base/ui/UIAdapter.h"

#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/UiFramework.h"
#include "engine/base/Log.h"
#include "engine/event/EventDispatcher.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace hall {

std::shared_ptr<engine::Node> UIAdapter::createNode(std::string_view layout) const {
  engine::log::print("UIAdapter:createNode: ", layout);
  engine::UiContext* ui = fw_.ui();
  if (!ui) return nullptr;
  return engine::loadLayout(*ui, layout);
}

// Only the outer call can resize its node, because the recursion passes isRoot as false. Fonts,
// taps and name rules go to the descendants alone; a rule in the name of the node passed in is
// left unread.
bool UIAdapter::adapter(engine::Node* node, const TouchCallback& callback, bool isRoot) const {
  if (!node) return false;
  if (isRoot) node->setContentSize(fw_.winSize());
  // A snapshot: a handler may not run now, but rules never add children.
  auto children = node->getChildren();
  for (const auto& child : children) {
    if (callback) registClickCallBack(child.get(), callback);
    if (auto* text = dynamic_cast<engine::Text*>(child.get())) text->setFontName(std::string(kFont));
    if (auto* button = dynamic_cast<engine::Button*>(child.get())) button->setTitleFontName(std::string(kFont));
    const std::string& name = child->getName();
    // "btn_ok@cx@8" splits at index 6 into the base "btn_ok" and the rules "cx@8". The rules are a
    // view into the name, so the rename must wait until applyRules has returned. With the "@"
    // gone, a second pass over the same tree applies no rule again.
    if (auto at = name.find('@'); at != std::string::npos) {
      std::string base = name.substr(0, at);
      applyRules(*child, std::string_view(name).substr(at + 1));
      child->setName(std::move(base));
    }
    adapter(child.get(), callback, false);
  }
  return true;
}

void UIAdapter::applyRules(engine::Node& child, std::string_view rules) const {
  const engine::Size win = fw_.winSize();
  const engine::Node* parent = child.getParent();
  const engine::Size p = parent ? parent->getContentSize() : win;
  // Each rule works from this size, not from the result of the rule before. For a 100 x 50 node in
  // a 400 x 200 parent, "cx@cy" sets 400 x 50 and then 100 x 200; "cfull" is the rule that gives
  // 400 x 200.
  const engine::Size c = child.getContentSize();
  // One fraction serves as anchor and as share of the parent's size, so the node's edge or middle
  // meets the same edge or middle of the parent.
  auto place = [&](float ax, float ay) {
    child.setAnchorPoint({ax, ay});
    child.setPosition(p.width * ax, p.height * ay);
  };
  while (true) {
    auto at = rules.find('@');
    std::string_view rule = rules.substr(0, at);
    if (rule == "bg") {
      child.setAnchorPoint({0.5f, 0.5f});
      child.setPosition(win.width / 2, win.height / 2);
      child.setContentSize(win);
    } else if (rule == "sfull") {
      // An axis of size zero gets scale 1 instead of a division by zero.
      child.setScale(c.width ? p.width / c.width : 1, c.height ? p.height / c.height : 1);
    } else if (rule == "cfull") {
      child.setContentSize(p);
    } else if (rule == "sx") {
      child.setScaleX(c.width ? p.width / c.width : 1);
    } else if (rule == "sy") {
      child.setScaleY(c.height ? p.height / c.height : 1);
    } else if (rule == "cx") {
      child.setContentSize({p.width, c.height});
    } else if (rule == "cy") {
      child.setContentSize({c.width, p.height});
    } else if (rule.size() == 1 && rule[0] >= '1' && rule[0] <= '9') {
      // Keypad: 1 2 3 along the top, 7 8 9 along the bottom.
      int k = rule[0] - '1';
      // "8" gives k = 7: column 1 puts x at 0.5, row 2 puts y at 0, the bottom middle.
      place(0.5f * float(k % 3), 1.0f - 0.5f * float(k / 3));
    } else {
      engine::log::print("UIAdapter:adapter-----> unknown suffix: ", rule);
    }
    // Without a further "@" the rule was the whole rest, so the loop ends after running it. "5@"
    // leaves an empty rest, which takes one more pass and is logged.
    if (at == std::string_view::npos) break;
    rules.remove_prefix(at + 1);
  }
}

void UIAdapter::registClickCallBack(engine::Node* node, TouchCallback handler, bool /*scale*/) const {
  if (!node || !handler) {
    engine::log::print("get nil btn or handler when registClickCallBack");
    return;
  }
  auto* widget = dynamic_cast<engine::Widget*>(node);
  // Nodes that are not widgets are passed over silently, which lets adapter offer every child
  // here.
  if (!widget) return;
  UiFramework* fw = &fw_;
  widget->addTouchEventListener([fw, handler = std::move(handler)](engine::Widget& sender, engine::TouchEventType type) {
    if (type != engine::TouchEventType::Ended) return;
    if (dynamic_cast<engine::Button*>(&sender)) {
      // The scene is looked up at the tap, and the sound goes before the handler, which may change
      // scenes.
      if (auto scene = fw->getCurrentSceneBase()) fw->sound().playSound(scene->getSoundPath());
    }
    handler(sender);
  });
}

void UIAdapter::bindingLabelBtn(engine::Node* label, std::function<void()> callback) const {
  if (!label) return;
  struct State {
    engine::Color3B color;
    bool pressed = false;
  };
  // The colour to return to is the one the label has at binding; a colour set later is lost after
  // the next press. The three callbacks share this state.
  auto state = std::make_shared<State>(State{label->getColor()});
  engine::NodeRef weak = label->ref();
  auto inside = [weak](engine::Vec2 world) {
    auto n = weak.lock();
    return n && n->getCascadeBoundingBox().contains(world);
  };
  auto listener = engine::TouchListener::create();
  listener->swallowTouches = false;
  listener->onBegan = [weak, state, inside](const engine::Touch& t) {
    if (!inside(t.location)) return false;
    if (auto n = weak.lock()) n->setColor({255, 255, 255});
    state->pressed = true;
    return true;
  };
  listener->onMoved = [weak, state, inside](const engine::Touch& t) {
    if (!state->pressed || inside(t.location)) return;
    // Leaving the label ends the press for good: sliding back does not light it again, and the
    // release then fires nothing.
    state->pressed = false;
    if (auto n = weak.lock()) n->setColor(state->color);
  };
  listener->onEnded = [weak, state, callback = std::move(callback)](const engine::Touch&) {
    if (!state->pressed) return;
    if (auto n = weak.lock()) n->setColor(state->color);
    // Colour and state are reset before the callback runs, so it finds the label at rest.
    state->pressed = false;
    if (callback) callback();
  };
  fw_.director().eventDispatcher().addListener(listener, *label);
}

engine::Node* UIAdapter::transNode(engine::Node* node, NodeTouchListener listener, std::optional<bool> swallow) const {
  if (!node || !listener) return nullptr;
  if (auto* w = dynamic_cast<engine::Widget*>(node)) w->setTouchEnabled(false);
  engine::NodeRef weak = node->ref();
  // The event names are literals, so a listener may keep the view after the call.
  auto deliver = [listener = std::move(listener)](std::string_view name, const engine::Touch& t) {
    listener({name, t.location, t.previousLocation});
  };
  auto touches = engine::TouchListener::create();
  touches->swallowTouches = swallow.value_or(true);
  touches->onBegan = [weak, deliver](const engine::Touch& t) {
    auto n = weak.lock();
    if (!n) return false;
    // The walk starts at the node itself and goes up to the root. It is made only when a touch
    // begins; hiding the node later does not stop the rest of that touch.
    for (const engine::Node* a = n.get(); a; a = a->getParent())
      if (!a->isVisible()) return false;
    if (!n->getCascadeBoundingBox().contains(t.location)) return false;
    deliver("began", t);
    return true;
  };
  touches->onMoved = [deliver](const engine::Touch& t) { deliver("moved", t); };
  touches->onEnded = [deliver](const engine::Touch& t) { deliver("ended", t); };
  touches->onCancelled = [deliver](const engine::Touch& t) { deliver("cancelled", t); };
  fw_.director().eventDispatcher().addListener(touches, *node);
  return node;
}

}  // namespace hall
