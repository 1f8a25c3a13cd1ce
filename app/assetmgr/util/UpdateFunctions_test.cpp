/*
 * Runs the update helpers against temporary directories, comparing what they return, write to disk
 * and log. Static helpers are called directly on the class. Those that find files through the
 * search paths, or ask the bridge which platform this is, run on an instance, mostly the one
 * inside Library. Each test builds its own directories and objects, so no test depends on another
 * or on their order.
 */
#include "app/assetmgr/util/UpdateFunctions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/base/Log.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"

namespace hall {
namespace {

using engine::FileUtils;
using engine::Value;
using engine::testing::TempDir;

// Member order matters: files is built from the two directory paths and fn from files and bridge,
// so each must be declared after what it uses. Destruction runs the other way, and the directories
// go last.
struct Library {
  TempDir package, writable;
  FileUtils files{package.path(), writable.path()};
  native::DesktopBridge bridge;
  UpdateFunctions fn{files, bridge};
  Library() {
    // The search paths are set before load(), which then adds the writable path behind them. That
    // order gives the three entries, writable last, that the first test expects.
    files.setSearchPaths({"res/", "src/"});
    fn.load();
  }
};

TEST(UpdateFunctions, LinuxIsTheDesktopPlatformAndTheWritablePathIsSearchedLast) {
  Library lib;
  EXPECT_EQ(lib.fn.platform(), "linux");
  EXPECT_EQ(lib.fn.targetPlatform(), UpdateFunctions::PLATFORM_OS_LINUX);
  EXPECT_EQ(lib.fn.model(), "unknown");
  EXPECT_EQ(lib.fn.writablePath(), lib.writable.path());
  lib.fn.load();  // a second load adds nothing
  ASSERT_EQ(lib.files.searchPaths().size(), 3u);
  EXPECT_EQ(lib.files.searchPaths().back(), lib.writable.path());
  ASSERT_TRUE(UpdateFunctions::writefile(lib.writable / "only-here.txt", "w"));
  EXPECT_TRUE(lib.fn.isFileExist("only-here.txt"));
  EXPECT_EQ(lib.fn.readFileString("only-here.txt"), "w");
  // A missing file reads as an empty string here, which an empty file would give too; readFileData
  // tells the two apart by returning nullopt.
  EXPECT_EQ(lib.fn.readFileString("missing.txt"), "");
  EXPECT_EQ(lib.fn.readFileData("missing.txt"), std::nullopt);
}

TEST(UpdateFunctions, PlatformNamesByTarget) {
  native::FakeBridge phone;
  TempDir w;
  // One directory serves as both package and writable root, because this test reads and writes no
  // files.
  FileUtils files(w.path(), w.path());
  UpdateFunctions fn(files, phone);
  struct Case {
    int target;
    const char* platform;
    const char* model;
  };
  // Targets 4 and 5 share the platform "ios" and differ only in model, so the model cannot be
  // derived from the platform name. Target 7 shows the fallback, "unknown" for both.
  for (Case c : {Case{0, "windows", "unknown"}, Case{2, "mac", "unknown"}, Case{3, "android", "unknown"},
                 Case{4, "ios", "iphone"}, Case{5, "ios", "ipad"}, Case{7, "unknown", "unknown"}}) {
    // The same fn is asked again after each change, so platform() and model() must follow the
    // bridge's current target and not one remembered from construction.
    phone.setTargetPlatform(c.target);
    EXPECT_EQ(fn.platform(), c.platform) << c.target;
    EXPECT_EQ(fn.model(), c.model) << c.target;
  }
}

TEST(UpdateFunctions, WritefileIntoAMissingDirectoryFailsAndSaysSo) {
  TempDir dir;
  engine::log::Capture log;
  EXPECT_FALSE(UpdateFunctions::writefile(dir / "no/such/dir/file.txt", "data"));
  // The logged text is the function name, a tab and the full path; changing the separator breaks
  // this check.
  EXPECT_TRUE(log.contains("UpdateFunctions.writefile\t" + (dir / "no/such/dir/file.txt")));
  EXPECT_TRUE(log.contains("writefile false file = "));
  EXPECT_FALSE(FileUtils::isFile(dir / "no/such/dir/file.txt"));
}

TEST(UpdateFunctions, WritefileReplacesOrAppendsByMode) {
  TempDir dir;
  const std::string path = dir / "f.bin";
  engine::log::Capture log;
  // The explicit length, 3 + 1 + 7 = 11, keeps the zero byte and what follows; from the bare
  // literal the string would end after "old". The next write is shorter, so any tail left by a
  // missing truncation would show.
  ASSERT_TRUE(UpdateFunctions::writefile(path, std::string("old\0content", 11)));
  ASSERT_TRUE(UpdateFunctions::writefile(path, "new"));
  EXPECT_EQ(FileUtils::readFile(path), "new");
  EXPECT_TRUE(log.contains("writefile file1 = "));
  ASSERT_TRUE(UpdateFunctions::writefile(path, "+more", "ab"));
  EXPECT_EQ(FileUtils::readFile(path), "new+more");
  // Append mode creates a missing file but not a missing directory, so this fails just as a plain
  // write does.
  EXPECT_FALSE(UpdateFunctions::writefile(dir / "missing/x", "a", "ab"));
}

TEST(UpdateFunctions, RemovePathTakesTheWholeTreeAndLeavesLinkTargetsAlone) {
  TempDir dir, outside;
  ASSERT_TRUE(FileUtils::createDirectories(dir / "upd/a/b/c"));
  ASSERT_TRUE(UpdateFunctions::writefile(dir / "upd/a/b/c/deep.txt", "x"));
  ASSERT_TRUE(UpdateFunctions::writefile(dir / "upd/top.txt", "x"));
  ASSERT_TRUE(UpdateFunctions::writefile(outside / "precious.txt", "keep"));
  // The link sits inside the tree and points at a directory outside it. removePath has to delete
  // the link itself; following it would take precious.txt along.
  ASSERT_EQ(::symlink(outside.path().c_str(), (dir / "upd/a/link").c_str()), 0);
  UpdateFunctions::removePath(dir / "upd");
  EXPECT_FALSE(FileUtils::isDirectory(dir / "upd"));
  EXPECT_EQ(FileUtils::readFile(outside / "precious.txt"), "keep");
  UpdateFunctions::removePath(dir / "upd");  // missing: nothing happens
  ASSERT_TRUE(UpdateFunctions::writefile(dir / "single.txt", "x"));
  UpdateFunctions::removePath(dir / "single.txt");
  EXPECT_FALSE(FileUtils::isFile(dir / "single.txt"));
}

TEST(UpdateFunctions, MkDirCreatesMissingLevelsFromTheTop) {
  TempDir dir;
  EXPECT_TRUE(UpdateFunctions::mkDir(dir / "one/two/three"));
  EXPECT_TRUE(FileUtils::isDirectory(dir / "one/two/three"));
  EXPECT_TRUE(UpdateFunctions::mkDir(dir / "one/two/three"));  // already there
  ASSERT_TRUE(UpdateFunctions::writefile(dir / "plain", "x"));
  // "plain" is a regular file, so no directory can be made below it and mkDir reports false.
  EXPECT_FALSE(UpdateFunctions::mkDir(dir / "plain/sub"));  // a file stands in the way
}

TEST(UpdateFunctions, MkDirsCreatesEveryPrefix) {
  TempDir dir;
  // The trailing slash must not upset the walk over the prefixes. No result is looked at here, so
  // the directory on disk is the only evidence.
  UpdateFunctions::mkDirs(dir / "upd/game/249/res/");
  EXPECT_TRUE(FileUtils::isDirectory(dir / "upd/game/249/res"));
}

TEST(UpdateFunctions, ScriptStringSplitKeepsEveryPiece) {
  using Pieces = std::vector<std::string>;
  // A text with n separators gives n + 1 pieces: two colons give three here, and "a::b" also gives
  // three, with an empty one in the middle.
  EXPECT_EQ(UpdateFunctions::Script_string_split("1:22:333", ":"), (Pieces{"1", "22", "333"}));
  EXPECT_EQ(UpdateFunctions::Script_string_split("a::b", ":"), (Pieces{"a", "", "b"}));
  EXPECT_EQ(UpdateFunctions::Script_string_split("a:", ":"), (Pieces{"a", ""}));
  EXPECT_EQ(UpdateFunctions::Script_string_split("", ":"), (Pieces{""}));
  EXPECT_EQ(UpdateFunctions::Script_string_split("/root/x", "/"), (Pieces{"", "root", "x"}));
  // No text at all stays nullopt, whereas the empty text above gives one empty piece.
  EXPECT_EQ(UpdateFunctions::Script_string_split(std::nullopt, ":"), std::nullopt);
  // The other split drops the leading empty piece and an empty tail.
  EXPECT_EQ(UpdateFunctions::split("_a_b_", "_"), (Pieces{"a", "b"}));
}

TEST(UpdateFunctions, Md5OfFileAndData) {
  Library lib;
  ASSERT_TRUE(FileUtils::createDirectories(lib.package / "res"));
  ASSERT_TRUE(UpdateFunctions::writefile(lib.package / "res/abc.txt", "abc"));
  // The bare name is found through the "res/" search path under the package root, so this covers
  // the lookup as well as the hash.
  EXPECT_EQ(lib.fn.fileMd5("abc.txt"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_TRUE(lib.fn.checkFileWithMd5("abc.txt", "900150983cd24fb0d6963f7d28e17f72"));
  EXPECT_FALSE(lib.fn.checkFileWithMd5("abc.txt", "d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_EQ(lib.fn.fileMd5("missing.txt"), std::nullopt);
  // The digest is that of empty input, as the fileDataMd5("") check below shows. A missing file
  // must therefore fail even here and not pass for an empty one.
  EXPECT_FALSE(lib.fn.checkFileWithMd5("missing.txt", "d41d8cd98f00b204e9800998ecf8427e"));

  // A file bigger than one read chunk hashes like the same bytes in memory.
  std::string big(300 * 1024 + 7, '\0');
  // The pattern repeats every 251 bytes, which lines up with no power-of-two chunk, so a chunk
  // skipped or read twice changes the hash. The size, 307207, is odd and leaves a short last read
  // for any even chunk size.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  ASSERT_TRUE(UpdateFunctions::writefile(lib.writable / "big.bin", big));
  EXPECT_EQ(lib.fn.fileMd5(lib.writable / "big.bin"), UpdateFunctions::fileDataMd5(big));

  EXPECT_EQ(UpdateFunctions::fileDataMd5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(UpdateFunctions::fileDataMd5(std::nullopt), std::nullopt);
  // With no expected digest there is nothing to compare, and any data passes.
  EXPECT_TRUE(UpdateFunctions::checkFileDataWithMd5("anything", std::nullopt));
  EXPECT_TRUE(UpdateFunctions::checkFileDataWithMd5("abc", "900150983cd24fb0d6963f7d28e17f72"));
  EXPECT_FALSE(UpdateFunctions::checkFileDataWithMd5("abd", "900150983cd24fb0d6963f7d28e17f72"));
}

TEST(UpdateFunctions, CryptoMd5HashesTheTextForm) {
  const std::string five = "e4da3b7fbbce2345d7772b0674a318d5";  // MD5 of "5"
  EXPECT_EQ(UpdateFunctions::cryptoMd5(5), five);
  // A whole double hashes as "5", not "5.0", so it agrees with the integer and the string.
  EXPECT_EQ(UpdateFunctions::cryptoMd5(5.0), five);
  EXPECT_EQ(UpdateFunctions::cryptoMd5("5"), five);
  EXPECT_EQ(UpdateFunctions::cryptoMd5(5, "yes"), five);  // not a boolean: text form
  // A real true returns the 16 digest bytes instead of 32 hex characters. hex() writes upper case,
  // hence the different spelling of the same digest below.
  std::string raw = UpdateFunctions::cryptoMd5(5, true);
  ASSERT_EQ(raw.size(), 16u);
  EXPECT_EQ(UpdateFunctions::hex(raw), "E4DA3B7FBBCE2345D7772B0674A318D5");
}

TEST(UpdateFunctions, DoFileGivesARecordOrNothing) {
  Library lib;
  const std::string dir = lib.writable / "upd/";
  ASSERT_TRUE(UpdateFunctions::mkDir(dir));
  ASSERT_TRUE(UpdateFunctions::writefile(dir + "flist.json",
                                         R"({"version": 3, "fileInfoList": [{"name": "a.png", "md5": "00"}]})"));
  ASSERT_TRUE(UpdateFunctions::writefile(dir + "broken.json", R"({"version": 3,)"));
  // This is valid JSON, but its top level is an array and not an object, so doFile rejects it just
  // like the cut-off text in broken.json.
  ASSERT_TRUE(UpdateFunctions::writefile(dir + "list.json", "[1, 2]"));
  auto flist = lib.fn.doFile(dir + "flist.json");
  ASSERT_TRUE(flist);
  EXPECT_EQ((*flist)["version"], Value(3));
  EXPECT_EQ((*flist)["fileInfoList"].at(0)["name"], Value("a.png"));
  engine::log::Capture quiet;
  EXPECT_EQ(lib.fn.doFile(dir + "broken.json"), std::nullopt);
  EXPECT_EQ(lib.fn.doFile(dir + "list.json"), std::nullopt);
  EXPECT_EQ(lib.fn.doFile(dir + "missing.json"), std::nullopt);
}

TEST(UpdateFunctions, RenameFileInsideADirectory) {
  TempDir dir;
  ASSERT_TRUE(UpdateFunctions::writefile(dir / "a.png.upd", "new"));
  // The target already exists, so the rename must replace it: a.png holds "new" afterwards.
  ASSERT_TRUE(UpdateFunctions::writefile(dir / "a.png", "old"));
  EXPECT_TRUE(UpdateFunctions::renameFile(dir.path(), "a.png.upd", "a.png"));
  EXPECT_EQ(FileUtils::readFile(dir / "a.png"), "new");
  EXPECT_FALSE(UpdateFunctions::renameFile(dir.path(), "gone", "x"));
}

TEST(UpdateFunctions, HandlerBindsAnObjectToItsMethod) {
  struct Counter {
    int total = 0;
    int add(int a, int b) { return total += a + b; }
  } counter;
  // The handler works on counter itself, not on a copy: the total carries over from 5 to 5 + 2 =
  // 7. The object therefore has to outlive the handler.
  auto f = UpdateFunctions::handler(&counter, &Counter::add);
  EXPECT_EQ(f(2, 3), 5);
  EXPECT_EQ(f(1, 1), 7);
}

}  // namespace
}  // namespace hall
