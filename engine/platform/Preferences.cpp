/*
 * Holds settings as text in a map that is filled from SQLite on opening and written back by flush.
 * Setters and erase change the map and note the key in dirty_; flush then writes or deletes each
 * noted key, depending on whether the map still has it. Opening runs openFile, prepareSchema and
 * loadAll in that order, at most twice, with a damaged file set aside in between. The connection
 * is opened without SQLite's mutex and nothing here locks, so callers must not use one object from
 * several threads at once.
 */
#include "engine/platform/Preferences.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <limits>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"

namespace engine {
namespace {

// One prepared statement, finalized on every path out.
class Statement {
 public:
  // A failed prepare leaves stmt_ null, which operator bool reports; finalizing null does nothing.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  void bindText(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the text need not outlive this call.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  std::string columnText(int index) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    // The byte count is asked for after the text, since fetching the text may convert the value;
    // using it keeps embedded zero bytes.
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index))) : std::string();
  }
  int step() { return sqlite3_step(stmt_); }
  void reset() {
    sqlite3_reset(stmt_);
    // sqlite3_reset alone keeps the old bindings.
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

bool isDamage(int code) {
  // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB, 267, becomes 11,
  // SQLITE_CORRUPT.
  code &= 0xff;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// The whole text must be the number: "1.5" parses as a float, while "1.5x", " 1.5" and "" do not.
template <typename T>
bool parseWhole(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

Preferences::Preferences(std::string path) : path_(std::move(path)) {
  if (openFile()) return;
  // Only a damaged file is set aside: a file that is merely locked or
  // unreadable is left alone for the next start.
  if (damaged_ || (db_ && isDamage(sqlite3_errcode(db_)))) {
    // Let go of the file before renaming it, so that no open connection still works on the moved
    // one.
    closeDb();
    log::warn("Preferences: damaged store moved aside", path_ + ".corrupt");
    std::rename(path_.c_str(), (path_ + ".corrupt").c_str());
    // The WAL belongs to the damaged database and follows its new name; left here it would lie
    // beside the fresh one. The -shm file is only an index of the WAL, which SQLite can rebuild.
    std::rename((path_ + "-wal").c_str(), (path_ + ".corrupt-wal").c_str());
    std::remove((path_ + "-shm").c_str());
    // A load that broke off midway may have left some rows here.
    values_.clear();
    damaged_ = false;
    if (openFile()) return;
  }
  log::error("Preferences: cannot open store, keeping values in memory only", path_,
             db_ ? sqlite3_errmsg(db_) : "out of memory");
  // A null db_ is what marks the store as memory only; from here on flush with pending changes
  // returns false.
  closeDb();
}

Preferences::~Preferences() {
  if (!dirty_.empty() && !flush()) log::warn("Preferences: changes since the last flush are lost", path_);
  closeDb();
}

std::string Preferences::defaultPath(const std::string& writablePath) { return writablePath + "UserDefault.sqlite"; }

bool Preferences::openFile() {
  // SQLite gives its journal and WAL files the mode of the database file:
  // a private database keeps them private whatever the umask.
  if (int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600); fd >= 0) {
    (void)::fchmod(fd, 0600);
    ::close(fd);
  }
  // SQLite usually hands back a handle even when opening fails; the constructor reads the error
  // from it and then closes it.
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  return rc == SQLITE_OK && prepareSchema() && loadAll();
}

bool Preferences::prepareSchema() {
  // Wait up to two seconds for another connection's lock before giving up.
  sqlite3_busy_timeout(db_, 2000);
  // WAL keeps every committed transaction whole across a crash; FULL makes
  // the commit itself reach the disk before flush() returns. Where WAL is
  // unavailable SQLite stays on its rollback journal, which is as safe.
  if (sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  if (sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  if (sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)",
                   nullptr, nullptr, nullptr) != SQLITE_OK)
    return false;
  // A sound database gives the single row "ok"; otherwise the rows describe the problems.
  Statement check(db_, "PRAGMA quick_check");
  if (!check || check.step() != SQLITE_ROW) return false;
  if (check.columnText(0) != "ok") {
    log::warn("Preferences: integrity check failed", check.columnText(0));
    // The check itself ran without error, so the connection's error code would not show the
    // damage; the flag does.
    damaged_ = true;
    return false;
  }
  return true;
}

bool Preferences::loadAll() {
  Statement all(db_, "SELECT key, value FROM prefs");
  if (!all) return false;
  int rc;
  while ((rc = all.step()) == SQLITE_ROW) values_.insert_or_assign(all.columnText(0), all.columnText(1));
  // Any other code means that reading stopped before the last row.
  return rc == SQLITE_DONE;
}

void Preferences::closeDb() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// The pointer stays good while its key stays in the map; writing other keys does not move it.
const std::string* Preferences::find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

void Preferences::put(std::string_view key, std::string value) {
  values_.insert_or_assign(std::string(key), std::move(value));
  // The key is noted even when the value is unchanged, so flush writes it again.
  dirty_.emplace(key);
}

std::int64_t Preferences::getInteger(std::string_view key, std::int64_t fallback) const {
  const std::string* s = find(key);
  return s ? parseWholeNumber(*s).value_or(fallback) : fallback;
}

void Preferences::setInteger(std::string_view key, std::int64_t value) { put(key, std::to_string(value)); }

std::string Preferences::getString(std::string_view key, std::string_view fallback) const {
  const std::string* s = find(key);
  return s ? *s : std::string(fallback);
}

void Preferences::setString(std::string_view key, std::string_view value) { put(key, std::string(value)); }

bool Preferences::getBool(std::string_view key, bool fallback) const {
  const std::string* s = find(key);
  if (!s) return fallback;
  // The digits let a setInteger of 1 or 0 read as a bool; a stored "5" gives the fallback.
  if (*s == "true" || *s == "1") return true;
  if (*s == "false" || *s == "0") return false;
  return fallback;
}

void Preferences::setBool(std::string_view key, bool value) { put(key, value ? "true" : "false"); }

float Preferences::getFloat(std::string_view key, float fallback) const {
  float v;
  const std::string* s = find(key);
  return s && parseWhole(*s, v) ? v : fallback;
}

void Preferences::setFloat(std::string_view key, float value) {
  // Shortest text that reads back as the same float.
  char buf[32];
  // to_chars writes no terminating zero, so the string is built up to end. 0.1f is stored as
  // "0.1".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  put(key, ec == std::errc() ? std::string(buf, end) : std::string("0"));
}

bool Preferences::contains(std::string_view key) const { return find(key) != nullptr; }

void Preferences::erase(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
  // The key is noted even if the map did not have it; deleting a row that does not exist is no
  // error.
  dirty_.emplace(key);
}

bool Preferences::flush() {
  if (dirty_.empty()) return true;
  if (!db_) return false;
  auto fail = [&](const char* what) {
    // Log first: the rollback would replace the connection's error message.
    log::error("Preferences: flush failed", what, sqlite3_errmsg(db_));
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  };
  // IMMEDIATE takes the write lock now, so a competing writer shows up here and not halfway
  // through the changes.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("begin");
  {
    // The block around the two statements finalizes both before the commit.
    Statement upsert(db_, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)");
    Statement remove(db_, "DELETE FROM prefs WHERE key = ?1");
    if (!upsert || !remove) return fail("prepare");
    for (const std::string& key : dirty_) {
      const std::string* value = find(key);
      // A noted key without a value was erased, so its row is deleted.
      Statement& st = value ? upsert : remove;
      st.bindText(1, key);
      if (value) st.bindText(2, *value);
      if (st.step() != SQLITE_DONE) return fail("write");
      // A statement must be reset before it can take the next key's bindings.
      st.reset();
    }
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("commit");
  // Cleared only after the commit, so a failure at any earlier step keeps every key for the next
  // try.
  dirty_.clear();
  return true;
}

}  // namespace engine
