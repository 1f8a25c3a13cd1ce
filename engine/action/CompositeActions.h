#pragma once
// Actions made of actions.
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/action/Action.h"

namespace engine {

using FiniteActionPtr = std::shared_ptr<FiniteTimeAction>;

// One after another; each part starts from the state the previous one left.
class Sequence : public FiniteTimeAction {
 public:
  explicit Sequence(std::vector<FiniteActionPtr> parts);
  static std::shared_ptr<Sequence> create(std::initializer_list<FiniteActionPtr> parts) {
    return std::make_shared<Sequence>(std::vector<FiniteActionPtr>(parts));
  }
  void start(Node& target) override;
  void stop() override;
  void update(double t) override;

 private:
  std::vector<FiniteActionPtr> parts_;
  std::vector<double> starts_;  // start time of each part
  std::size_t current_ = 0;     // parts before this one are finished
  bool currentStarted_ = false;
};

// All at once; lasts as long as the longest part.
class Spawn : public FiniteTimeAction {
 public:
  explicit Spawn(std::vector<FiniteActionPtr> parts);
  static std::shared_ptr<Spawn> create(std::initializer_list<FiniteActionPtr> parts) {
    return std::make_shared<Spawn>(std::vector<FiniteActionPtr>(parts));
  }
  void start(Node& target) override;
  void stop() override;
  void update(double t) override;

 private:
  std::vector<FiniteActionPtr> parts_;
  std::vector<bool> finished_;
};

// The inner action `times` times in a row.
class Repeat : public FiniteTimeAction {
 public:
  Repeat(FiniteActionPtr inner, unsigned times);
  static std::shared_ptr<Repeat> create(FiniteActionPtr inner, unsigned times) {
    return std::make_shared<Repeat>(std::move(inner), times);
  }
  void start(Node& target) override;
  void stop() override;
  void update(double t) override;

 private:
  FiniteActionPtr inner_;
  unsigned times_;
  unsigned completed_ = 0;
  bool innerStarted_ = false;
};

// The inner action over and over until stopped. Time left over at the end of
// one round goes into the next. An inner action of no duration runs once a
// frame.
class RepeatForever : public Action {
 public:
  explicit RepeatForever(FiniteActionPtr inner) : inner_(std::move(inner)) {}
  static std::shared_ptr<RepeatForever> create(FiniteActionPtr inner) {
    return std::make_shared<RepeatForever>(std::move(inner));
  }
  void start(Node& target) override;
  void stop() override;
  void step(double dt) override;
  bool isDone() const override { return false; }

 private:
  FiniteActionPtr inner_;
};

}  // namespace engine
