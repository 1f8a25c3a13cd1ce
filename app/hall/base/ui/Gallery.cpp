/*
 * Keeps gallery entries in one list and finds them by a linear search on screen and state
 * together.
 */
#include "app/hall/base/ui/Gallery.h"

namespace hall::gallery {

void Registry::add(std::string screen, std::string state, Build build, std::vector<engine::Size> extraWindows) {
  for (auto& e : entries_) {
    if (e.screen == screen && e.state == state) {
      // Overwriting in place keeps the entry's first position in the list.
      e.build = std::move(build);
      e.extraWindows = std::move(extraWindows);
      return;
    }
  }
  entries_.push_back({std::move(screen), std::move(state), std::move(build), std::move(extraWindows)});
}

}  // namespace hall::gallery
