#include "app/hall/base/ui/Gallery.h"

namespace hall::gallery {

void Registry::add(std::string screen, std::string state, Build build) {
  for (auto& e : entries_) {
    if (e.screen == screen && e.state == state) {
      e.build = std::move(build);
      return;
    }
  }
  entries_.push_back({std::move(screen), std::move(state), std::move(build)});
}

}  // namespace hall::gallery
