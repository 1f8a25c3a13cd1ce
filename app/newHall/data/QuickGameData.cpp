/*
 * Loads the entry mode of each tile into a map by tile id. The constructor takes the result of
 * parse whole, or logs the failure and leaves the map empty.
 */
#include "app/newHall/data/QuickGameData.h"

#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"
#include "engine/platform/DataFile.h"

namespace hall {

QuickGameData::QuickGameData(const engine::FileUtils& files) {
  auto table = engine::loadDataFile(files, kModule);
  auto entries = table ? parse(*table) : std::nullopt;
  if (!entries) {
    engine::log::error("QuickGameData: the tile table does not load; no tile enters directly");
    return;
  }
  entries_ = std::move(*entries);
}

std::optional<std::map<std::int64_t, bool>> QuickGameData::parse(const engine::Value& table) {
  if (!table.isRecord()) return std::nullopt;
  std::map<std::int64_t, bool> out;
  for (const auto& field : table.asRecord()) {
    // Record keys are text, so "10" becomes 10, while a key such as "ten" discards the whole
    // table.
    auto kind = engine::parseWholeNumber(field.key);
    if (!kind || !field.value.isBool()) return std::nullopt;
    out[*kind] = field.value.asBool();
  }
  return out;
}

}  // namespace hall
