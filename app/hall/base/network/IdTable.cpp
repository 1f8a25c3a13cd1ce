/*
 * Builds named 32-bit ids from a table of chapters and answers lookups by name. load() walks the
 * chapters; each may set the base number, and each entry adds its sequence number to the base in
 * force. defineId() checks the range and notes the first owner of an id, so that clashes are
 * logged. The base stays in curmoduleid_ between chapters, so their order in the table matters.
 */
#include "app/hall/base/network/IdTable.h"

#include <limits>

#include "engine/base/Log.h"

namespace hall {

namespace log = engine::log;

void IdTable::BEGIN_MODULEID(std::string_view, std::int64_t base) { curmoduleid_ = base; }

std::int64_t IdTable::GENPID(std::int64_t seq, std::string comment) {
  std::int64_t id = curmoduleid_ + seq;
  // Keyed by the number, so a later entry with the same id replaces the comment.
  comments_[id] = std::move(comment);
  return id;
}

std::optional<std::uint32_t> IdTable::constant(std::string_view name) const {
  auto it = constants_.find(name);
  if (it == constants_.end()) return std::nullopt;
  return it->second;
}

namespace {
// An entry is seq or [seq, "comment"].
bool readEntry(const engine::Value& v, std::int64_t* seq, std::string* comment) {
  if (v.isInt()) {
    *seq = v.asInt();
    return true;
  }
  if (v.isList() && v.size() >= 1 && v.at(0).isInt()) {
    *seq = v.at(0).asInt();
    if (v.size() > 1 && v.at(1).isString()) *comment = v.at(1).asString();
    return true;
  }
  return false;
}
}  // namespace

std::optional<std::uint32_t> IdTable::defineId(std::int64_t seq, std::string comment, std::string_view what,
                                               std::string_view path) {
  std::int64_t id = GENPID(seq, std::move(comment));
  // A negative sequence number is refused even when the sum would fit: base 1000 with -1 gives
  // 999, which lies below the chapter's base.
  if (seq < 0 || id < 0 || id > std::numeric_limits<std::uint32_t>::max()) {
    log::error("IdTable: id out of range in " + std::string(path) + ": " + std::string(what), id);
    return std::nullopt;
  }
  auto uid = static_cast<std::uint32_t>(id);
  // try_emplace leaves the first owner in place. A clash is only warned about, and both names get
  // the id; the same name meeting its own id again stays silent.
  auto [it, fresh] = owners_.try_emplace(uid, what);
  if (!fresh && it->second != what)
    log::warn("[WARNING] IdTable: id " + std::to_string(uid) + " given to " + std::string(what) + " and " +
              it->second + " in " + std::string(path));
  return uid;
}

// False only when there is no chapter list; a bad chapter or entry is logged and skipped while the
// rest loads.
bool IdTable::load(const engine::Value& table, std::string_view path) {
  const engine::Value* chapters = table.isRecord() ? table.find("chapters") : nullptr;
  if (!chapters || !chapters->isList()) {
    log::error("IdTable: no chapter list in " + std::string(path));
    return false;
  }
  for (const auto& chapter : chapters->asList()) {
    if (!chapter.isRecord()) {
      log::error("IdTable: a chapter is not a table in " + std::string(path));
      continue;
    }
    std::string title = chapter.getString("title");
    // Without an integer base the chapter goes on with the one already in force.
    if (const auto* base = chapter.find("base"); base && base->isInt()) BEGIN_MODULEID(title, base->asInt());
    if (const auto* ids = chapter.find("ids"); ids && ids->isRecord()) {
      for (const auto& [name, entry] : ids->asRecord()) {
        std::int64_t seq = 0;
        std::string comment = name;
        if (!readEntry(entry, &seq, &comment)) {
          log::error("IdTable: bad entry '" + name + "' in " + std::string(path));
          continue;
        }
        auto id = defineId(seq, std::move(comment), name, path);
        if (!id) continue;
        if (auto old = constants_.find(name); old != constants_.end() && old->second != *id)
          log::warn("[WARNING] IdTable: constant '" + name + "' redefined in " + std::string(path));
        constants_[name] = *id;
      }
    }
    if (const auto* reserved = chapter.find("serverIds"); reserved && reserved->isList()) {
      for (const auto& entry : reserved->asList()) {
        std::int64_t seq = 0;
        std::string comment = "server-to-server";
        if (!readEntry(entry, &seq, &comment)) {
          log::error("IdTable: bad server id in chapter '" + title + "' of " + std::string(path));
          continue;
        }
        // Reserves the number in owners_ without making a constant, so a named id that falls on it
        // is warned about.
        defineId(seq, comment, "server-to-server " + std::to_string(curmoduleid_ + seq), path);
      }
    }
  }
  return true;
}

}  // namespace hall
