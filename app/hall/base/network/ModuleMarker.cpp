/*
 * Tells whether a module is installed by turning its dotted path into a file name and checking
 * that the file found there names the same module. A missing file is a quiet no, while a file that
 * is present but unfit is also logged. Nothing is cached, so each call reads the file again.
 */
#include "app/hall/base/network/ModuleMarker.h"

#include <optional>

#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"

namespace hall {

std::string ModuleMarker::fileOf(std::string_view modulePath) {
  std::string_view rest = modulePath;
  // Needs the dot: plain "src" is kept and becomes "src.json", while "src." leaves nothing and is
  // refused.
  if (rest.starts_with("src.")) rest.remove_prefix(4);
  if (rest.empty() || rest.front() == '.' || rest.back() == '.') return {};
  std::string file;
  char before = 0;
  for (char c : rest) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word && c != '.') return {};
    if (c == '.' && before == '.') return {};
    file += c == '.' ? '/' : c;
    before = c;
  }
  return file + ".json";
}

bool ModuleMarker::found(const engine::FileUtils& files, std::string_view modulePath) {
  const std::string file = fileOf(modulePath);
  if (file.empty()) return false;
  const std::string full = files.fullPathForFilename(file);
  if (full.empty()) return false;
  std::optional<std::string> text = engine::FileUtils::readFile(full);
  if (!text || text->size() > kMaxBytes) {
    engine::log::warn("ModuleMarker: unreadable marker", file);
    return false;
  }
  std::optional<engine::Value> record = engine::Value::parseJson(*text);
  // The whole path is compared, "src." included: two spellings that share a file do not both
  // match.
  if (!record || !record->isRecord() || !(*record)["module"].isString() ||
      (*record)["module"].asString() != modulePath) {
    engine::log::warn("ModuleMarker: the marker does not name its module", file);
    return false;
  }
  return true;
}

}  // namespace hall
