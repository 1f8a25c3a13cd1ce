/*
 * Reads the function switch table from its data file and turns it into typed rows, all or nothing.
 * The constructor loads the file and gives the value to parse; if either step fails, one line is
 * logged and rows_ stays empty, so the object can still be read.
 */
#include "app/newHall/data/FunctionSwitchData.h"

#include "engine/base/Log.h"
#include "engine/platform/DataFile.h"

namespace hall {

FunctionSwitchData::FunctionSwitchData(const engine::FileUtils& files) {
  auto table = engine::loadDataFile(files, kModule);
  auto rows = table ? parse(*table) : std::nullopt;
  if (!rows) {
    engine::log::error("FunctionSwitchData: the function switch table does not load");
    return;
  }
  rows_ = std::move(*rows);
}

std::optional<std::vector<FunctionSwitch>> FunctionSwitchData::parse(const engine::Value& table) {
  if (!table.isList()) return std::nullopt;
  std::vector<FunctionSwitch> out;
  for (const engine::Value& row : table.asList()) {
    const engine::Value* name = row.isRecord() ? row.find("name") : nullptr;
    const engine::Value* key = row.isRecord() ? row.find("key") : nullptr;
    const engine::Value* kind = row.isRecord() ? row.find("kind") : nullptr;
    const engine::Value* resource = row.isRecord() ? row.find("resource") : nullptr;
    // A row that is no record has four null pointers and fails here too. One bad row drops the
    // whole table, including the rows already read.
    if (!name || !name->isString() || !key || !key->isString() || !kind || !kind->isInt() || !resource ||
        !resource->isString())
      return std::nullopt;
    out.push_back({name->asString(), key->asString(), kind->asInt(), resource->asString()});
  }
  return out;
}

}  // namespace hall
