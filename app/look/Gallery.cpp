/*
 * Keeps the gallery's states in one process-wide list, created on first use.
 */
#include "app/look/Gallery.h"

namespace hall::gallery {
namespace {
std::vector<Entry>& registry() {
  static std::vector<Entry> all;
  return all;
}
}  // namespace

bool add(std::string screen, std::string state, Build build) {
  auto& all = registry();
  // Adding the same screen and state again replaces the builder and keeps its place.
  for (auto& e : all) {
    if (e.screen == screen && e.state == state) {
      e.build = std::move(build);
      return true;
    }
  }
  all.push_back({std::move(screen), std::move(state), std::move(build)});
  return true;
}

const std::vector<Entry>& entries() { return registry(); }

}  // namespace hall::gallery
