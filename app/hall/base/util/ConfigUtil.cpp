/*
 * Reads JSON design tables through files_, keeps each parsed table in cache_ and answers typed
 * questions about its rows. The look-ups that return a DesignResult do the work; the accessors
 * beside them call orThrow, so broken data becomes a DesignError while an absent answer stays
 * absent. Function-node queries go through two tables: the product's row in VjoAppShowNodeCfg
 * names the file that holds its nodes. Node rows are handed out as pointers into the cached table
 * and get their id written in place, so the cache is what keeps them alive.
 */
#include "app/hall/base/util/ConfigUtil.h"

#include <algorithm>
#include <charconv>

#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"

namespace hall {

namespace {

constexpr const char* kNoFunctionDatabase = "[ERROR]: get nil when attempt to get function database name!";

std::string keyText(std::int64_t id) { return std::to_string(id); }

}  // namespace

std::int64_t parseIdText(std::string_view digits) {
  auto n = engine::parseWholeNumber(digits);
  if (!n) throw DesignError("id is not a number: \"" + std::string(digits) + "\"");
  return *n;
}

// Only references to files and openList are kept, so both must outlive this object. A list that
// its owner replaces later is seen by the next status query without any call here.
ConfigUtil::ConfigUtil(const engine::FileUtils& files, const FuncOpenList& openList, std::int64_t productId,
                       bool debugMode)
    : files_(files), openList_(openList), productId_(productId), debugMode_(debugMode) {}

// The dereference relies on designTable giving either a table or a reason: with a reason, orThrow
// throws before it is reached.
ConfigUtil::Table ConfigUtil::fromDesign(std::string_view name) { return *designTable(name).orThrow(); }

DesignResult<ConfigUtil::Table> ConfigUtil::designTable(std::string_view name) {
  if (auto it = cache_.find(std::string(name)); it != cache_.end()) return it->second;
  std::string path = std::string(kDesignFolder) + std::string(name) + ".json";
  auto text = files_.readText(path);
  if (!text) return DesignResult<Table>::broken("design table not found: " + path);
  std::string error;
  auto value = engine::Value::parseJson(*text, &error);
  if (!value) return DesignResult<Table>::broken("design table malformed: " + path + ": " + error);
  auto table = std::make_shared<engine::Value>(std::move(*value));
  // Reached only after a good parse, so a missing or malformed file leaves no entry and the next
  // call tries the file again.
  cache_.emplace(std::string(name), table);
  return table;
}

void ConfigUtil::removeDesign(std::string_view name) { cache_.erase(std::string(name)); }

bool ConfigUtil::isCached(std::string_view name) const { return cache_.contains(std::string(name)); }

// A list table gives null just like a missing key, so callers need only one test before they use
// the row.
const engine::Value* ConfigUtil::tableRow(const Table& table, std::string_view key) const {
  if (!table || !table->isRecord()) return nullptr;
  return table->find(key);
}

std::string ConfigUtil::STR(std::int64_t id, int table) { return *uiString(id, table).orThrow(); }

DesignResult<std::string> ConfigUtil::uiString(std::int64_t id, int table) {
  auto strings = designTable("value_" + std::to_string(table));
  if (!strings) return DesignResult<std::string>::broken(strings.error());
  const engine::Value* row = tableRow(*strings, keyText(id));
  if (!row)
    return DesignResult<std::string>::broken("no UI string " + std::to_string(id) + " in value_" + std::to_string(table));
  const engine::Value* value = row->isRecord() ? row->find("value") : nullptr;
  // A row that is no record, lacks "value" or holds something other than text there gives "". Only
  // a missing row or table counts as broken.
  return value && value->isString() ? value->asString() : std::string();
}

std::string ConfigUtil::STR(std::string_view digits, int table) { return STR(parseIdText(digits), table); }

std::optional<TipRow> ConfigUtil::getErrorTipById(std::int64_t id) { return errorTip(id).orThrow(); }

DesignResult<TipRow> ConfigUtil::errorTip(std::int64_t id) {
  // The reference picks the member to fill: 0 and -11 use platformErrCode_, 203 uses
  // localErrCode_. It is set only after a successful load, so a failed one is tried again on the
  // next call.
  Table& slot = id <= 0 ? platformErrCode_ : localErrCode_;
  if (!slot) {
    auto table = designTable(id <= 0 ? "VjoErrorCodeCfg" : "VjoTextTipsCfg");
    if (!table) return DesignResult<TipRow>::broken(table.error());
    slot = *table;
  }
  const engine::Value* row = tableRow(slot, keyText(id));
  if (!row || !row->isRecord()) return std::nullopt;
  return TipRow{static_cast<int>(row->getInt("type")), row->getString("tip"), row->getString("title")};
}

std::optional<TipRow> ConfigUtil::getErrorTipById(std::string_view digits) {
  return getErrorTipById(parseIdText(digits));
}

// The number -11 and the text "-11" end at the same row. Null means no tip was asked for and is
// absent, while a list, record or boolean is an error.
std::optional<TipRow> ConfigUtil::getErrorTipById(const engine::Value& id) {
  if (id.isNull()) return std::nullopt;
  if (id.isString()) return getErrorTipById(std::string_view(id.asString()));
  if (id.isNumber()) return getErrorTipById(id.asInt());
  throw DesignError(std::string("tip id is not a number: ") + engine::Value::typeName(id.type()));
}

std::optional<PublicInfo> ConfigUtil::getPublicInfor(std::string_view key) { return publicInfo(key).orThrow(); }

DesignResult<PublicInfo> ConfigUtil::publicInfo(std::string_view key) {
  auto table = designTable("VjoCommonText");
  if (!table) return DesignResult<PublicInfo>::broken(table.error());
  const engine::Value* row = tableRow(*table, key);
  if (!row || !row->isRecord()) {
    // A missing setting is logged here, whereas errorTip and portalId return absent silently.
    engine::log::error(kNoFunctionDatabase);
    return std::nullopt;
  }
  return PublicInfo{(*row)["value"], (*row)["describe"], (*row)["limit"]};
}

std::optional<std::int64_t> ConfigUtil::getPortalIDByProductID(std::int64_t productId) {
  return portalId(productId).orThrow();
}

DesignResult<std::int64_t> ConfigUtil::portalId(std::int64_t productId) {
  auto table = designTable("VjoAppShowNodeCfg");
  if (!table) return DesignResult<std::int64_t>::broken(table.error());
  const engine::Value* row = tableRow(*table, keyText(productId));
  if (!row || !row->isRecord()) return std::nullopt;
  const engine::Value& portal = (*row)["functionGwPhoneId"];
  // Absent is kept apart from 0, which is a valid portal id.
  if (!portal.isNumber()) return std::nullopt;
  return portal.asInt();
}

std::optional<std::string> ConfigUtil::getEnterScenePathByProductID(std::int64_t productId,
                                                                    const EnterScenePath& lookup) {
  auto portal = getPortalIDByProductID(productId);
  if (!portal || !lookup) return std::nullopt;
  return lookup(*portal);
}

std::optional<QuickEntry> ConfigUtil::getQuickEntry() {
  Table list = fromDesign("VjoShorcutCfg");
  if (!list->isList() || list->asList().empty()) {
    engine::log::error("[ERROR]: get nil when attempt to get quick entry!");
    return std::nullopt;
  }
  for (const engine::Value& row : list->asList()) {
    // The first matching row wins. The type is tested before asInt, so a row without a numeric
    // proId is passed over.
    if (row.isRecord() && row["proId"].isNumber() && row["proId"].asInt() == productId_)
      return QuickEntry{row.getInt("nodeId"), row.getInt("option")};
  }
  return std::nullopt;
}

// Gives null when the product has no row or its row names no file. A file that is named but cannot
// be loaded throws from fromDesign instead.
ConfigUtil::Table ConfigUtil::productNodeTable(bool logMissing) {
  const engine::Value* row = tableRow(fromDesign("VjoAppShowNodeCfg"), keyText(productId_));
  const engine::Value* fileName = row && row->isRecord() ? row->find("fileName") : nullptr;
  if (!fileName || !fileName->isString() || fileName->asString().empty()) {
    if (logMissing) engine::log::error(kNoFunctionDatabase);
    return nullptr;
  }
  return fromDesign(fileName->asString());
}

ConfigUtil::Table ConfigUtil::getFunctionData() { return productNodeTable(true); }

engine::Value* ConfigUtil::fromFunction(std::int64_t nodeId) {
  Table nodes = productNodeTable(true);
  if (!nodes || !nodes->isRecord()) return nullptr;
  engine::Value* row = nodes->asRecord().find(keyText(nodeId));
  if (!row || !row->isRecord()) return nullptr;
  // The id exists only as the row's key, so it is copied into the row for readers that hold just
  // the pointer. Writing it again on later calls changes nothing.
  row->asRecord().set("id", nodeId);
  return row;
}

std::optional<std::vector<engine::Value*>> ConfigUtil::getChildrenById(std::int64_t nodeId,
                                                                       std::optional<std::int64_t> entryType) {
  Table nodes = productNodeTable(true);
  if (!nodes) return std::nullopt;
  std::vector<engine::Value*> children;
  if (!nodes->isRecord()) return children;
  // The calls below add "id" inside the rows, not to the record being walked, so the loop stays
  // valid.
  for (auto& field : nodes->asRecord()) {
    const engine::Value& row = field.value;
    if (!row.isRecord() || !row["father"].isNumber() || row["father"].asInt() != nodeId) continue;
    std::int64_t id = parseIdText(field.key);
    // Only 1 drops a node; a grey one (2) stays in the list.
    if (getFuncOpenStatus(id) == 1) continue;
    if (entryType && !(row["entryType"].isNumber() && row["entryType"].asInt() == *entryType)) continue;
    if (engine::Value* node = fromFunction(id)) children.push_back(node);
  }
  // Stable, so nodes with equal setSort keep their table order.
  std::stable_sort(children.begin(), children.end(), [](const engine::Value* a, const engine::Value* b) {
    return a->getDouble("setSort") < b->getDouble("setSort");
  });
  return children;
}

std::optional<int> ConfigUtil::getFuncOpenStatus(std::int64_t nodeId) {
  // This test comes before the row look-up, so 100001 needs no row, while 100000 itself goes on to
  // the checks below.
  if (debugMode_ || nodeId > kGameKindIdMin) return 0;
  if (!openList_) return 0;
  const engine::Value* node = fromFunction(nodeId);
  // The row is required even for a node in the open list: an opened id without a row is absent,
  // not 0.
  if (!node) return std::nullopt;
  if (openList_->contains(static_cast<int>(nodeId))) return 0;
  return static_cast<int>(node->getInt("switchMode"));
}

std::optional<std::string> ConfigUtil::U2R(std::string_view text) const { return hall::U2R(text, rsaPublicKey_); }

std::vector<engine::Value> ConfigUtil::fromDB(std::string_view fileName) const {
  std::string path = "data/" + std::string(fileName);
  // Nothing is cached here, so each call reads and parses the file again.
  auto text = files_.readText(path);
  if (!text) throw DesignError("data file not found: " + path);
  return fromCSV(*text);
}

}  // namespace hall
