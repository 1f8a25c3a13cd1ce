#pragma once
// The frame loop of the entry: one Director frame after another at the
// frame rate, on the Director's real clock. What a frame draws is the
// Director's render hook; headless runs leave it empty (nothing drawn), the
// window sets its own.
#include <cstdint>
#include <functional>

namespace engine {
class Director;
}

namespace hall {

class MainLoop {
 public:
  struct Options {
    std::uint64_t maxFrames = 0;  // 0: until the director ends
    double framesPerSecond = 60;
    // Asked after each frame; true ends the loop.
    std::function<bool()> stopWhen;
  };

  // Returns the number of frames run.
  static std::uint64_t run(engine::Director& director, const Options& options);
};

}  // namespace hall
