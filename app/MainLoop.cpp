/*
 * Runs frames against a schedule of deadlines and spends the time between them asleep or in the
 * web client.
 */
#include "app/MainLoop.h"

#include <chrono>
#include <thread>

#include "engine/network/HttpClient.h"
#include "engine/scene/Director.h"

namespace hall {

void MainLoop::idleUntil(std::chrono::steady_clock::time_point until, engine::HttpClient* http) {
  using Clock = std::chrono::steady_clock;
  if (!http) {
    std::this_thread::sleep_until(until);
    return;
  }
  for (auto now = Clock::now(); now < until; now = Clock::now()) {
    // Rounded up, so 0.4 ms left waits 1 ms; cut down to 0 it could spin until the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
    http->wait(left);
    http->poll();
  }
}

std::uint64_t MainLoop::run(engine::Director& director, const Options& options) {
  using Clock = std::chrono::steady_clock;
  const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options.framesPerSecond));
  auto next = Clock::now();
  std::uint64_t frames = 0;
  while (!director.isEnded() && (options.maxFrames == 0 || frames < options.maxFrames)) {
    director.frame();
    ++frames;
    if (options.stopWhen && options.stopWhen()) break;
    // Counted from the last deadline and not from now, so small late wake-ups do not add up.
    next += step;
    idleUntil(next, options.http);
    if (const auto now = Clock::now(); next < now) next = now;  // a slow frame does not make the next ones rush
  }
  return frames;
}

}  // namespace hall
