#include "engine/action/Action.h"

#include <algorithm>

namespace engine {

void FiniteTimeAction::start(Node& target) {
  Action::start(target);
  elapsed_ = 0;
  done_ = false;
}

void FiniteTimeAction::step(double dt) {
  elapsed_ += std::max(dt, 0.0);
  bool end = elapsed_ >= duration_;
  update(end ? 1.0 : elapsed_ / duration_);
  done_ = end;
}

}  // namespace engine
