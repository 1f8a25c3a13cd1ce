/*
 * Keeps parsed JSON records by path. Adding reads and checks a file before anything is stored, so
 * a failed add leaves the cache as it was and can be tried again.
 */
#include "engine/render/ArmatureDataCache.h"

#include "engine/base/Log.h"

namespace engine {

bool ArmatureDataCache::addArmatureFileInfo(std::string_view path) {
  if (contains(path)) return true;
  auto text = files_.readText(path);
  if (!text) {
    log::warn("ArmatureDataCache: description not found", path);
    return false;
  }
  std::string error;
  auto value = Value::parseJson(*text, &error);
  if (!value || !value->isRecord()) {
    log::warn("ArmatureDataCache: not a description", path, error);
    return false;
  }
  descriptions_.emplace(std::string(path), std::move(*value));
  return true;
}

void ArmatureDataCache::removeArmatureFileInfo(std::string_view path) {
  if (auto it = descriptions_.find(path); it != descriptions_.end()) descriptions_.erase(it);
}

// The pointer refers into the map: it survives other additions but not the removal of this path.
const Value* ArmatureDataCache::description(std::string_view path) const {
  auto it = descriptions_.find(path);
  return it == descriptions_.end() ? nullptr : &it->second;
}

}  // namespace engine
