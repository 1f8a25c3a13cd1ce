#pragma once
// Entry mode of each hall tile (module "app.newHall.data.QuickGameData"):
// true enters the tile's first room at once, false opens the room list.
// A data file found through the search paths: an object of tile kind id to
// boolean.
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"

namespace hall {

class QuickGameData {
 public:
  static constexpr std::string_view kModule = "app.newHall.data.QuickGameData";

  // Empty, with a log line, when the file does not load.
  explicit QuickGameData(const engine::FileUtils& files);
  QuickGameData() = default;

  // Nothing unless every key is a decimal id and every value a boolean.
  static std::optional<std::map<std::int64_t, bool>> parse(const engine::Value& table);

  const std::map<std::int64_t, bool>& entries() const { return entries_; }

 private:
  std::map<std::int64_t, bool> entries_;
};

}  // namespace hall
