/*
 * Checks how the files to download are worked out from the installed manifest, a newer one and a
 * lookup of the MD5 a file has on the device now. Manifests are built in memory and Device stands
 * in for the disk, so a test can make the two disagree by editing one map entry. The last test
 * uses real files instead, to check the lookup that reads an UpdateFolder.
 */
#include "app/assetmgr/UpdateNeeds.h"

#include <gtest/gtest.h>

#include <map>

#include "app/assetmgr/UpdateFolder.h"
#include "app/hall/base/util/Md5.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

std::string md5Of(int n) { return Md5::of("content " + std::to_string(n)); }

// n files "res/f<i>" whose content is i.
Manifest manifestOf(std::int64_t version, int n, int changeFrom = -1) {
  Manifest m{version, {}};
  // Rows from changeFrom on hash the content of i + 1000 instead of i, so they differ from the
  // same rows of a default manifest. The default of -1 changes none.
  for (int i = 0; i < n; ++i)
    m.fileInfoList.push_back({"res/f" + std::to_string(i), md5Of(changeFrom >= 0 && i >= changeFrom ? i + 1000 : i), {}});
  return m;
}

// The device holds the old manifest's files unless told otherwise.
struct Device {
  std::map<std::string, std::string> md5;
  explicit Device(const Manifest& installed) {
    for (const auto& r : installed.fileInfoList) md5[r.name] = r.md5;
  }
  CurrentMd5 fn() const {
    // The lambda points at this Device, which must outlive it; edits made to md5 later are seen by
    // lookups already handed out.
    return [this](const std::string& name) -> std::optional<std::string> {
      auto it = md5.find(name);
      // No value stands for a file that is not on the device, as opposed to one whose MD5 differs.
      if (it == md5.end()) return std::nullopt;
      return it->second;
    };
  }
};

std::vector<std::string> names(const NeedDownload& n) {
  std::vector<std::string> out;
  for (const auto& r : n.files) out.push_back(r.name);
  return out;
}

TEST(UpdateNeedsTest, TwentyNineChangedFilesAreFetchedOneByOneAndThirtyAsTheZip) {
  Manifest old = manifestOf(1, 40);
  Device device(old);
  // Rows 11 to 39 differ, 40 - 11 = 29 of them, the largest number still fetched as single files.
  auto n29 = updateNeedDownloadFiles(&old, manifestOf(2, 40, 11), device.fn());
  EXPECT_FALSE(n29.zip);
  ASSERT_EQ(n29.files.size(), 29u);
  EXPECT_EQ(n29.files.front().name, "res/f11");
  // The MD5 asked for is the new manifest's: row 11 hashes content 11 + 1000.
  EXPECT_EQ(n29.files.front().md5, md5Of(1011));
  // One more changed row, 10 to 39, makes 30. The zip then replaces the list, which stays empty.
  auto n30 = updateNeedDownloadFiles(&old, manifestOf(2, 40, 10), device.fn());
  EXPECT_TRUE(n30.zip);
  EXPECT_TRUE(n30.files.empty());
}

TEST(UpdateNeedsTest, NothingUnlessTheNewVersionIsGreater) {
  Manifest old = manifestOf(5, 3);
  Device device(old);
  // changeFrom 0 alters all three rows, so an empty result can come only from the version: 5
  // against 5 here, 4 against 5 next.
  EXPECT_TRUE(updateNeedDownloadFiles(&old, manifestOf(5, 3, 0), device.fn()).empty());
  EXPECT_TRUE(updateNeedDownloadFiles(&old, manifestOf(4, 3, 0), device.fn()).empty());
  EXPECT_EQ(updateNeedDownloadFiles(&old, manifestOf(6, 3, 0), device.fn()).files.size(), 3u);
}

TEST(UpdateNeedsTest, ASameMd5FileMissingFromTheDeviceIsFetched) {
  Manifest old = manifestOf(1, 3);
  Device device(old);
  // Both manifests agree on every row, so only the lookup can reveal the missing file.
  device.md5.erase("res/f1");
  EXPECT_EQ(names(updateNeedDownloadFiles(&old, manifestOf(2, 3), device.fn())), std::vector<std::string>{"res/f1"});
}

TEST(UpdateNeedsTest, ACurrentCopyThatDiffersIsFetchedAgain) {
  Manifest old = manifestOf(1, 3);
  Device device(old);
  device.md5["res/f2"] = md5Of(77);  // damaged or half-updated on the device
  EXPECT_EQ(names(updateNeedDownloadFiles(&old, manifestOf(2, 3), device.fn())), std::vector<std::string>{"res/f2"});
}

TEST(UpdateNeedsTest, ANeverInstalledPackageIsFetchedAsItsZip) {
  // Two rows are far below the 30 that ask for a zip; the null old manifest alone decides it.
  auto n = updateNeedDownloadFiles(nullptr, manifestOf(1, 2), [](const std::string&) { return std::nullopt; });
  EXPECT_TRUE(n.zip);
}

TEST(UpdateNeedsTest, NewRowsAreFetchedAndDroppedRowsNeverRequested) {
  Manifest old = manifestOf(1, 3);
  Device device(old);
  Manifest next{2, {old.fileInfoList[0], {"res/new", md5Of(9), {}}}};  // f1, f2 dropped
  int asked = 0;
  auto n = updateNeedDownloadFiles(&old, next, [&](const std::string& name) {
    ++asked;
    EXPECT_EQ(name, "res/f0");  // only matched rows are looked at
    return device.fn()(name);
  });
  EXPECT_EQ(names(n), std::vector<std::string>{"res/new"});
  // res/f0 is the one row in both manifests. res/new is needed without asking for a current copy.
  EXPECT_EQ(asked, 1);
}

TEST(UpdateNeedsTest, DuplicateNamesAreMatchedOnce) {
  // Two old rows of one name match the first two new rows of that name; a
  // third new row of the name finds no old row and is new.
  Manifest old{1, {{"res/a", md5Of(1), {}}, {"res/a", md5Of(1), {}}}};
  Manifest next{2, {{"res/a", md5Of(1), {}}, {"res/a", md5Of(1), {}}, {"res/a", md5Of(1), {}}}};
  Device device(old);
  // The device's map holds one res/a with the same MD5, so the two matched rows need nothing and
  // only the third is fetched.
  auto n = updateNeedDownloadFiles(&old, next, device.fn());
  EXPECT_EQ(n.files.size(), 1u);
}

TEST(UpdateNeedsTest, CurrentCopiesComeFromTheCommittedFileElseThePackagedOne) {
  engine::testing::TempDir dir;
  UpdateFolder folder(dir / "pkg", dir / "w");
  engine::FileUtils::createDirectories(dir / "pkg/res");
  engine::FileUtils::createDirectories(dir / "w/upd/res");
  // Three situations: a exists only as packaged, b both packaged and committed, c only as a
  // pending download.
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir / "pkg/res/a", "packaged"));
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir / "pkg/res/b", "packaged"));
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir / "w/upd/res/b", "committed"));
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir / "w/upd/res/c.upd", "pending"));
  auto md5 = currentMd5In(folder);
  EXPECT_EQ(md5("res/a"), Md5::of("packaged"));
  EXPECT_EQ(md5("res/b"), Md5::of("committed"));
  EXPECT_EQ(md5("res/c"), std::nullopt);  // a pending copy never counts
}

}  // namespace
}  // namespace hall
