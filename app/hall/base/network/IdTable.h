#pragma once
// IdTable: the message and structure id constants, built chapter by chapter
// from the id-table data files. An id is the base of the chapter opened last
// plus a sequence number; one current base serves every table loaded, so a
// chapter without a base of its own counts from the chapter before it.
//
// File form: {"chapters": [{"title", "base", "ids": {"NAME": seq or
// [seq, "comment"]}, "serverIds": [seq or [seq, "comment"]]}]}, where
// serverIds reserve the ids of server-to-server messages the client never
// names.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/base/Value.h"

namespace hall {

class IdTable {
 public:
  // Opens a chapter; the title is for people and is not kept.
  void BEGIN_MODULEID(std::string_view title, std::int64_t base);
  // The current base plus seq; the comment is recorded under that id.
  std::int64_t GENPID(std::int64_t seq, std::string comment);
  std::int64_t curmoduleid() const { return curmoduleid_; }

  // Runs every chapter of one id-table file. Entries that are malformed or
  // outside 32 bits are logged and skipped; false when the file is no table.
  bool load(const engine::Value& table, std::string_view path);

  std::optional<std::uint32_t> constant(std::string_view name) const;
  const std::map<std::int64_t, std::string>& netLoaderCfg_ProId2Comm() const { return comments_; }
  std::size_t constantCount() const { return constants_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::optional<std::uint32_t> defineId(std::int64_t seq, std::string comment, std::string_view what,
                                        std::string_view path);

  std::int64_t curmoduleid_ = 0;
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> constants_;
  std::unordered_map<std::uint32_t, std::string> owners_;  // id -> constant or reservation
  std::map<std::int64_t, std::string> comments_;
};

}  // namespace hall
