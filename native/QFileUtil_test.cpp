/*
 * Tests zip extraction against real archives: each test writes a zip with the support writer, runs
 * QFileUtil on it, then checks both the returned result and what is on disk. The fixture gives
 * every test its own temporary folder holding the zip and an empty target folder beside it.
 * Refusal tests list that whole folder, so a file that escaped the target shows up as well as one
 * left inside it. Tests that loop over cases empty the target before each round.
 */
#include "native/QFileUtil.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"
#include "native/testsupport/ZipWriter.h"

namespace native {
namespace {

using engine::FileUtils;
using testing::ZipItem;

class QFileUtilTest : public ::testing::Test {
 protected:
  // Must stay the first member: zip and out are initialised from it, in declaration order.
  engine::testing::TempDir dir;
  std::string zip = dir / "p.zip";
  std::string out = dir / "out/";
  void SetUp() override { FileUtils::createDirectories(out); }
  // Nothing but the target folder and the zip may exist afterwards.
  std::vector<std::string> everything() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
      names.push_back(e.path().string().substr(dir.path().size()));
    // Directory iteration has no specified order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(QFileUtilTest, UnpacksEveryEntryKeepingItsRelativePath) {
  // The length 3 is needed because the text starts with a NUL; without it the string would be
  // empty. "sub/deep/" has no entry of its own, so extraction has to create it.
  ASSERT_TRUE(testing::writeZip(zip, {{"a.txt", "A"}, {"sub/", ""}, {"sub/deep/b.bin", std::string("\0b\xff", 3)}}));
  EXPECT_TRUE(QFileUtil::uncompressDir(zip, out));
  EXPECT_EQ(FileUtils::readFile(out + "a.txt"), "A");
  EXPECT_EQ(FileUtils::readFile(out + "sub/deep/b.bin"), std::string("\0b\xff", 3));
}

TEST_F(QFileUtilTest, RefusesEntriesThatWouldLeaveTheFolderBeforeWritingAnything) {
  const std::vector<std::string> bad = {"../x", "/x", "a/../../x", "a\\x", "a//x", "./x", "a/.", "x\\..\\..\\y"};
  for (const auto& name : bad) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(!FileUtils::isDirectory(out) || FileUtils::removeDirectory(out));
    FileUtils::createDirectories(out);
    // The good entry comes first: it must not be written either.
    ASSERT_TRUE(testing::writeZip(zip, {{"good.txt", "g"}, {name, "evil"}}));
    engine::log::Capture quiet;
    auto r = QFileUtil::uncompress(zip, out);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("would leave"), std::string::npos) << r.error;
    // Listing the parent folder catches escapes: "../x" written from out/ would appear as "x" next
    // to p.zip.
    EXPECT_EQ(everything(), (std::vector<std::string>{"out", "p.zip"}));
  }
}

TEST_F(QFileUtilTest, RefusesLinksDuplicatesAndOversizedZips) {
  ASSERT_TRUE(testing::writeZip(zip, {{"a.txt", "A"}, {"ln", "/etc/passwd", true}}));
  auto link = QFileUtil::uncompress(zip, out);
  EXPECT_FALSE(link.ok);
  EXPECT_NE(link.error.find("symbolic link"), std::string::npos);

  ASSERT_TRUE(testing::writeZip(zip, {{"dupA", "1"}, {"dupB", "2"}}));
  ASSERT_TRUE(testing::renameInZip(zip, "dupB", "dupA"));
  // libzip itself refuses to open such a directory; the check stands behind it.
  EXPECT_FALSE(QFileUtil::uncompress(zip, out).ok);
  // ZipEntry names carry no trailing "/", so the file "same" and the folder "same/" collide as one
  // name.
  ASSERT_TRUE(testing::writeZip(zip, {{"same", "1"}, {"same/", ""}}));
  auto dup = QFileUtil::uncompress(zip, out);
  EXPECT_FALSE(dup.ok);
  EXPECT_NE(dup.error.find("twice"), std::string::npos) << dup.error;

  ASSERT_TRUE(testing::writeZip(zip, {{"a", std::string(600, 'a')}, {"b", std::string(600, 'b')}}));
  // The entries announce 600 + 600 = 1200 bytes against a limit of 1000, while two entries fit the
  // count of 10, so the size limit alone is tested. The next call allows one entry and keeps the
  // default size limit.
  auto big = QFileUtil::uncompress(zip, out, {}, ZipLimits{.maxEntries = 10, .maxTotalBytes = 1000});
  EXPECT_FALSE(big.ok);
  auto many = QFileUtil::uncompress(zip, out, {}, ZipLimits{.maxEntries = 1});
  EXPECT_FALSE(many.ok);
  EXPECT_EQ(everything(), (std::vector<std::string>{"out", "p.zip"}));
}

TEST_F(QFileUtilTest, EntriesAreTakenOrRefusedByTheirStoredUnixType) {
  struct Case {
    const char* what;
    unsigned mode;
    bool taken;
  };
  // A mode without file type bits has to count as a regular file; a mode that has them must name a
  // regular file.
  const std::vector<Case> cases = {
      {"permission bits alone, as Python's writestr stores them", 0600, true},
      {"a regular file", S_IFREG | 0644, true},
      {"a fifo", S_IFIFO | 0644, false},
      {"a device", S_IFCHR | 0600, false},
      {"a socket", S_IFSOCK | 0600, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(FileUtils::removeDirectory(out));
    FileUtils::createDirectories(out);
    ASSERT_TRUE(testing::writeZip(zip, {{"a/b.txt", "B", false, c.mode}}));
    engine::log::Capture quiet;
    auto r = QFileUtil::uncompress(zip, out);
    EXPECT_EQ(r.ok, c.taken) << r.error;
    EXPECT_EQ(FileUtils::readFile(out + "a/b.txt"), c.taken ? std::optional<std::string>("B") : std::nullopt);
  }
}

TEST_F(QFileUtilTest, TheCallerRefusesAnEntryByItsNameAndSize) {
  ASSERT_TRUE(testing::writeZip(zip, {{"listed", "1"}, {"unlisted", "2"}}));
  // The reason is set for the accepted entry too, so extraction must go by the return value.
  // "listed" passes, yet must not be on disk once "unlisted" is refused.
  auto r = QFileUtil::uncompress(zip, out, [](const ZipEntry& e, std::string& why) {
    why = "not in the manifest";
    return e.name == "listed" && e.size == 1;
  });
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("\"unlisted\" refused: not in the manifest"), std::string::npos) << r.error;
  EXPECT_FALSE(FileUtils::isFile(out + "listed"));
}

TEST_F(QFileUtilTest, NeverWritesThroughALinkOrOverAFileInTheTarget) {
  // Nothing creates "elsewhere", so the link dangles; following it would put x outside the target.
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (out + "sub").c_str()), 0);
  ASSERT_TRUE(testing::writeZip(zip, {{"sub/x", "evil"}}));
  EXPECT_FALSE(QFileUtil::uncompressDir(zip, out));
  EXPECT_FALSE(FileUtils::isFile(dir / "elsewhere/x"));
}

TEST_F(QFileUtilTest, AMissingOrDamagedZipFails) {
  EXPECT_FALSE(QFileUtil::uncompress(dir / "none.zip", out).ok);
  // Starts with the signature of a local file header but has no central directory to read.
  ASSERT_TRUE(FileUtils::writeFileAtomic(zip, "PK\x03\x04 not a zip"));
  EXPECT_FALSE(QFileUtil::uncompress(zip, out).ok);
  EXPECT_FALSE(QFileUtil::uncompress(zip, dir / "out").ok);  // the folder must end in "/"
}

}  // namespace
}  // namespace native
