#pragma once
// The engine's key-value store, kept in one SQLite file. Reads and writes
// work on an in-memory copy; flush() commits every change since the last
// flush in one durable transaction (WAL, synchronous=FULL). A crash loses at
// most what was not flushed and never leaves the file half written. The
// destructor flushes.
//
// Every value is kept as text, so a value written with one type reads with
// another where the text allows it (setInteger(k, 5) then getString(k) is
// "5"); a value that does not parse as the asked type reads as the default.
// One object per file in a process: it does not see another's writes.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

struct sqlite3;

namespace engine {

class Preferences {
 public:
  // Opens or creates the store at path. A file that is not a sound database
  // is moved aside to "<path>.corrupt" and a fresh store takes its place.
  // When no file can be used at all the store works in memory only
  // (isPersistent() false) and says so in the log.
  explicit Preferences(std::string path);
  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // "<writablePath>UserDefault.sqlite"; writablePath ends in "/".
  static std::string defaultPath(const std::string& writablePath);

  std::int64_t getInteger(std::string_view key, std::int64_t fallback = 0) const;
  void setInteger(std::string_view key, std::int64_t value);
  std::string getString(std::string_view key, std::string_view fallback = {}) const;
  void setString(std::string_view key, std::string_view value);
  bool getBool(std::string_view key, bool fallback = false) const;
  void setBool(std::string_view key, bool value);
  float getFloat(std::string_view key, float fallback = 0.0f) const;
  void setFloat(std::string_view key, float value);

  bool contains(std::string_view key) const;
  void erase(std::string_view key);

  // Commits the changes since the last flush. On failure the changes stay
  // pending (a later flush retries them) and false is returned.
  [[nodiscard]] bool flush();

  bool isPersistent() const { return db_ != nullptr; }
  const std::string& path() const { return path_; }

 private:
  bool openFile();
  bool prepareSchema();
  bool loadAll();
  void closeDb();
  const std::string* find(std::string_view key) const;
  void put(std::string_view key, std::string value);

  std::string path_;
  sqlite3* db_ = nullptr;
  bool damaged_ = false;  // opened, but the integrity check failed
  std::map<std::string, std::string, std::less<>> values_;
  // Keys changed since the last flush; a dirty key missing from values_ was erased.
  std::set<std::string, std::less<>> dirty_;
};

}  // namespace engine
