#pragma once
// Small building blocks: RedDot, a red count badge driven by MSG_RED_DOT
// (type, count); and ClipperRound, which cuts a node (an avatar) to the
// shape of a stencil image.
#include <memory>
#include <string>
#include <variant>

#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Value.h"
#include "engine/scene/Node.h"

namespace engine {
class ClippingNode;
class Text;
class UiContext;
}  // namespace engine

namespace hall {

class RedDot : public engine::Node {
 public:
  static constexpr float kRadius = 25;
  static constexpr float kRim = 2;
  static constexpr engine::Color3B kColor{255, 75, 75};

  // A badge hears only broadcasts of its own type (a null type: those
  // without one). It starts at 1.
  RedDot(engine::UiContext& ui, MsgEvent& bus, engine::Value type = {});
  static std::shared_ptr<RedDot> create(engine::UiContext& ui, MsgEvent& bus, engine::Value type = {}) {
    return std::make_shared<RedDot>(ui, bus, std::move(type));
  }

  // The MSG_RED_DOT listener: -1 counts down, 0 or absent hides, above 0
  // shows the number; another negative count is ignored.
  void setCount(const MsgArgs& args);
  // Leaves the bus (destruction does too, through the owner).
  void onCleanup() override;
  std::int64_t redDotCount() const { return redDotCount_; }
  const engine::Value& redDotType() const { return redDotType_; }
  engine::Text* label() const { return label_.get(); }

 private:
  void show(std::int64_t count);
  engine::Value redDotType_;
  std::int64_t redDotCount_ = 1;
  std::shared_ptr<engine::Text> label_;
  MsgOwner owner_;
};

struct ClipperRound {
  using Stencil = std::variant<std::string, std::shared_ptr<engine::Node>>;
  static constexpr float kAlphaThreshold = 0.1f;
  // A clipping node (not inverted, threshold 0.1) on the stencil (an image
  // path becomes a sprite), both stencil and child anchored at their
  // centres. The caller adds it to its tree.
  static std::shared_ptr<engine::ClippingNode> clipperHead(engine::UiContext& ui, const Stencil& stencil,
                                                           std::shared_ptr<engine::Node> child = nullptr);
};

}  // namespace hall
