/*
 * Reshapes the time fraction and passes it to the inner action's update(). The ease formulas are
 * pure functions of t, and the inner action is started and stopped along with the ease.
 */
#include "engine/action/EaseActions.h"

#include <cmath>
#include <numbers>

namespace engine {
namespace {
constexpr double kBack = 1.70158;  // gives the 10 % overshoot
constexpr double kPi = std::numbers::pi;
}  // namespace

void ActionEase::start(Node& target) {
  FiniteTimeAction::start(target);
  if (inner_) inner_->start(target);
}

void ActionEase::stop() {
  if (inner_ && inner_->getTarget()) inner_->stop();
  FiniteTimeAction::stop();
}

void ActionEase::update(double t) {
  // The end bypasses the curve: a result rounded just below 1 would leave an inner Sequence
  // unfinished.
  if (inner_) inner_->update(t >= 1 ? 1 : ease(t));
}

double EaseSineIn::ease(double t) const { return 1 - std::cos(t * kPi / 2); }
double EaseSineOut::ease(double t) const { return std::sin(t * kPi / 2); }
double EaseSineInOut::ease(double t) const { return -0.5 * (std::cos(kPi * t) - 1); }
double EaseBackIn::ease(double t) const { return t * t * ((kBack + 1) * t - kBack); }
double EaseBackOut::ease(double t) const {
  // Mirrors EaseBackIn: the result equals 1 - in(1 - t).
  t -= 1;
  return t * t * ((kBack + 1) * t + kBack) + 1;
}

double EaseIn::ease(double t) const { return std::pow(t, rate_); }
double EaseOut::ease(double t) const { return std::pow(t, 1 / rate_); }
double EaseInOut::ease(double t) const {
  t *= 2;
  if (t < 1) return 0.5 * std::pow(t, rate_);
  // Second half, mirrored: rate 2 at t = 0.75 gives 1 - 0.5 * 0.5^2 = 0.875.
  return 1 - 0.5 * std::pow(2 - t, rate_);
}

}  // namespace engine
