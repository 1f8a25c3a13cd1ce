#pragma once
// The basic actions: moves, turns, scaling, fades, a pause and a function call.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/action/Action.h"

namespace engine {

class MoveTo : public FiniteTimeAction {
 public:
  MoveTo(double duration, Vec2 to) : FiniteTimeAction(duration), to_(to) {}
  static std::shared_ptr<MoveTo> create(double duration, Vec2 to) { return std::make_shared<MoveTo>(duration, to); }
  void start(Node& target) override;
  void update(double t) override;

 private:
  Vec2 to_, from_;
};

// Relative move. Moves made meanwhile by others (another MoveBy, a
// setPosition) are kept: the delta is added on top of them.
class MoveBy : public FiniteTimeAction {
 public:
  MoveBy(double duration, Vec2 delta) : FiniteTimeAction(duration), delta_(delta) {}
  static std::shared_ptr<MoveBy> create(double duration, Vec2 delta) { return std::make_shared<MoveBy>(duration, delta); }
  void start(Node& target) override;
  void update(double t) override;

 private:
  Vec2 delta_, start_, previous_;
};

// Relative turn in degrees (positive clockwise); turns made meanwhile by
// others are kept, as MoveBy keeps moves.
class RotateBy : public FiniteTimeAction {
 public:
  RotateBy(double duration, float degrees) : FiniteTimeAction(duration), delta_(degrees) {}
  static std::shared_ptr<RotateBy> create(double duration, float degrees) {
    return std::make_shared<RotateBy>(duration, degrees);
  }
  void start(Node& target) override;
  void update(double t) override;

 private:
  float delta_, start_ = 0, previous_ = 0;
};

class ScaleTo : public FiniteTimeAction {
 public:
  ScaleTo(double duration, float sx, float sy) : FiniteTimeAction(duration), toX_(sx), toY_(sy) {}
  static std::shared_ptr<ScaleTo> create(double duration, float s) { return std::make_shared<ScaleTo>(duration, s, s); }
  static std::shared_ptr<ScaleTo> create(double duration, float sx, float sy) {
    return std::make_shared<ScaleTo>(duration, sx, sy);
  }
  void start(Node& target) override;
  void update(double t) override;

 private:
  float toX_, toY_, fromX_ = 1, fromY_ = 1;
};

class FadeTo : public FiniteTimeAction {
 public:
  FadeTo(double duration, std::uint8_t opacity) : FiniteTimeAction(duration), to_(opacity) {}
  static std::shared_ptr<FadeTo> create(double duration, std::uint8_t opacity) {
    return std::make_shared<FadeTo>(duration, opacity);
  }
  void start(Node& target) override;
  void update(double t) override;

 private:
  std::uint8_t to_, from_ = 255;
};

// From the current opacity to 255 / to 0.
struct FadeIn {
  static std::shared_ptr<FadeTo> create(double duration) { return FadeTo::create(duration, 255); }
};
struct FadeOut {
  static std::shared_ptr<FadeTo> create(double duration) { return FadeTo::create(duration, 0); }
};

class DelayTime : public FiniteTimeAction {
 public:
  explicit DelayTime(double duration) : FiniteTimeAction(duration) {}
  static std::shared_ptr<DelayTime> create(double duration) { return std::make_shared<DelayTime>(duration); }
  void update(double) override {}
};

// Calls fn once when reached; an exception is reported and the action ends.
class CallFunc : public FiniteTimeAction {
 public:
  explicit CallFunc(std::function<void()> fn) : FiniteTimeAction(0), fn_(std::move(fn)) {}
  static std::shared_ptr<CallFunc> create(std::function<void()> fn) { return std::make_shared<CallFunc>(std::move(fn)); }
  void start(Node& target) override;
  void update(double t) override;

 private:
  std::function<void()> fn_;
  bool called_ = false;
};

}  // namespace engine
