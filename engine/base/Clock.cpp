/*
 * Reads std::chrono for the real clock and adds up steps for the manual one, which moves its time
 * before calling listeners, so that now() inside a callback gives the step's end.
 */
#include "engine/base/Clock.h"

#include <chrono>
#include <cmath>

namespace engine {

// Floor keeps times before the epoch in order: -0.5 gives -1, where a bare cast gives 0.
std::int64_t Clock::unixSeconds() const { return static_cast<std::int64_t>(std::floor(unixTime())); }

int Clock::listen(AdvanceListener) { return 0; }
void Clock::unlisten(int) {}

double SteadyClock::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SteadyClock::unixTime() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

void ManualClock::advance(double seconds) {
  // Written as a negation so that NaN also becomes 0; listeners still run.
  if (!(seconds > 0)) seconds = 0;
  now_ += seconds;
  // A listener may stop listening (or add one) from inside its frame.
  auto snapshot = listeners_;
  // The live list is searched again for each id: a listener removed during this step is skipped,
  // and one added waits for the next.
  for (auto& [id, fn] : snapshot) {
    bool still = false;
    for (auto& l : listeners_) still = still || l.first == id;
    if (still) fn(seconds);
  }
}

int ManualClock::listen(AdvanceListener listener) {
  listeners_.emplace_back(nextId_, std::move(listener));
  return nextId_++;
}

void ManualClock::unlisten(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

}  // namespace engine
