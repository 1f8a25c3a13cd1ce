#pragma once
// Actions change a node's properties over time. Node::runAction starts one
// on a node; the Director's ActionManager steps it every frame while the node
// runs; it is dropped when done, stopped, or when its node is cleaned up or
// destroyed. An action runs on one node at a time: build a new one per node.
//
// FiniteTimeAction maps elapsed time onto update(t) with t from 0 to 1;
// composites (Sequence, Spawn, Repeat, eases) drive their parts through
// start / update / stop. When a long step passes several parts at once,
// each passed part still gets its update(1) in order, so no CallFunc of a
// Sequence is skipped.
#include <memory>

#include "engine/scene/Node.h"

namespace engine {

class Action {
 public:
  virtual ~Action() = default;
  Action() = default;
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;

  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // The node it runs on; nullptr when not running.
  Node* getTarget() const { return target_; }

  virtual void start(Node& target) { target_ = &target; }
  virtual void stop() { target_ = nullptr; }
  // Advances by dt seconds.
  virtual void step(double dt) = 0;
  virtual bool isDone() const = 0;

 protected:
  Node* target_ = nullptr;

 private:
  friend class Node;
  int tag_ = kInvalidTag;
  double lastStep_ = 0;  // scheduler time of the last step
};

class FiniteTimeAction : public Action {
 public:
  explicit FiniteTimeAction(double duration) : duration_(duration > 0 ? duration : 0) {}
  double getDuration() const { return duration_; }
  double getElapsed() const { return elapsed_; }

  void start(Node& target) override;
  void step(double dt) override;
  bool isDone() const override { return done_; }
  // t: 0 at the start, 1 at the end (an ease may pass beyond).
  virtual void update(double t) = 0;

 protected:
  double duration_;

 private:
  double elapsed_ = 0;
  bool done_ = false;
};

}  // namespace engine
