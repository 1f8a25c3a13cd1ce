/*
 * Keeps the catalogue of messages: the field rows of each descriptor and the pairing of names with
 * wire ids in both directions. loadStartup() reads two registration files; each can name an id
 * table, modules of descriptors and maps from names to ids, and validate() then checks the result
 * as a whole. Faults on the way are counted in damage_, and any damage makes loadStartup() clear
 * everything and read the packaged files instead. Descriptors of games are kept apart by family
 * number.
 */
#include "app/hall/base/network/Protocol.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "engine/base/Log.h"
#include "engine/base/LogSecrets.h"
#include "engine/platform/DataFile.h"

namespace hall {

namespace log = engine::log;

namespace {
// Only s is converted to upper case, so prefix has to be given in capitals: "Pst" matches "PST",
// but no text with letters matches "pst".
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

std::string_view dropLeadingSlash(std::string_view path) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return path;
}
}  // namespace

// Takes a generation number at once, so even an empty registry differs from every other one.
Protocol::Protocol(const engine::FileUtils& files) : files_(files) { changed(); }

bool Protocol::loadStartup() {
  if (loadRegistrations(files_) == 0) return true;
  // A hot update damaged the catalogue: the packaged files alone are used.
  log::error("Protocol: the catalogue does not load whole; loading the packaged one");
  engine::FileUtils packaged(files_.packageRoot(), files_.writablePath());
  std::vector<std::string> paths;
  for (const auto& path : files_.searchPaths())
    if (path.rfind(files_.writablePath(), 0) != 0) paths.push_back(path);
  packaged.setSearchPaths(std::move(paths));
  // Descriptors already registered win over later ones, so what the damaged files left behind
  // would otherwise survive the second load.
  clear();
  // The loaders read through files(), and reading_ turns them to the packaged set. It points at a
  // local object and must be reset before this function returns.
  reading_ = &packaged;
  const int damage = loadRegistrations(packaged);
  reading_ = nullptr;
  return damage == 0;
}

int Protocol::loadRegistrations(const engine::FileUtils& files) {
  damage_ = 0;
  (void)files;  // read through files()
  // Both registrations are read before validate() runs, because a name in one may get its id, or a
  // row its type, from the other.
  for (auto registration : {kHallRegister, kGlobalRegister})
    if (!loadProtocolTemp(registration, true)) damaged("Protocol: registration " + std::string(registration) + " cannot be read");
  for (const auto& fault : validate()) {
    if (fault.ends_with(": no id"))
      logOnce(log::Level::Warning, "[WARNING] Protocol: " + fault);  // some names are meant to go without
    else
      damaged("Protocol: " + fault);
  }
  return damage_;
}

// The counter is shared by all registries, so no two of them, and no two states of one, carry the
// same number.
void Protocol::changed() {
  static std::atomic<std::uint64_t> next{0};
  generation_ = ++next;
}

void Protocol::clear() {
  changed();
  // loadedIdTables_ has to go together with ids_: a table still marked as loaded would not be read
  // again, and its constants would be missing. logged_ stays, so a repeated fault is counted again
  // but not logged twice.
  protocolPath_ = std::string(kDefaultProtocolPath);
  ids_ = IdTable{};
  loadedIdTables_.clear();
  descriptors_.clear();
  registrationOrder_.clear();
  families_.clear();
  nameToId_.clear();
  idToName_.clear();
  secretFields_.clear();
}

void Protocol::damaged(const std::string& text) {
  ++damage_;
  logOnce(log::Level::Error, text);
}

void Protocol::logOnce(log::Level level, const std::string& text) {
  if (logged_.insert(text).second) log::write(level, text);
}

const Descriptor* Protocol::getProtocal(std::string_view name) const {
  auto it = descriptors_.find(name);
  return it == descriptors_.end() ? nullptr : it->second.get();
}

std::optional<std::uint32_t> Protocol::getCmdId(std::string_view name) const {
  auto it = nameToId_.find(name);
  if (it == nameToId_.end()) return std::nullopt;
  return it->second;
}

// The view points into the registry's own string; copy it if it must outlast a setCmdId() or
// clear().
std::optional<std::string_view> Protocol::getCmdStr(std::uint32_t id) const {
  const auto& names = reverseProtocol();
  auto it = names.find(id);
  if (it == names.end()) return std::nullopt;
  return std::string_view(it->second);
}

// These three are entries that Lua's module function adds to a module's table, not messages.
bool Protocol::isProtocol(std::string_view name) {
  return name != "_M" && name != "_NAME" && name != "_PACKAGE";
}

bool Protocol::isDescriptorName(std::string_view name) {
  return isProtocol(name) && (startsWithNoCase(name, "CS") || startsWithNoCase(name, "PST"));
}

bool Protocol::moduleExists(std::string_view path) const {
  return files().exists(engine::dataFilePath(dropLeadingSlash(path)));
}

// If A moves from 5 to 7, id 5 is forgotten, unless B has taken 5 in the meantime; then 5 still
// leads to B.
void Protocol::setCmdId(std::string_view name, std::uint32_t id) {
  changed();
  auto [it, added] = nameToId_.try_emplace(std::string(name), id);
  if (!added) {
    // The name's earlier id no longer leads back to it.
    if (auto old = idToName_.find(it->second); old != idToName_.end() && old->second == name) idToName_.erase(old);
    it->second = id;
  }
  // When two names share an id, both lead to it, but it leads back only to the one set last.
  idToName_[id] = std::string(name);
}

bool Protocol::isSecretField(std::string_view fieldName) const { return secretFields_.contains(fieldName); }

Protocol::DescriptorPtr Protocol::buildDescriptor(const std::string& name, const engine::Value& rows,
                                                  std::string_view origin) {
  if (!rows.isList()) {
    damaged("Protocol: descriptor '" + name + "' in " + std::string(origin) + " is not a list of rows");
    return nullptr;
  }
  auto d = std::make_shared<Descriptor>();
  d->name = name;
  // Messages start with the hidden row, while PST structures have none. It goes in first because
  // rows follow the order on the wire.
  d->hasHiddenRow = !startsWithNoCase(name, "PST");
  if (d->hasHiddenRow) d->rows.push_back(hiddenRow());
  for (const auto& cell : rows.asList()) {
    std::string why;
    auto row = parseFieldRow(cell, &why);
    if (!row) {
      // A row left out would shift every later field on the wire: refuse it all.
      damaged("Protocol: descriptor '" + name + "' in " + std::string(origin) + " refused: " + why);
      return nullptr;
    }
    d->rows.push_back(std::move(*row));
  }
  // The set holds views into d->rows, which is safe only because no row is added from here on.
  std::set<std::string_view> names;
  d->uniqueNames = true;
  for (const FieldRow& row : d->rows) d->uniqueNames = d->uniqueNames && names.insert(row.name).second;
  // One key list serves the records of this descriptor only if no name occurs twice; otherwise
  // keys stays unset.
  if (d->uniqueNames) {
    std::vector<std::string> keys;
    keys.reserve(d->rows.size());
    for (const FieldRow& row : d->rows) keys.push_back(row.name);
    d->keys = engine::RecordKeys::make(std::move(keys));
  }
  planDecoding(*d);
  return d;
}

void Protocol::loadProtocolModule(const engine::Value& module, std::string_view origin) {
  if (!module.isRecord()) {
    damaged("Protocol: module " + std::string(origin) + " is not a table");
    return;
  }
  for (const auto& [name, rows] : module.asRecord()) {
    if (descriptors_.contains(name)) continue;  // the first registration stays
    if (!isDescriptorName(name)) continue;
    auto d = buildDescriptor(name, rows, origin);
    // A refused descriptor leaves its name free, so a later module can still register it.
    if (!d) continue;
    for (const auto& row : d->rows)
      if (row.secret) {
        secretFields_.insert(row.name);
        engine::log::noteSecretName(row.name);  // the log file drops records naming it
      }
    changed();
    descriptors_.emplace(name, std::move(d));
    registrationOrder_.push_back(name);
  }
}

// False means only that the file could not be read; a file that is not a table is counted as
// damage by loadProtocolModule(), and returning true avoids counting it twice.
bool Protocol::loadProtocolByFilePath(std::string_view path) {
  auto module = engine::loadDataFile(files(), dropLeadingSlash(path));
  if (!module) return false;
  loadProtocolModule(*module, path);
  return true;
}

void Protocol::loadModuleList(const engine::Value& registration, std::string_view key) {
  const auto* list = registration.find(key);
  if (!list || !list->isList()) return;
  // A missing module is only logged, while one that exists but cannot be read counts as damage and
  // can set off the fallback.
  for (const auto& entry : list->asList()) {
    if (!entry.isString()) continue;
    std::string path = protocolPath_ + entry.asString();
    if (!moduleExists(path))
      logOnce(log::Level::Error, "[ERROR]: get nil when attempt to loa temp file by path: " + path);
    else if (!loadProtocolByFilePath(path))
      damaged("Protocol: module " + path + " cannot be read");
  }
}

void Protocol::loadNameMap(const engine::Value& registration, std::string_view key, std::string_view origin) {
  const auto* map = registration.find(key);
  if (!map || !map->isRecord()) return;
  // A text is looked up as a constant of the id tables, and an integer from 0 to 0xFFFFFFFF is
  // used directly; anything else, such as -1, gives no id.
  for (const auto& [name, target] : map->asRecord()) {
    std::optional<std::uint32_t> id;
    if (target.isString())
      id = ids_.constant(target.asString());
    else if (target.isInt() && target.asInt() >= 0 && target.asInt() <= 0xFFFFFFFFLL)
      id = static_cast<std::uint32_t>(target.asInt());
    if (!id) {
      // An undefined constant leaves the name without an id, as intended for a few.
      log::debug("Protocol: no id for " + name + " in " + std::string(origin));
      continue;
    }
    setCmdId(name, *id);
  }
}

bool Protocol::loadProtocolTemp(std::string_view registrationModule, bool platform) {
  // The path stays empty for later calls too, until clear() restores the default.
  if (!platform) protocolPath_.clear();
  auto reg = engine::loadDataFile(files(), registrationModule);
  if (!reg) return false;
  if (!reg->isRecord()) {
    log::error("Protocol: registration " + std::string(registrationModule) + " is not a table");
    return false;
  }
  // The group's id table comes first so that the maps can name its constants;
  // like a required module it runs once.
  if (const auto* define = reg->find("define"); define && define->isString()) {
    std::string path = protocolPath_ + define->asString();
    if (!loadedIdTables_.contains(path)) {
      // Marked before loading, so a table that fails is reported as damage once and not tried
      // again.
      loadedIdTables_.insert(path);
      auto table = engine::loadDataFile(files(), path);
      if (!table || !ids_.load(*table, path)) damaged("Protocol: id table " + path + " cannot be read");
    }
  }
  loadModuleList(*reg, "netLoaderCfg_Templates");
  loadModuleList(*reg, "netLoaderCfg_Templates_common");
  loadNameMap(*reg, "netLoaderCfg_Regs", registrationModule);
  loadNameMap(*reg, "netLoaderCfg_Regs_common", registrationModule);
  return true;
}

bool Protocol::loadGameProtocol(std::string_view path, int family) {
  if (families_.contains(family)) {
    log::warn("[WARNING]:, reload the game protocol: " + std::to_string(family) + "with path: " + std::string(path));
    return false;
  }
  auto module = engine::loadDataFile(files(), dropLeadingSlash(path));
  if (!module || !module->isRecord()) return false;
  // The family is entered only after its file proved readable, so a failed load can be repeated,
  // while a successful one cannot.
  auto& tables = families_[family];
  for (const auto& [name, rows] : module->asRecord()) {
    if (!isDescriptorName(name) || tables.contains(name)) continue;
    if (auto d = buildDescriptor(name, rows, path)) tables.emplace(name, std::move(d));
  }
  return true;
}

const Descriptor* Protocol::getGameProtocal(int family, std::string_view name) const {
  auto f = families_.find(family);
  if (f == families_.end()) return nullptr;
  auto it = f->second.find(name);
  return it == f->second.end() ? nullptr : it->second.get();
}

// loadRegistrations() recognises the ending ": no id" and only warns about it. Changing that text
// would turn such names into damage.
std::vector<std::string> Protocol::validate() const {
  std::vector<std::string> faults;
  for (const auto& name : registrationOrder_) {
    // Never null here: a name enters registrationOrder_ only together with its descriptor, and
    // clear() empties both.
    const Descriptor* d = getProtocal(name);
    if (!getCmdId(name)) faults.push_back(name + ": no id");
    for (const auto& row : d->rows)
      if (row.type == WireType::Struct && !getProtocal(row.typeName))
        faults.push_back(name + "." + row.name + ": unknown type " + row.typeName);
  }
  return faults;
}

}  // namespace hall
