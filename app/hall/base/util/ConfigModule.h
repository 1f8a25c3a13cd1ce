#pragma once
// Configuration modules of the package (app/MyAppConfig, app/MyAppID): JSON
// files found through the search paths, each in two forms. The packaging
// step may write a packed form "<name>.min.json"; it is taken when the
// package holds it, else the source form "<name>.json".
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"

namespace hall {

class ConfigModule {
 public:
  // The build configuration, read by the entry and asked after by the
  // start function.
  static constexpr std::string_view kBuildConfiguration = "app/MyAppConfig";
  static constexpr std::string_view kPackedSuffix = ".min.json";
  static constexpr std::string_view kSourceSuffix = ".json";

  // Full path of the form to read, "" when the package holds neither.
  static std::string findPath(const engine::FileUtils& files, std::string_view name);
  static bool exists(const engine::FileUtils& files, std::string_view name) { return !findPath(files, name).empty(); }
  // The module's value; nothing, with a log line naming the file, when it
  // is missing or not JSON.
  static std::optional<engine::Value> load(const engine::FileUtils& files, std::string_view name);
};

}  // namespace hall
