/*
 * Drives inner actions from one time value. Sequence, Spawn and Repeat turn their fraction t back
 * into seconds and hand each part its own fraction, while RepeatForever has no end to measure
 * against and passes on frame steps instead. A part's update may run a callback that stops the
 * whole composite, so target_ is checked again before anything else is touched.
 */
#include "engine/action/CompositeActions.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// Called from base initialisers with the raw list, before present() has removed null parts, so it
// skips them itself.
double total(const std::vector<FiniteActionPtr>& parts, bool sum) {
  double d = 0;
  for (auto& p : parts) {
    if (!p) continue;
    d = sum ? d + p->getDuration() : std::max(d, p->getDuration());
  }
  return d;
}

std::vector<FiniteActionPtr> present(std::vector<FiniteActionPtr> parts) {
  std::erase(parts, nullptr);
  return parts;
}
}  // namespace

// --- Sequence ---------------------------------------------------------------

Sequence::Sequence(std::vector<FiniteActionPtr> parts)
    : FiniteTimeAction(total(parts, true)), parts_(present(std::move(parts))) {
  double at = 0;
  for (auto& p : parts_) {
    starts_.push_back(at);
    at += p->getDuration();
  }
}

// Starts no part yet: update() does so when time reaches it.
void Sequence::start(Node& target) {
  FiniteTimeAction::start(target);
  current_ = 0;
  currentStarted_ = false;
}

void Sequence::stop() {
  if (currentStarted_ && current_ < parts_.size()) parts_[current_]->stop();
  currentStarted_ = false;
  FiniteTimeAction::stop();
}

void Sequence::update(double t) {
  // At the end duration_ is used as it is, free of rounding.
  const double now = t >= 1 ? duration_ : t * duration_;
  while (target_ && current_ < parts_.size()) {
    auto& part = parts_[current_];
    if (!currentStarted_) {
      part->start(*target_);
      currentStarted_ = true;
    }
    double d = part->getDuration();
    double end = starts_[current_] + d;
    // t >= 1 finishes the remaining parts even if a summed end time lies a hair above duration_.
    if (t >= 1 || now >= end) {
      part->update(1);
      // The part may have stopped the whole sequence (a CallFunc that stops
      // the node's actions).
      if (!target_) return;
      part->stop();
      currentStarted_ = false;
      ++current_;
      continue;
    }
    // With parts of 1 s and 1 s, t = 0.75 is 1.5 s: the first part is finished above and the
    // second gets (1.5 - 1) / 1 = 0.5.
    part->update(d > 0 ? (now - starts_[current_]) / d : 1);
    break;
  }
}

// --- Spawn ------------------------------------------------------------------

Spawn::Spawn(std::vector<FiniteActionPtr> parts)
    : FiniteTimeAction(total(parts, false)), parts_(present(std::move(parts))) {}

void Spawn::start(Node& target) {
  FiniteTimeAction::start(target);
  finished_.assign(parts_.size(), false);
  for (auto& p : parts_) p->start(target);
}

void Spawn::stop() {
  for (std::size_t i = 0; i < parts_.size(); ++i)
    if (!finished_[i]) parts_[i]->stop();
  // Tells an update() loop still on the stack that no part is left to run.
  finished_.assign(parts_.size(), true);
  FiniteTimeAction::stop();
}

void Spawn::update(double t) {
  const double now = t >= 1 ? duration_ : t * duration_;
  for (std::size_t i = 0; i < parts_.size() && target_; ++i) {
    if (finished_[i]) continue;
    double d = parts_[i]->getDuration();
    // Shorter parts end early: in a 2 s spawn at t = 0.5, a 1 s part gets 1 and a 2 s part 0.5.
    double local = (t >= 1 || d <= 0 || now >= d) ? 1 : now / d;
    parts_[i]->update(local);
    if (local >= 1 && target_) {
      finished_[i] = true;
      parts_[i]->stop();
    }
  }
}

// --- Repeat -----------------------------------------------------------------

Repeat::Repeat(FiniteActionPtr inner, unsigned times)
    : FiniteTimeAction(inner ? inner->getDuration() * times : 0), inner_(std::move(inner)), times_(inner_ ? times : 0) {}

void Repeat::start(Node& target) {
  FiniteTimeAction::start(target);
  completed_ = 0;
  innerStarted_ = false;
}

void Repeat::stop() {
  if (innerStarted_) inner_->stop();
  innerStarted_ = false;
  FiniteTimeAction::stop();
}

void Repeat::update(double t) {
  const double d = inner_ ? inner_->getDuration() : 0;
  const double now = t >= 1 ? duration_ : t * duration_;
  while (target_ && completed_ < times_) {
    if (!innerStarted_) {
      inner_->start(*target_);
      innerStarted_ = true;
    }
    // With d = 0.5 and now = 1.25, two rounds pass and the third gets (1.25 - 1) / 0.5 = 0.5.
    bool passed = t >= 1 || d <= 0 || now >= (completed_ + 1) * d;
    if (!passed) {
      inner_->update((now - completed_ * d) / d);
      return;
    }
    inner_->update(1);
    if (!target_) return;
    inner_->stop();
    innerStarted_ = false;
    ++completed_;
  }
}

// --- RepeatForever ----------------------------------------------------------

void RepeatForever::start(Node& target) {
  Action::start(target);
  if (inner_) inner_->start(target);
}

void RepeatForever::stop() {
  if (inner_ && inner_->getTarget()) inner_->stop();
  Action::stop();
}

void RepeatForever::step(double dt) {
  if (!inner_ || !target_) return;
  inner_->step(dt);
  const double d = inner_->getDuration();
  // After a very long step, whole rounds beyond this many are skipped.
  constexpr int kMaxRounds = 10000;
  // A stopped inner action can still report done, so target_ is tested first to avoid restarting
  // it.
  for (int round = 0; target_ && inner_->isDone(); ++round) {
    double over = inner_->getElapsed() - d;
    inner_->stop();
    inner_->start(*target_);
    // Without this break, an inner action of no duration would be done again at once and keep
    // looping within the frame.
    if (d <= 0) break;
    // Leaves less than one round, which ends the loop.
    if (round == kMaxRounds) over = std::fmod(over, d);
    inner_->step(over);
  }
}

}  // namespace engine
