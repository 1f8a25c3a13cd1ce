/*
 * Exercises Preferences against real SQLite files in temporary folders. The tests of persistence
 * write through one Preferences object, let its scope end and read through a second one on the
 * same path, so what they see came from the file and not from memory. integrityOf looks at the
 * file with plain SQLite, independent of the class under test. The last test forks a writer, kills
 * it and compares the store with what the writer had reported.
 */
#include "engine/platform/Preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

using engine::Preferences;
using engine::testing::TempDir;

namespace {

// Gives the first row of SQLite's own check, "ok" for a sound database. A failed open, prepare or
// step leaves "cannot open", so a comparison with "ok" fails then too. SQLITE_OPEN_CREATE is left
// out on purpose: with it a missing file would become a new, empty and sound database.
std::string integrityOf(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // Finalizing frees the column's text, so it must follow the copy into result; it must also
    // precede the close, which SQLite refuses while a statement is open.
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return result;
}

}  // namespace

TEST(Preferences, DefaultPathIsUnderTheWritablePath) {
  EXPECT_EQ(Preferences::defaultPath("/w/"), "/w/UserDefault.sqlite");
}

// The database and the WAL file beside it are private even under an open
// umask, and a file an older build left readable becomes private.
TEST(Preferences, TheDatabaseAndItsJournalAreTheUsersAlone) {
  TempDir dir;
  const std::string path = dir / "UserDefault.sqlite";
  // Permission bits only, or -1 when stat fails, so a missing file cannot pass for a private one.
  auto modeOf = [](const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  };
  const mode_t old = ::umask(022);
  {
    Preferences prefs(path);
    prefs.setString("k", "v");
    ASSERT_TRUE(prefs.flush());
    EXPECT_EQ(modeOf(path), 0600);
    // Looked at while prefs is open, because SQLite removes the WAL file when the last connection
    // closes normally.
    EXPECT_EQ(modeOf(path + "-wal"), 0600);
  }
  ::chmod(path.c_str(), 0644);
  {
    Preferences again(path);
    EXPECT_EQ(again.getString("k"), "v");
    EXPECT_EQ(modeOf(path), 0600);
  }
  ::umask(old);
}

TEST(Preferences, ValuesOfEveryTypeSurviveAReopenExactly) {
  TempDir dir;
  const std::string path = dir / "UserDefault.sqlite";
  const char raw[] = "it's \"quoted\"; DROP TABLE prefs; --\0tail\xe5\xa4\xa7";
  // sizeof counts the literal's closing NUL, hence the minus one. Building from the pointer alone
  // would stop at the NUL in the middle.
  const std::string awkward(raw, sizeof raw - 1);
  const std::string awkwardKey = "k'); DELETE FROM prefs; --";
  {
    Preferences prefs(path);
    ASSERT_TRUE(prefs.isPersistent());
    prefs.setInteger("loginType", 2);
    prefs.setInteger("min", std::numeric_limits<std::int64_t>::min());
    // A detour through double would change this one: 2^63 - 1 needs 63 significant bits and a
    // double has 53.
    prefs.setInteger("max", std::numeric_limits<std::int64_t>::max());
    prefs.setFloat("tenth", 0.1f);
    prefs.setFloat("neg", -1.5e-7f);
    prefs.setBool("music", true);
    prefs.setBool("vibrate", false);
    prefs.setString(awkwardKey, awkward);
    prefs.setString("empty", "");
    ASSERT_TRUE(prefs.flush());
  }
  Preferences prefs(path);
  EXPECT_EQ(prefs.getInteger("loginType"), 2);
  EXPECT_EQ(prefs.getInteger("min"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(prefs.getInteger("max"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(prefs.getFloat("tenth"), 0.1f);
  EXPECT_EQ(prefs.getFloat("neg"), -1.5e-7f);
  EXPECT_TRUE(prefs.getBool("music"));
  // The fallback is the opposite of the stored value, so a lost key would show.
  EXPECT_FALSE(prefs.getBool("vibrate", true));
  EXPECT_EQ(prefs.getString(awkwardKey), awkward);
  EXPECT_TRUE(prefs.contains("empty"));
  EXPECT_EQ(prefs.getString("empty", "fallback"), "");
  EXPECT_EQ(integrityOf(path), "ok");
}

TEST(Preferences, MissingOrUnreadableValuesGiveTheDefault) {
  TempDir dir;
  Preferences prefs(dir / "p.sqlite");
  prefs.setString("word", "abc");
  // Starts with digits: a parser content with a prefix would give 12 instead of the fallback 7.
  prefs.setString("half", "12abc");
  prefs.setInteger("five", 5);
  struct Case {
    const char* key;
    std::int64_t integer;
    float real;
    bool flag;
  };
  // Fallbacks are 7, 2.5 and true: anything else proves the text was parsed.
  for (const Case& c : {Case{"absent", 7, 2.5f, true}, Case{"word", 7, 2.5f, true}, Case{"half", 7, 2.5f, true},
                        Case{"five", 5, 5.0f, true}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(prefs.getInteger(c.key, 7), c.integer);
    EXPECT_EQ(prefs.getFloat(c.key, 2.5f), c.real);
    EXPECT_EQ(prefs.getBool(c.key, true), c.flag);
  }
  EXPECT_EQ(prefs.getString("five"), "5");
  prefs.setInteger("one", 1);
  EXPECT_TRUE(prefs.getBool("one"));
  EXPECT_EQ(prefs.getString("absent", "dflt"), "dflt");
}

TEST(Preferences, EraseAndOverwriteReachTheFileAndTheDestructorFlushes) {
  TempDir dir;
  const std::string path = dir / "p.sqlite";
  {
    Preferences prefs(path);
    prefs.setString("gone", "x");
    prefs.setString("kept", "old");
    ASSERT_TRUE(prefs.flush());
    // Nothing flushes these changes but the destructor at the closing brace. Both keys are already
    // in the file from the flush above, so the erase has to remove a stored entry and the second
    // set has to replace one.
    prefs.erase("gone");
    prefs.setString("kept", "new");
    prefs.erase("never-set");
  }
  Preferences prefs(path);
  EXPECT_FALSE(prefs.contains("gone"));
  EXPECT_EQ(prefs.getString("kept"), "new");
}

TEST(Preferences, ADamagedFileIsSetAsideAndAFreshStoreTakesOver) {
  TempDir dir;
  const std::string path = dir / "p.sqlite";
  const std::string garbage(8192, '\x5a');
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(path, garbage));
  engine::log::Capture cap;
  {
    Preferences prefs(path);
    ASSERT_TRUE(prefs.isPersistent());
    EXPECT_FALSE(prefs.contains("x"));
    prefs.setInteger("x", 3);
    ASSERT_TRUE(prefs.flush());
  }
  EXPECT_TRUE(cap.contains("damaged store moved aside"));
  EXPECT_EQ(engine::FileUtils::readFile(path + ".corrupt"), garbage);
  // A second object shows that the fresh store is a real file and not just values held in memory.
  Preferences prefs(path);
  EXPECT_EQ(prefs.getInteger("x"), 3);
}

// A writer process killed at a random moment of its flush loop must leave a
// store that opens cleanly and holds the last value it reported flushed.
TEST(Preferences, AWriterKilledMidWriteNeverCorruptsOrLosesFlushedValues) {
  TempDir dir;
  const std::string path = dir / "UserDefault.sqlite";
  const std::string filler(3000, 'f');
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(acks[0]);
      engine::log::setConsoleEnabled(false);
      // Opened after the fork, since an SQLite connection must not be carried across one. The loop
      // goes on from the counter that the previous round left.
      Preferences prefs(path);
      for (std::int64_t i = prefs.getInteger("counter") + 1;; ++i) {
        // counter and its filler change in one flush: they must agree after any crash.
        prefs.setInteger("counter", i);
        prefs.setString("filler" + std::to_string(i % 40), filler + std::to_string(i));
        if (!prefs.flush()) ::_exit(2);
        // Sent only after flush returned true, so a number in the pipe is a promise the store must
        // keep. Eight bytes fit a pipe's atomic write, so the parent sees no torn number.
        if (::write(acks[1], &i, sizeof i) != sizeof i) ::_exit(3);
        prefs.setInteger("unflushed", i);
      }
    }
    ::close(acks[1]);
    // The parent's copy of the write end had to be closed first, or the draining read after the
    // kill would wait forever for an end of file.
    std::int64_t last = 0, value = 0;
    // 20, 37 and 54 acks in the three rounds, so the kill meets stores of different ages.
    const int wanted = 20 + round * 17;
    for (int seen = 0; seen < wanted && ::read(acks[0], &value, sizeof value) == sizeof value; ++seen) last = value;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself with " << status;
    while (::read(acks[0], &value, sizeof value) == sizeof value) last = value;
    ::close(acks[0]);

    // Checked before Preferences opens the file, which might set a damaged store aside and hide
    // the damage behind a fresh one.
    ASSERT_EQ(integrityOf(path), "ok");
    Preferences prefs(path);
    const std::int64_t counter = prefs.getInteger("counter");
    // The kill can fall between a flush and its ack: with 20 as the last ack, 21 may already be
    // stored. Less than 20 would be a lost value.
    EXPECT_TRUE(counter == last || counter == last + 1) << counter << " after ack " << last;
    EXPECT_EQ(prefs.getString("filler" + std::to_string(counter % 40)), filler + std::to_string(counter));
  }
}
