/*
 * Interpolates a node's position, rotation, scale or opacity by a progress value t, or runs a
 * callback once t reaches 1. For the interpolating actions, start records the target's current
 * value, so it has to run before update, which computes from that value rather than adding a step
 * per call.
 */
#include "engine/action/IntervalActions.h"

#include <algorithm>
#include <cmath>

#include "engine/base/ErrorGuard.h"

namespace engine {
namespace {
float lerp(float a, float b, double t) { return static_cast<float>(a + (b - a) * t); }
}  // namespace

void MoveTo::start(Node& target) {
  FiniteTimeAction::start(target);
  from_ = target.getPosition();
}

void MoveTo::update(double t) {
  if (target_) target_->setPosition(lerp(from_.x, to_.x, t), lerp(from_.y, to_.y, t));
}

void MoveBy::start(Node& target) {
  FiniteTimeAction::start(target);
  start_ = previous_ = target.getPosition();
}

void MoveBy::update(double t) {
  if (!target_) return;
  Vec2 now = target_->getPosition();
  // Whatever moved the node since the last write shifts the start. With delta 100, start 0 and
  // last write 50, a node found at 60 makes start_ 10, so t = 0.6 gives 70 instead of 60.
  start_ = start_ + (now - previous_);
  Vec2 next{lerp(start_.x, start_.x + delta_.x, t), lerp(start_.y, start_.y + delta_.y, t)};
  target_->setPosition(next);
  previous_ = next;
}

void RotateBy::start(Node& target) {
  FiniteTimeAction::start(target);
  start_ = previous_ = target.getRotation();
}

void RotateBy::update(double t) {
  if (!target_) return;
  start_ += target_->getRotation() - previous_;
  float next = start_ + float(t) * delta_;
  target_->setRotation(next);
  previous_ = next;
}

void ScaleTo::start(Node& target) {
  FiniteTimeAction::start(target);
  fromX_ = target.getScaleX();
  fromY_ = target.getScaleY();
}

void ScaleTo::update(double t) {
  if (target_) target_->setScale(lerp(fromX_, toX_, t), lerp(fromY_, toY_, t));
}

void FadeTo::start(Node& target) {
  FiniteTimeAction::start(target);
  from_ = target.getOpacity();
}

void FadeTo::update(double t) {
  if (!target_) return;
  double v = std::round(from_ + (static_cast<double>(to_) - from_) * t);
  target_->setOpacity(static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)));
}

void CallFunc::start(Node& target) {
  FiniteTimeAction::start(target);
  called_ = false;
}

void CallFunc::update(double t) {
  if (called_ || t < 1 || !fn_) return;
  // Set before the call, so an update made from inside fn_ does not run it again.
  called_ = true;
  guarded("CallFunc", fn_);
}

}  // namespace engine
