/*
 * Loads the room table and answers look-ups on it by room id (gameId) and by tile id (kindId). The
 * constructor fills rows_ once through parse, which takes a table whole or not at all; after that
 * the rows do not change. Entry modes come from quick_ and the opened tiles from openList_, so a
 * failed room table leaves those answers intact.
 */
#include "app/newHall/data/GameSwitchData.h"

#include "engine/base/Log.h"
#include "engine/platform/DataFile.h"

namespace hall {

namespace {

// A missing field and one of another type both give false, and out is then left as it was.
bool text(const engine::Value& row, std::string_view key, std::string& out) {
  const engine::Value* v = row.find(key);
  if (!v || !v->isString()) return false;
  out = v->asString();
  return true;
}

bool whole(const engine::Value& row, std::string_view key, std::int64_t& out) {
  const engine::Value* v = row.find(key);
  if (!v || !v->isInt()) return false;
  out = v->asInt();
  return true;
}

}  // namespace

// openList is kept by reference and must outlive this object. The other two tables load first and
// log their own failures.
GameSwitchData::GameSwitchData(const engine::FileUtils& files, const FuncOpenList& openList)
    : openList_(openList), quick_(files), functions_(files) {
  auto table = engine::loadDataFile(files, kModule);
  auto rows = table ? parse(*table) : std::nullopt;
  if (!rows) {
    engine::log::error("GameSwitchData: the room table does not load; the hall offers no rooms");
    return;
  }
  rows_ = std::move(*rows);
}

std::optional<std::vector<SwitchRow>> GameSwitchData::parse(const engine::Value& table) {
  if (!table.isList()) return std::nullopt;
  std::vector<SwitchRow> out;
  for (const engine::Value& row : table.asList()) {
    SwitchRow r;
    if (!row.isRecord() || !whole(row, "gameId", r.gameId) || !text(row, "name", r.name) || !text(row, "key", r.key) ||
        !whole(row, "kindId", r.kindId) || !text(row, "resource", r.resource) ||
        !whole(row, "limitMoney", r.limitMoney) || !text(row, "scenePath", r.scenePath) ||
        !text(row, "controllerPath", r.controllerPath))
      return std::nullopt;
    out.push_back(std::move(r));
  }
  return out;
}

// Returns the first match, since parse lets duplicate ids through. The pointer leads into rows_
// and is null for an unknown id.
const SwitchRow* GameSwitchData::row(std::int64_t atomTypeId) const {
  for (const SwitchRow& r : rows_)
    if (r.gameId == atomTypeId) return &r;
  return nullptr;
}

bool GameSwitchData::isQuickGame(std::int64_t kindId) const {
  auto it = quick_.entries().find(kindId);
  return it != quick_.entries().end() && it->second;
}

bool GameSwitchData::isOpenGame(std::int64_t kindId) const {
  // An unset list opens nothing. The range test must precede the cast: 4294967310 (2^32 + 14)
  // would otherwise become 14 and pass for that tile.
  return openList_ && kindId >= INT32_MIN && kindId <= INT32_MAX && openList_->contains(static_cast<int>(kindId));
}

std::vector<SwitchRow> GameSwitchData::getRoomList(std::int64_t kindId) const {
  std::vector<SwitchRow> out;
  for (const SwitchRow& r : rows_)
    if (r.kindId == kindId) out.push_back(r);
  return out;
}

int GameSwitchData::getGameCount() const { return static_cast<int>(quick_.entries().size()); }

std::optional<std::string> GameSwitchData::getGamePath(std::int64_t atomTypeId) const {
  const SwitchRow* r = row(atomTypeId);
  if (!r) return std::nullopt;
  return r->scenePath;
}

std::optional<std::string> GameSwitchData::getControllerPath(std::int64_t atomTypeId) const {
  const SwitchRow* r = row(atomTypeId);
  if (!r) return std::nullopt;
  return r->controllerPath;
}

}  // namespace hall
