#include "app/MainLoop.h"

#include <chrono>
#include <thread>

#include "engine/scene/Director.h"

namespace hall {

std::uint64_t MainLoop::run(engine::Director& director, const Options& options) {
  using Clock = std::chrono::steady_clock;
  const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options.framesPerSecond));
  auto next = Clock::now();
  std::uint64_t frames = 0;
  while (!director.isEnded() && (options.maxFrames == 0 || frames < options.maxFrames)) {
    director.frame();
    ++frames;
    if (options.stopWhen && options.stopWhen()) break;
    next += step;
    const auto now = Clock::now();
    if (next > now)
      std::this_thread::sleep_until(next);
    else
      next = now;  // a slow frame does not make the next ones rush
  }
  return frames;
}

}  // namespace hall
