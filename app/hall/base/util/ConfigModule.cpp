/*
 * Finds a named configuration module and parses it as JSON. findPath tries kPackedSuffix before
 * kSourceSuffix, so the first wins where both files exist; load logs and returns nullopt when the
 * file is missing, unreadable or malformed.
 */
#include "app/hall/base/util/ConfigModule.h"

#include "engine/base/Log.h"

namespace hall {

std::string ConfigModule::findPath(const engine::FileUtils& files, std::string_view name) {
  for (auto suffix : {kPackedSuffix, kSourceSuffix}) {
    std::string path = files.fullPathForFilename(std::string(name).append(suffix));
    if (!path.empty()) return path;
  }
  return {};
}

std::optional<engine::Value> ConfigModule::load(const engine::FileUtils& files, std::string_view name) {
  const std::string path = findPath(files, name);
  if (path.empty()) {
    engine::log::error("configuration module not found:", name);
    return std::nullopt;
  }
  auto text = engine::FileUtils::readFile(path);
  std::string error;
  // A failed read leaves error empty, so the log line below supplies its own text for that case.
  auto value = text ? engine::Value::parseJson(*text, &error) : std::nullopt;
  if (!value) {
    engine::log::error("configuration module unreadable:", path, text ? error : "cannot read");
    return std::nullopt;
  }
  return value;
}

}  // namespace hall
