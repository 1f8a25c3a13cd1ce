/*
 * Answers which portal, package, scene, room or tip belongs to an id, and whether a game's
 * packages are on disk. The constructor loads the portal table once and the portal lookups search
 * it in order; node, room and tip data are fetched through ctx_.design on each call. Install
 * checks follow a portal's package chain in checkChain, which tests each manifest with packageOk.
 * initGameZoneList turns zones into a sorted list of pointers to design nodes and broadcasts when
 * the set of games changes. Lookups that fail return an empty result or a fallback, many of them
 * after logging.
 */
#include "app/hall/main/model/RoomData.h"

#include <algorithm>

#include "app/assetmgr/PackageChain.h"
#include "app/assetmgr/UpdateConfig.h"
#include "app/assetmgr/UpdateFolder.h"
#include "app/assetmgr/UpdateInfo.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/hall/base/util/ToolKitProduct.h"
#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"
#include "engine/platform/DataFile.h"

namespace hall {

namespace {

constexpr std::string_view kTableFault = "RoomData: the catalogue table does not load: ";

// A missing key and a value of another type give the same empty result, so callers cannot tell
// them apart.
std::optional<std::int64_t> intField(const engine::Value& row, std::string_view key) {
  const engine::Value* v = row.find(key);
  if (!v || !v->isInt()) return std::nullopt;
  return v->asInt();
}

// Accepts the table whole or not at all: the first bad row sets *why and discards the rows already
// read. enterScene and tileKind may be absent or null, but a value of the wrong type is a fault.
std::optional<std::vector<RoomData::Portal>> parsePortals(const engine::Value& table, std::string* why) {
  const engine::Value* list = table.isRecord() ? table.find("portals") : nullptr;
  if (!list || !list->isList()) {
    *why = "no list \"portals\"";
    return std::nullopt;
  }
  std::vector<RoomData::Portal> out;
  for (const engine::Value& row : list->asList()) {
    RoomData::Portal p;
    auto id = row.isRecord() ? intField(row, "portalId") : std::nullopt;
    auto package = row.isRecord() ? intField(row, "packageId") : std::nullopt;
    if (!id || !package) {
      *why = "a portal without a whole portalId and packageId";
      return std::nullopt;
    }
    p.portalId = *id;
    p.packageId = *package;
    if (const engine::Value* scene = row.find("enterScene"); scene && !scene->isNull()) {
      if (!scene->isString() || scene->asString().empty()) {
        *why = "portal " + std::to_string(p.portalId) + ": enterScene is not a module path";
        return std::nullopt;
      }
      p.enterScene = scene->asString();
    }
    if (const engine::Value* tile = row.find("tileKind"); tile && !tile->isNull()) {
      if (!tile->isInt()) {
        *why = "portal " + std::to_string(p.portalId) + ": tileKind is not a whole number";
        return std::nullopt;
      }
      p.tileKind = tile->asInt();
    }
    // portal() returns the first match, so it could never reach a second row with the same id.
    if (std::any_of(out.begin(), out.end(), [&](const RoomData::Portal& o) { return o.portalId == p.portalId; })) {
      *why = "portal " + std::to_string(p.portalId) + " twice";
      return std::nullopt;
    }
    out.push_back(std::move(p));
  }
  return out;
}

// A parameter's value as the tip's text shows it.
std::string asText(const engine::Value& v) { return v.isString() ? v.asString() : v.dump(); }

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  // The search resumes behind the inserted text, so a value that contains the marker is not
  // expanded again: replacing "a" by "aa" in "ba" gives "baa" and ends.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

RoomData::RoomData(AppContext& ctx) : ctx_(ctx) {
  auto table = engine::loadDataFile(ctx.files, kTableModule);
  if (!table) {
    engine::log::error(std::string(kTableFault) + "missing or not JSON");
    // With portals_ left empty the object can still be used: portal() finds nothing and the
    // lookups built on it take their fallbacks.
    return;
  }
  std::string why;
  if (auto portals = parsePortals(*table, &why))
    portals_ = std::move(*portals);
  else
    engine::log::error(std::string(kTableFault) + why);
}

RoomData::~RoomData() = default;

const RoomData::Portal* RoomData::portal(std::int64_t portalId) const {
  for (const Portal& p : portals_)
    if (p.portalId == portalId) return &p;
  return nullptr;
}

std::optional<std::string> RoomData::getEnterScenePath(std::int64_t portalId) const {
  const Portal* p = portal(portalId);
  if (!p) return std::nullopt;
  return p->enterScene;
}

std::optional<std::int64_t> RoomData::getPackageIdByPortalId(std::int64_t portalId) const {
  const Portal* p = portal(portalId);
  if (!p) return std::nullopt;
  return p->packageId;
}

std::int64_t RoomData::getGameByBtnId(std::int64_t tileKind) const {
  // A portal without a tileKind holds an empty optional, which equals no number. When none
  // matches, the tile kind itself is handed back as the portal id.
  for (const Portal& p : portals_)
    if (p.tileKind == tileKind) return p.portalId;
  return tileKind;
}

std::int64_t RoomData::getBtnIdByGameId(std::int64_t portalId) const {
  const Portal* p = portal(portalId);
  return p && p->tileKind ? *p->tileKind : kNoTile;
}

bool RoomData::isSinglePack(std::int64_t portalId) const {
  auto [single, game] = ToolKitProduct::isSinglePack(ctx_);
  return single && game == portalId;
}

// ---- Installed and current ----------------------------------------------------

void RoomData::logOnce(const std::string& line) {
  // insert reports whether the line is new, so a fault met again on every check reaches the log
  // once.
  if (logged_.insert(line).second) engine::log::error(line);
}

// Looks for the package's manifest in the committed update folder first, then in the packaged one.
// Installed asks only for a manifest that loads; Current also needs its version to reach the one
// in the update description, so manifest 5 against description 7 fails and 7 against 7 passes.
bool RoomData::packageOk(const PackageRec& p, Check check) {
  const UpdateFolder& folder = ctx_.updateFolder;
  std::string path = folder.committed(p.flistPath);
  const bool updated = folder.committedInUse() && engine::FileUtils::isFile(path);
  if (!updated) {
    path = folder.packaged(p.flistPath);
    if (!engine::FileUtils::isFile(path)) return false;
  }
  auto manifest = loadManifestFile(path);
  if (!manifest) {
    logOnce("RoomData: the manifest " + path + " does not load: " + manifest.error);
    return false;
  }
  if (check == Check::Installed || manifest->version >= p.version) return true;
  // Only a committed copy that is too old is logged; an outdated packaged one just gives false.
  if (updated)
    engine::log::error(std::string(kFlistOlder) + std::to_string(manifest->version) + "/" + std::to_string(p.version));
  return false;
}

bool RoomData::checkChain(std::int64_t portalId, Check check) {
  // With game updates switched off every portal id passes, even one the table lacks.
  if (!ctx_.conf.UPDATE_GAME) return true;
  const std::string description = ctx_.updateFolder.description();
  if (!engine::FileUtils::isFile(description)) {
    engine::log::error(kNoUpdateInfo);
    // Without a stored description there is no version to fall behind, so the answer is "current"
    // but not "installed".
    return check == Check::Current;
  }
  auto info = loadUpdateInfoFile(description);
  if (!info) {
    logOnce("RoomData: the stored update description does not load: " + info.error);
    return false;
  }
  auto start = getPackageIdByPortalId(portalId);
  if (!start) {
    engine::log::error(std::string(kNoPackage) + std::to_string(portalId));
    return false;
  }
  if (auto chain = walkChain(*info, static_cast<int>(*start), std::nullopt)) {
    for (int id : *chain.value)
      if (!packageOk(*info->package(id), check)) return false;
    return true;
  } else {
    // The packages up to the fault, in order, so the first cause is the one
    // reported.
    std::vector<std::int64_t> walked;
    // Walks by hand what walkChain refused, only to log the first cause: an id without a package,
    // a package that fails its check, or a chain that repeats or grows too long. Each way out
    // returns false. The range test keeps a 64-bit id from being cut to a different int.
    for (std::int64_t id = *start; id != 0;) {
      const PackageRec* p = id > 0 && id <= INT32_MAX ? info->package(static_cast<int>(id)) : nullptr;
      if (!p) {
        engine::log::error(std::string(kNoPackage) + std::to_string(id));
        return false;
      }
      if (std::find(walked.begin(), walked.end(), id) != walked.end() ||
          walked.size() >= static_cast<std::size_t>(UpdateConfig::maxChainLength))
        break;
      if (!packageOk(*p, check)) return false;
      walked.push_back(id);
      id = p->nextPackageId;
    }
    logOnce("RoomData: the package chain of " + std::to_string(*start) + " does not end: " + chain.error);
    return false;
  }
}

bool RoomData::isGameExist(std::int64_t portalId) { return checkChain(portalId, Check::Installed); }

bool RoomData::isGameUp2Date(std::int64_t portalId) { return checkChain(portalId, Check::Current); }

// Maps a module path to its marker: "src.app.hall.Main" becomes "app/hall/Main.json". An empty
// result stands for a refused path: one with separators, a leading or trailing dot, or two dots in
// a row, so "a..b" does not become "a//b.json".
std::string RoomData::markerFile(std::string_view modulePath) {
  std::string_view path = modulePath;
  if (path.starts_with("src.")) path.remove_prefix(4);
  if (path.empty() || path.front() == '.' || path.back() == '.') return {};
  std::string file;
  for (char c : path) {
    if (c == '/' || c == '\\' || c == '\0') return {};
    if (c == '.') {
      if (!file.empty() && file.back() == '/') return {};
      file += '/';
    } else {
      file += c;
    }
  }
  return file + ".json";
}

bool RoomData::hasModuleMarker(std::string_view modulePath) const {
  const std::string file = markerFile(modulePath);
  if (file.empty() || !ctx_.files.exists(file)) return false;
  auto marker = engine::loadDataFile(ctx_.files, file);
  if (!marker || !marker->isRecord()) return false;
  const engine::Value* named = marker->find("module");
  // Paths with and without "src." share one marker file, so the name inside must equal the path as
  // given, prefix included.
  return named && named->isString() && named->asString() == modulePath;
}

bool RoomData::isLuaExist(std::string_view modulePath,
                          const std::function<bool(std::string_view)>& isRegistered) const {
  // Calling an empty std::function throws, hence the first test; the marker file is read only for
  // a registered module.
  return isRegistered && isRegistered(modulePath) && hasModuleMarker(modulePath);
}

std::string RoomData::fullPath(std::string_view relativePath) const {
  return ctx_.files.fullPathForFilename(relativePath);
}

// ---- Game nodes and rooms -------------------------------------------------------

engine::Value* RoomData::getGameDataById(std::int64_t nodeId) { return ctx_.design->fromFunction(nodeId); }

std::vector<engine::Value*> RoomData::getChildrenByGameId(std::int64_t nodeId) {
  auto children = ctx_.design->getChildrenById(nodeId);
  return children ? std::move(*children) : std::vector<engine::Value*>{};
}

const engine::Value* RoomData::getRoomDataById(std::int64_t atomTypeId) {
  ConfigUtil::Table rooms = ctx_.design->fromDesign("VjoGameRoomCfg");
  // The result points into the design table, so it is valid only while that table's rows stay in
  // place. With several matching rows the first wins.
  if (rooms->isList())
    for (const engine::Value& row : rooms->asList())
      if (row.isRecord() && intField(row, "gameAtomTypeId") == atomTypeId) return &row;
  engine::log::error(std::string(kNoRoom) + std::to_string(atomTypeId));
  return nullptr;
}

std::optional<std::int64_t> RoomData::getRoomTypeById(std::int64_t atomTypeId) {
  const engine::Value* room = getRoomDataById(atomTypeId);
  if (!room) return std::nullopt;
  return intField(*room, "roomType");
}

namespace {

// The first portal with an entry scene (in table order) one of whose
// children is of the room's game kind.
template <typename Children>
std::optional<std::int64_t> portalOfKind(const std::vector<RoomData::Portal>& portals, const engine::Value& room,
                                         Children&& children) {
  const engine::Value* kind = room.find("gameKindType");
  if (!kind || kind->isNull()) return std::nullopt;
  for (const RoomData::Portal& p : portals) {
    if (!p.enterScene) continue;
    for (const engine::Value* child : children(p.portalId)) {
      const engine::Value* type = child->find("gameType");
      // Compared as doubles, so that 3 and 3.0 count as the same kind.
      if (type && type->isNumber() && kind->isNumber() && type->asDouble() == kind->asDouble()) return p.portalId;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> RoomData::getGameTypeByRoomId(std::int64_t atomTypeId) {
  const engine::Value* room = getRoomDataById(atomTypeId);
  if (!room) return std::nullopt;
  auto game = portalOfKind(portals_, *room, [this](std::int64_t id) { return getChildrenByGameId(id); });
  if (!game) engine::log::error(std::string(kNoGameType) + std::to_string(atomTypeId));
  return game;
}

// Unlike getGameTypeByRoomId, this also fails when the portal is found but has no node in the
// design data.
engine::Value* RoomData::getPortalDataByAtomId(std::int64_t atomTypeId) {
  const engine::Value* room = getRoomDataById(atomTypeId);
  if (!room) return nullptr;
  auto game = portalOfKind(portals_, *room, [this](std::int64_t id) { return getChildrenByGameId(id); });
  engine::Value* node = game ? getGameDataById(*game) : nullptr;
  if (!node) engine::log::error(std::string(kNoGamePortal) + std::to_string(atomTypeId));
  return node;
}

engine::Value* RoomData::getRoomPortalDataByAtomId(std::int64_t atomTypeId) {
  ConfigUtil::Table nodes = ctx_.design->getFunctionData();
  std::optional<std::int64_t> best;
  if (nodes && nodes->isRecord()) {
    for (const auto& field : nodes->asRecord()) {
      auto id = engine::parseWholeNumber(field.key);
      if (!id || *id < ConfigUtil::kGameKindIdMin || !field.value.isRecord()) continue;
      const engine::Value* funcId = field.value.find("funcId");
      if (!funcId) continue;
      std::optional<std::int64_t> room;
      if (funcId->isInt()) room = funcId->asInt();
      if (funcId->isString()) room = engine::parseWholeNumber(funcId->asString());
      // The smallest matching id wins, so the result does not depend on the order of the fields. A
      // funcId that is no whole number leaves room empty, which equals no id.
      if (room == atomTypeId && (!best || *id < *best)) best = id;
    }
  }
  engine::Value* node = best ? getGameDataById(*best) : nullptr;
  if (!node) engine::log::error(std::string(kNoRoomPortal) + std::to_string(atomTypeId));
  return node;
}

// ---- Scene tips and room conditions ----------------------------------------------

std::optional<engine::Value> RoomData::getTipsMessageForShow(const engine::Value& notice) {
  const std::int64_t id = notice.getInt("m_msgTipId");
  ConfigUtil::Table messages = ctx_.design->fromDesign("VjoMsgCfg");
  const engine::Value* row = messages->isRecord() ? messages->find(std::to_string(id)) : nullptr;
  const engine::Value* value = row && row->isRecord() ? row->find("value") : nullptr;
  if (!value || !value->isString()) {
    engine::log::error(std::string(kNoTip) + std::to_string(id));
    return std::nullopt;
  }
  std::string text = value->asString();
  engine::Value tip = engine::Value::record({{"type", notice.getInt("m_type")}, {"m_msgTipId", id}});
  const std::string params = notice.getString("m_params");
  // Parameters that do not parse are logged and skipped; the tip is still returned, with its
  // markers unreplaced.
  if (!params.empty()) {
    auto parsed = engine::Value::parseJson(params);
    if (!parsed || !parsed->isRecord()) {
      engine::log::error("RoomData: tip " + std::to_string(id) + " has parameters that are not a JSON object");
    } else {
      // Counting stops at the first gap: with show0, show1 and show3, "@show3@" stays in the text,
      // though show3 is still copied into the tip below.
      for (int index = 0;; ++index) {
        const engine::Value* show = parsed->find("show" + std::to_string(index));
        if (!show) break;
        replaceAll(text, "@show" + std::to_string(index) + "@", asText(*show));
      }
      for (const auto& field : parsed->asRecord()) tip.asRecord().set(field.key, field.value);
    }
  }
  // Set after the parameters are copied, so that one named "message" does not take the place of
  // the finished text.
  tip.asRecord().set("message", text);
  return tip;
}

std::vector<RoomData::RoomCondition> RoomData::getRoomConditionsByRoomData(const engine::Value& roomRow) const {
  std::vector<RoomCondition> out;
  if (!roomRow.isRecord()) return out;
  for (int column = 1; column <= 3; ++column) {
    const engine::Value* cell = roomRow.find("condition" + std::to_string(column));
    if (!cell || cell->isNull() || (cell->isString() && cell->asString().empty())) continue;
    RoomCondition item;
    // The id is the column number, not the position in out: with condition2 empty and the others
    // filled, the ids are 1 and 3.
    item.conditionId = column;
    // A column already decoded (a JSON value in the table) is taken as it is.
    if (cell->isString())
      item.condition = *fromJson(*cell);
    else
      item.condition = *cell;
    out.push_back(std::move(item));
  }
  return out;
}

// ---- Game list ------------------------------------------------------------------

void RoomData::initGameZoneList(const std::vector<GameZone>& zones) {
  std::vector<engine::Value*> list;
  for (const GameZone& zone : zones) {
    // The portal's own node when it has an entry scene, else its closest
    // ancestor that has one.
    engine::Value* top = nullptr;
    // An id already visited stops the climb, as father links that form a ring would never reach 0.
    std::vector<std::int64_t> seen;
    for (std::int64_t id = zone.m_portalId; id != 0;) {
      if (std::find(seen.begin(), seen.end(), id) != seen.end()) break;
      seen.push_back(id);
      engine::Value* node = getGameDataById(id);
      if (!node) break;
      if (getEnterScenePath(id)) {
        top = node;
        break;
      }
      id = node->getInt("father");
    }
    if (!top) {
      engine::log::warn("RoomData: no game of the zone list's portal", zone.m_portalId);
      continue;
    }
    // Several zones can climb to the same node; the first one keeps it, and the m_sort of later
    // ones is ignored.
    if (std::find(list.begin(), list.end(), top) != list.end()) continue;
    top->asRecord().set("setSort", zone.m_sort);
    list.push_back(top);
  }
  // Stable, so nodes with equal setSort keep the order of their zones.
  std::stable_sort(list.begin(), list.end(), [](const engine::Value* a, const engine::Value* b) {
    return a->getDouble("setSort") < b->getDouble("setSort");
  });
  std::vector<std::int64_t> ids;
  for (const engine::Value* node : list) ids.push_back(node->getInt("id"));
  std::set<std::int64_t> now(ids.begin(), ids.end());
  std::set<std::int64_t> before(tempGameListId_.begin(), tempGameListId_.end());
  // Order alone does not count as a change: 1, 2 becoming 2, 1 sends nothing. The size test
  // catches lists that differ only in repeated ids.
  const bool changed = ids.size() != tempGameListId_.size() || now != before;
  gameList_ = std::move(list);
  tempGameListId_ = ids;
  // Sent last, so a listener that reads the list gets the new one.
  if (changed) ctx_.bus.sendMsg(MSG_GAMELIST_UPDATE);
}

}  // namespace hall
