/*
 * Draws a count badge and keeps its number in step with bus messages, and cuts a node to the shape
 * of a stencil. The badge subscribes in its constructor; each message goes through setCount, which
 * filters by type and either hides the badge or lets show update count, visibility and text
 * together. The clipping helper keeps no state.
 */
#include "app/hall/base/ui/SmallWidgets.h"

#include "engine/base/Log.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Text.h"

namespace hall {

RedDot::RedDot(engine::UiContext& ui, MsgEvent& bus, engine::Value type) : redDotType_(std::move(type)) {
  setContentSize({2 * kRadius, 2 * kRadius});
  setAnchorPoint({0.5f, 0.5f});
  auto circle = engine::DrawNode::create();
  // A white rim, as the theme's badge skin has.
  circle->drawSolidCircle({kRadius, kRadius}, kRadius, {255, 255, 255, 255});
  // Drawn over the white disc: radius 25 - 2 = 23 leaves a ring 2 wide.
  circle->drawSolidCircle({kRadius, kRadius}, kRadius - kRim, {kColor.r, kColor.g, kColor.b, 255});
  addChild(circle);
  label_ = engine::Text::create(ui, "1", "", 25);
  label_->setTextColor({255, 255, 255});
  label_->setPosition(kRadius, kRadius);
  addChild(label_);
  // The callback holds a bare this, so the subscription must not outlive the badge; owner_ ties
  // the two together.
  bus.addMsgCallBack(owner_, MSG_RED_DOT, [this](std::string_view, const MsgArgs& args) { setCount(args); });
}

void RedDot::onCleanup() {
  owner_.removeAll();
  engine::Node::onCleanup();
}

void RedDot::show(std::int64_t count) {
  redDotCount_ = count;
  setVisible(true);
  label_->setString(std::to_string(count));
}

void RedDot::setCount(const MsgArgs& args) {
  const engine::Value type = args.empty() ? engine::Value() : args[0];
  const engine::Value count = args.size() < 2 ? engine::Value() : args[1];
  engine::log::print("RedDot: MSG_RED_DOT", type.dump(), count.dump());
  if (!(type == redDotType_)) return;
  if (count.isNull() || (count.isNumber() && count.asDouble() == 0)) {
    redDotCount_ = 0;
    setVisible(false);
    return;
  }
  if (!count.isNumber()) return;
  // The cast cuts fractions: 2.7 shows 2, while 0.5 becomes 0 and changes nothing.
  const auto n = static_cast<std::int64_t>(count.asDouble());
  if (n == -1) {
    // From 3 the badge goes to 2; from 1 or 0 it hides, so the count never drops below 0.
    if (redDotCount_ - 1 > 0) {
      show(redDotCount_ - 1);
    } else {
      redDotCount_ = 0;
      setVisible(false);
    }
  } else if (n > 0) {
    show(n);
  }
}

std::shared_ptr<engine::ClippingNode> ClipperRound::clipperHead(engine::UiContext& ui, const Stencil& stencil,
                                                               std::shared_ptr<engine::Node> child) {
  std::shared_ptr<engine::Node> shape;
  if (const auto* path = std::get_if<std::string>(&stencil))
    shape = engine::Sprite::create(ui, *path);
  else
    shape = std::get<std::shared_ptr<engine::Node>>(stencil);
  if (shape) shape->setAnchorPoint({0.5f, 0.5f});
  auto clip = engine::ClippingNode::create(shape);
  clip->setInverted(false);
  clip->setAlphaThreshold(kAlphaThreshold);
  if (child) {
    child->setAnchorPoint({0.5f, 0.5f});
    clip->addChild(std::move(child));
  }
  return clip;
}

}  // namespace hall
