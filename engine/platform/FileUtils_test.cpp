/*
 * Checks name lookup, whole-file reads, atomic writes, folder handling and data-file loading
 * against real files. Each test gets a fresh fixture with its own package and writable folders and
 * a FileUtils over the two. Tests lay out their files with put, then compare what comes back by
 * content, mode bits or captured log text.
 */
#include "engine/platform/FileUtils.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/platform/DataFile.h"
#include "engine/base/Log.h"
#include "engine/testsupport/TempDir.h"

using engine::FileUtils;

namespace {
struct FileUtilsTest : ::testing::Test {
  engine::testing::TempDir pkg, writable;
  // Declared after the two folders because it is built from their paths.
  FileUtils files{pkg.path(), writable.path()};
  void put(const std::string& path, const std::string& text) {
    // The path needs a slash: what stands before the last one is the folder to make.
    FileUtils::createDirectories(path.substr(0, path.rfind('/')));
    ASSERT_TRUE(FileUtils::writeFileAtomic(path, text));
  }
};
}  // namespace

TEST_F(FileUtilsTest, WritablePathEndsInSlash) {
  EXPECT_EQ(files.writablePath().back(), '/');
  EXPECT_TRUE(FileUtils::isDirectory(files.writablePath()));
}

TEST_F(FileUtilsTest, UpdatedFolderSearchedFirstWins) {
  // The same name with different text in each place shows which folder answered.
  put(pkg / "res/app/conf.json", "packaged");
  put(writable / "upd/res/app/conf.json", "updated");
  files.setSearchPaths({"res/"});
  EXPECT_EQ(files.readText("app/conf.json").value(), "packaged");
  files.addSearchPath(files.writablePath() + "upd/res/", true);
  EXPECT_EQ(files.readText("app/conf.json").value(), "updated");
  // A path already present moves to the front when added in front again.
  files.addSearchPath("res/", true);
  EXPECT_EQ(files.readText("app/conf.json").value(), "packaged");
  // The second "res/" moved the existing entry instead of adding a third.
  EXPECT_EQ(files.searchPaths().size(), 2u);
}

TEST_F(FileUtilsTest, MissingFileResolvesToEmpty) {
  files.setSearchPaths({"res/"});
  EXPECT_EQ(files.fullPathForFilename("nope.json"), "");
  EXPECT_FALSE(files.readText("nope.json"));
}

TEST_F(FileUtilsTest, ReadFileGivesEveryByteOrNothing) {
  // 307207 bytes, 7 more than a multiple of 4096, so the length fits no whole number of small
  // blocks.
  std::string big(300 * 1024 + 7, '\0');
  // The pattern repeats every 251 bytes, out of step with power-of-two blocks, so a lost, repeated
  // or shifted piece would show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 31 % 251);
  put(writable / "big.bin", big);
  put(writable / "empty.txt", "");
  EXPECT_EQ(FileUtils::readFile(writable / "big.bin"), big);
  // An empty file is an empty string, distinct from the nullopt of a missing one.
  EXPECT_EQ(FileUtils::readFile(writable / "empty.txt"), std::string());
  // A file whose size reads 0 is read to its end all the same.
  auto status = FileUtils::readFile("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("Name:"), std::string::npos);
  EXPECT_EQ(FileUtils::readFile(writable / "missing"), std::nullopt);
  EXPECT_EQ(FileUtils::readFile(writable.path()), std::nullopt);  // a folder
}

TEST_F(FileUtilsTest, AtomicWriteReplacesAndLeavesNoTemporary) {
  std::string p = writable / "a.txt";
  ASSERT_TRUE(FileUtils::writeFileAtomic(p, "one"));
  ASSERT_TRUE(FileUtils::writeFileAtomic(p, "two"));
  EXPECT_EQ(FileUtils::readFile(p).value(), "two");
  EXPECT_FALSE(FileUtils::isFile(p + ".tmp"));
  // writeFileAtomic makes no folders, so its temporary file cannot be opened here.
  EXPECT_FALSE(FileUtils::writeFileAtomic(writable / "no/such/dir/x", "x"));
}

TEST_F(FileUtilsTest, AtomicWriteSetsTheModeEvenOverAnOldTemporary) {
  std::string p = writable / "secret";
  // This text is longer than the "x" written later, so leftovers would show if the old temporary
  // were not truncated.
  put(p + ".tmp", "left by a killed write");
  ::chmod((p + ".tmp").c_str(), 0666);
  ASSERT_TRUE(FileUtils::writeFileAtomic(p, "x", 0600));
  struct stat st{};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  // The open mode applies only to a file being created; over the 0666 leftover it is fchmod that
  // gives 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(FileUtils::readFile(p).value(), "x");
}

TEST_F(FileUtilsTest, FoldersAreTheUsersAloneWhateverTheUmask) {
  ASSERT_TRUE(FileUtils::createDirectories(writable / "open"));
  ::chmod((writable / "open").c_str(), 0755);
  // The umask belongs to the whole process, so it is put back before an assertion can leave the
  // test.
  const mode_t old = ::umask(022);
  // The trailing slash also covers the empty last part of a path.
  const bool made = FileUtils::createDirectories(writable / "open/a/b/");
  ::umask(old);
  ASSERT_TRUE(made);
  for (const char* folder : {"open/a", "open/a/b"}) {
    struct stat st{};
    ASSERT_EQ(::stat((writable / folder).c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  struct stat st{};
  ASSERT_EQ(::stat((writable / "open").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);  // not made here: left alone
}

TEST_F(FileUtilsTest, DirectoriesCreateListAndRemoveRecursively) {
  ASSERT_TRUE(FileUtils::createDirectories(writable / "a/b/c"));
  put(writable / "a/b/c/f", "x");
  put(writable / "a/z", "y");
  // Only direct entries are listed: "c" and "f" lie deeper and do not appear.
  EXPECT_EQ(FileUtils::listDirectory(writable / "a"), (std::vector<std::string>{"b", "z"}));
  EXPECT_TRUE(FileUtils::removeDirectory(writable / "a"));
  EXPECT_FALSE(FileUtils::isDirectory(writable / "a"));
  // Unlike removeFile, removing a folder that is already gone reports false.
  EXPECT_FALSE(FileUtils::removeDirectory(writable / "a"));
}

// Cleanup asks whether the file is gone: an absent one is, a folder in its
// place is not.
TEST_F(FileUtilsTest, RemoveFileSaysWhetherNoFileIsLeft) {
  put(writable / "f", "x");
  EXPECT_TRUE(FileUtils::removeFile(writable / "f"));
  EXPECT_FALSE(FileUtils::isFile(writable / "f"));
  EXPECT_TRUE(FileUtils::removeFile(writable / "f")) << "already gone";
  ASSERT_TRUE(FileUtils::createDirectories(writable / "d"));
  // unlink refuses a folder, and that error is not the "no such file" one that counts as success.
  EXPECT_FALSE(FileUtils::removeFile(writable / "d"));
  EXPECT_TRUE(FileUtils::isDirectory(writable / "d"));
}

TEST_F(FileUtilsTest, DataFileByModuleName) {
  // "b" stands before "a" so that the dump below also shows the written key order is kept.
  put(pkg / "res/app/hall/config/code/hall/Register.json", R"({"b":1,"a":2})");
  put(pkg / "res/app/bad.json", "{oops");
  files.setSearchPaths({"res/"});
  EXPECT_EQ(engine::dataFilePath("app.hall.config.code.hall.Register"), "app/hall/config/code/hall/Register.json");
  auto v = engine::loadDataFile(files, "app.hall.config.code.hall.Register");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->dump(), R"({"b":1,"a":2})");

  engine::log::Capture cap;
  // Names with a slash still get ".json" added, as the logged paths show.
  EXPECT_FALSE(engine::loadDataFile(files, "app/bad"));
  EXPECT_TRUE(cap.contains("data file malformed: app/bad.json"));
  EXPECT_FALSE(engine::loadDataFile(files, "app/missing"));
  EXPECT_TRUE(cap.contains("data file not found: app/missing.json"));
}

// 512 levels is the deepest that loads: the table has both sides of that limit, and a depth far
// beyond it that must fail as an ordinary malformed file.
TEST_F(FileUtilsTest, DataFileDepthLimitTable) {
  files.setSearchPaths({"res/"});
  struct Case {
    std::size_t depth;
    bool loads;
  } cases[] = {{511, true}, {512, true}, {513, false}, {100000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    // Depth 2 would be "[[]]". Each case overwrites the same file, and the next load reads it
    // afresh.
    put(pkg / "res/app/deep.json", std::string(c.depth, '[') + std::string(c.depth, ']'));
    engine::log::Capture cap;
    auto v = engine::loadDataFile(files, "app/deep");
    EXPECT_EQ(v.has_value(), c.loads);
    if (!c.loads) {
      EXPECT_TRUE(cap.contains("data file malformed: app/deep.json: JSON nested deeper than 512 levels"));
    }
  }
}
