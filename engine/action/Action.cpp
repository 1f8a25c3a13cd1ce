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
  // Frame times are whole microseconds; summing their differences in
  // doubles may fall a hair short of the duration, which is still the end.
  bool end = elapsed_ >= duration_ - 1e-9;
  update(end ? 1.0 : elapsed_ / duration_);
  done_ = end;
}

}  // namespace engine
