#pragma once
// The skeletal-animation descriptions ("*.ExportJson") loaded ahead of use.
// This engine draws armatures with its own frame-animation stand-in, so a
// description is only read, checked to be a JSON record and kept by path
// until it is removed; what matters to the callers is that loading and
// unloading take and give back the memory, as the sheet caches do.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"

namespace engine {

class ArmatureDataCache {
 public:
  explicit ArmatureDataCache(const FileUtils& files) : files_(files) {}

  // Reads the description through the search paths; false (logged) when it
  // is missing or not a JSON record. A path already held is not read again.
  bool addArmatureFileInfo(std::string_view path);
  void removeArmatureFileInfo(std::string_view path);
  void removeAll() { descriptions_.clear(); }

  bool contains(std::string_view path) const { return descriptions_.find(path) != descriptions_.end(); }
  // Null when the path is not held.
  const Value* description(std::string_view path) const;
  std::size_t size() const { return descriptions_.size(); }

 private:
  const FileUtils& files_;
  std::map<std::string, Value, std::less<>> descriptions_;
};

}  // namespace engine
