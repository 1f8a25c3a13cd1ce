/*
 * Keeps loader functions by module path and runs the matching one on each load, without storing
 * the controller it returns.
 */
#include "app/hall/base/network/RoomControllerRegistry.h"

#include "engine/base/Log.h"

namespace hall {

bool RoomControllerRegistry::add(std::string path, Loader loader) {
  if (path.empty() || !loader) return false;
  // emplace leaves an existing entry as it is, and second is then false.
  return loaders_.emplace(std::move(path), std::move(loader)).second;
}

RoomController* RoomControllerRegistry::load(std::string_view path) const {
  auto it = loaders_.find(path);
  if (it == loaders_.end()) {
    engine::log::warn("RoomControllerRegistry: no room controller registered for", path);
    return nullptr;
  }
  return it->second();
}

}  // namespace hall
