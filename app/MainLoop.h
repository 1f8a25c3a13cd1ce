#pragma once
// The frame loop of the entry: one Director frame after another at the
// frame rate, on the Director's real clock. What a frame draws is the
// Director's render hook; headless runs leave it empty (nothing drawn), the
// window sets its own.
#include <chrono>
#include <cstdint>
#include <functional>

namespace engine {
class Director;
class HttpClient;
}

namespace hall {

class MainLoop {
 public:
  struct Options {
    std::uint64_t maxFrames = 0;  // 0: until the director ends
    double framesPerSecond = 60;
    // Asked after each frame; true ends the loop.
    std::function<bool()> stopWhen;
    // Between frames the loop waits in this client and delivers what
    // arrives at once, so a download chain is not paced by frames.
    engine::HttpClient* http = nullptr;
  };

  // Returns the number of frames run.
  static std::uint64_t run(engine::Director& director, const Options& options);
  // Sleeps until the time, or (with a client) waits in it and delivers its
  // completions as they come.
  static void idleUntil(std::chrono::steady_clock::time_point until, engine::HttpClient* http);
};

}  // namespace hall
