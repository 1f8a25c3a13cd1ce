/*
 * Wraps a finite action so that its progress follows a curve while its length stays the same. The
 * wrapper is the one that is stepped: elapsed time becomes t, ease() bends it, and the inner
 * action receives the result through update(). Curves differ only in ease(), so two macros stamp
 * out the classes.
 */
#pragma once
// Easing: the inner action runs over the same time, with t reshaped.
#include <memory>

#include "engine/action/Action.h"

namespace engine {

class ActionEase : public FiniteTimeAction {
 public:
  // The base is initialised first, so the duration is read before inner is moved from. A null
  // inner action gives an ease of no duration that does nothing.
  explicit ActionEase(std::shared_ptr<FiniteTimeAction> inner)
      : FiniteTimeAction(inner ? inner->getDuration() : 0), inner_(std::move(inner)) {}
  void start(Node& target) override;
  void stop() override;
  void update(double t) override;
  // The reshaping itself: 0 maps to 0 and 1 to 1.
  virtual double ease(double t) const = 0;

 private:
  // Driven through start, update and stop but never stepped, so its own elapsed time and isDone()
  // do not advance.
  std::shared_ptr<FiniteTimeAction> inner_;
};

// Declares ease() without a body: each name listed below needs its formula in EaseActions.cpp.
#define ENGINE_EASE_CLASS(Name)                                                                         \
  class Name : public ActionEase {                                                                      \
   public:                                                                                              \
    using ActionEase::ActionEase;                                                                       \
    static std::shared_ptr<Name> create(std::shared_ptr<FiniteTimeAction> inner) {                     \
      return std::make_shared<Name>(std::move(inner));                                                  \
    }                                                                                                   \
    double ease(double t) const override;                                                               \
  };

// Sine curves, and back curves that overshoot by about 10 % (in: pull back first).
ENGINE_EASE_CLASS(EaseSineIn)
ENGINE_EASE_CLASS(EaseSineOut)
ENGINE_EASE_CLASS(EaseSineInOut)
ENGINE_EASE_CLASS(EaseBackIn)
ENGINE_EASE_CLASS(EaseBackOut)
#undef ENGINE_EASE_CLASS

// Power curves with a rate: in t^rate, out t^(1/rate).
class EaseRate : public ActionEase {
 public:
  EaseRate(std::shared_ptr<FiniteTimeAction> inner, double rate) : ActionEase(std::move(inner)), rate_(rate) {}

 protected:
  // Meant to be above 0, as EaseOut divides by it and pow(t, 0) is 1 from the start. A rate of 1
  // is linear.
  double rate_;
};

#define ENGINE_EASE_RATE_CLASS(Name)                                                                    \
  class Name : public EaseRate {                                                                        \
   public:                                                                                              \
    using EaseRate::EaseRate;                                                                           \
    static std::shared_ptr<Name> create(std::shared_ptr<FiniteTimeAction> inner, double rate) {        \
      return std::make_shared<Name>(std::move(inner), rate);                                            \
    }                                                                                                   \
    double ease(double t) const override;                                                               \
  };

// With rate 2 at t = 0.25 these give 0.0625, 0.5 and 0.125.
ENGINE_EASE_RATE_CLASS(EaseIn)
ENGINE_EASE_RATE_CLASS(EaseOut)
ENGINE_EASE_RATE_CLASS(EaseInOut)
#undef ENGINE_EASE_RATE_CLASS

}  // namespace engine
