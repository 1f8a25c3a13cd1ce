/*
 * Checks the manifest rules on small temporary trees, then runs whole updates against a local
 * server. The fixture builds an old and a new tree, publishes the difference and serves it. The
 * tests built on it fetch manifests, files or a zip into a stage, commit the stage and read the
 * result back. A manifest has to be staged along with its package's data, and the commit comes
 * last. Another test compares the repository's own manifests with the version table.
 */
#include "tools/flistgen/Flist.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "app/assetmgr/PackageChain.h"
#include "app/assetmgr/UpdateJournal.h"
#include "app/assetmgr/UpdateNeeds.h"
#include "app/assetmgr/Updater.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/PollHttp.h"
#include "engine/testsupport/TempDir.h"
#include "tools/devserver/HttpDevServer.h"

namespace flistgen {
namespace {

using engine::FileUtils;

// The path needs a '/', because everything before the last one is created as a directory.
// ASSERT_TRUE returns from this helper alone, so after a failed write the calling test runs on,
// already marked as failed.
void put(const std::string& path, const std::string& bytes) {
  FileUtils::createDirectories(path.substr(0, path.rfind('/')));
  ASSERT_TRUE(FileUtils::writeFileAtomic(path, bytes));
}

// The last package in chain order, which is package 6 with the folder res/.
const Package& resPackage() { return shippedPackages().back(); }

// The mixed case matters: in plain byte order 'S' sorts before 'c', so Sub2/a.txt would come ahead
// of c/x.txt.
TEST(FlistTest, RowsListFilesBeforeSubfoldersWithoutRegardToCase) {
  engine::testing::TempDir root;
  for (const char* name : {"res/b.txt", "res/A.txt", "res/sub/z.txt", "res/Sub2/a.txt", "res/c/x.txt"})
    put(root / name, name);
  put(root / "res/flist.json", "{}");  // never lists itself
  auto rows = rowsOf(root.path(), resPackage());
  ASSERT_TRUE(rows);
  std::vector<std::string> names;
  for (const auto& r : *rows) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"res/A.txt", "res/b.txt", "res/c/x.txt", "res/sub/z.txt", "res/Sub2/a.txt"}));
  // Each file holds its own name as content, and "res/A.txt" is 9 bytes long.
  EXPECT_EQ(rows->front().size, 9);
}

TEST(FlistTest, CheckFailsOnAChangedAddedOrRemovedFile) {
  engine::testing::TempDir root;
  put(root / "res/a.txt", "a");
  put(root / "res/b.txt", "b");
  ASSERT_TRUE(update(root.path(), resPackage()));
  EXPECT_TRUE(check(root.path(), resPackage()).empty());
  // No manifest existed before the update, so the version comes from the shipped table.
  EXPECT_EQ(hall::loadManifestFile(root / "res/flist.json")->version, 100258);

  put(root / "res/a.txt", "changed");
  put(root / "res/new.txt", "n");
  ASSERT_TRUE(FileUtils::removeFile(root / "res/b.txt"));
  // The order of the lines is part of the expectation: first the folder's files in walk order,
  // changed or unlisted, then the rows whose file is gone.
  auto lines = check(root.path(), resPackage());
  EXPECT_EQ(lines, (std::vector<std::string>{"res/flist.json: res/a.txt changed", "res/flist.json: res/new.txt is not listed",
                                             "res/flist.json: res/b.txt is listed but not shipped"}));
  ASSERT_TRUE(update(root.path(), resPackage()));
  EXPECT_TRUE(check(root.path(), resPackage()).empty());
}

// Reads the real package tree, not a temporary one. A release that raises a version in a manifest
// must raise it in shippedPackages() too, or this fails.
TEST(FlistTest, TheShippedManifestsCarryTheReleaseVersions) {
  const std::string root = HALL_PACKAGE_DIR;
  for (const auto& p : shippedPackages()) {
    auto m = hall::loadManifestFile(root + "/" + p.manifest);
    ASSERT_TRUE(m) << m.error;
    EXPECT_EQ(m->version, p.version) << p.manifest;
  }
}

// An installed tree and a new release of it, published and served; the
// client compares, downloads into a stage and commits.
class PublishedWorld : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the client and the server go before the directories
  // they work on.
  engine::testing::TempDir oldTree, newTree, world, writable;
  devserver::HttpDevServer server;
  engine::HttpClient http;

  void SetUp() override {
    for (int i = 0; i < 40; ++i) put(oldTree / ("res/many/f" + std::to_string(i)), "old " + std::to_string(i));
    put(oldTree / "res/one.txt", "one, old");
    put(oldTree / "res/same.txt", "same");
    // These manifests get the shipped versions, and the copy below carries them into the new tree.
    // Both trees therefore start out with equal versions.
    for (const auto& p : shippedPackages()) ASSERT_TRUE(update(oldTree.path(), p));
    std::filesystem::copy(oldTree.path(), newTree.path(), std::filesystem::copy_options::recursive);
    put(newTree / "res/one.txt", "one, new");
    put(newTree / "res/added.txt", "added");
    put(newTree / "src/app/hall/login.json", "{}");
    // Refreshes the rows but keeps the versions, so the raise is left to publish: for res/ it
    // takes the higher of 100258 and 100258 + 1, which is 100259.
    for (const auto& p : shippedPackages()) ASSERT_TRUE(update(newTree.path(), p));
    std::string error;
    // The two fields left out keep their defaults, forceUpdate 1 and apkVersion 1.
    ASSERT_TRUE(publish({oldTree.path(), newTree.path(), world.path()}, error)) << error;
    server.serveUpdateWorld(world.path());
    ASSERT_TRUE(server.start());
  }

  // One download, polled to its end.
  bool fetch(const std::string& tail, const std::string& path, hall::UpdateConfig::RequestType type,
             std::optional<std::string> md5 = {}, std::optional<std::int64_t> size = {}) {
    hall::Updater::Params p;
    p.url = server.url("/main/" + tail);
    p.backurl = server.url("/backup/" + tail);
    p.path = path;
    p.resType = type;
    p.md5 = std::move(md5);
    p.size = size;
    // Declared before the updater, so it outlives the callback that writes to it by reference. It
    // stays empty while only PROGRESS is reported, and that is what the polling waits on.
    std::optional<hall::UpdateConfig::UpdateStatus> end;
    p.callback = [&](hall::Updater&, hall::UpdateConfig::UpdateStatus s, double) {
      if (s != hall::UpdateConfig::UpdateStatus::PROGRESS) end = s;
    };
    hall::Updater u(http, std::move(p));
    if (!u.doUpdate() || !engine::testing::pollUntil(http, [&] { return end.has_value(); })) return false;
    // An update that ended in a status other than SUCCESSED counts as a failure, just like one
    // that did not start or did not end in time.
    return end == hall::UpdateConfig::UpdateStatus::SUCCESSED;
  }
};

TEST_F(PublishedWorld, ChangedPackagesAreRaisedAndAnInstallationCatchesUp) {
  using RT = hall::UpdateConfig::RequestType;
  hall::UpdateFolder folder(oldTree.path(), writable.path());
  auto stage = hall::UpdateStage::create(folder, "run");
  ASSERT_TRUE(stage);
  // The description from "/mobile/", with the server's address in it.
  {
    hall::Updater::Params p;
    p.url = server.url(std::string(devserver::HttpDevServer::kDescriptionPath));
    p.path = folder.description();
    bool done = false;
    p.callback = [&](hall::Updater&, hall::UpdateConfig::UpdateStatus, double) { done = true; };
    hall::Updater u(http, std::move(p));
    ASSERT_TRUE(u.doUpdate());
    ASSERT_TRUE(engine::testing::pollUntil(http, [&] { return done; }));
  }
  auto info = hall::loadUpdateInfoFile(folder.description());
  ASSERT_TRUE(info) << info.error;
  EXPECT_EQ(info->updateUrl.mainUrl, server.url("/main/"));
  // The walk starts at package 1 and has to reach all six packages through the links in the
  // description.
  auto chain = hall::walkChain(*info, 1, 0);
  ASSERT_TRUE(chain) << chain.error;
  ASSERT_EQ(chain.value->size(), 6u);

  std::map<int, hall::NeedDownload> needs;
  for (int id : *chain.value) {
    const hall::PackageRec& p = *info->package(id);
    auto local = hall::loadManifestFile(*folder.currentManifest(p));
    ASSERT_TRUE(local) << local.error;
    // The version alone decides whether a package is looked at. Four packages are skipped here
    // without fetching their manifests; res/ (100258 against 100259) and the hall (225 against
    // 226) go on.
    if (local->version >= p.version) continue;
    ASSERT_TRUE(fetch(p.flistPath, *stage->pendingManifest(p), RT::FLIST));
    auto fresh = hall::loadManifestFile(stage->pendingPath(p.flistPath));
    ASSERT_TRUE(fresh) << fresh.error;
    // The local rows come from the current manifest and the fresh ones from the stage, so both can
    // be read side by side before the commit.
    needs[id] = hall::updateNeedDownloadFiles(&*local.value, *fresh.value, hall::currentMd5In(folder));
  }
  // res/ changed (two files) and the hall gained one; nothing else moved.
  ASSERT_EQ(needs.size(), 2u);
  EXPECT_EQ(info->package(6)->version, 100259);
  EXPECT_EQ(info->package(1)->version, 226);
  ASSERT_EQ(needs[6].files.size(), 2u);
  // Each package is fetched one way or the other, as its comparison decided: one zip, or single
  // files that carry the md5 and size of their manifest row.
  for (auto& [id, need] : needs) {
    const hall::PackageRec& p = *info->package(id);
    if (need.zip) {
      ASSERT_TRUE(fetch(p.zipFile(), *stage->zipFile(p), RT::ZIP));
      continue;
    }
    for (const auto& row : need.files)
      ASSERT_TRUE(fetch(row.name, *stage->pendingFile(row.name), RT::RES, row.md5, row.size)) << row.name;
  }
  engine::log::Capture quiet;
  auto result = hall::UpdateJournal(folder).commit(*stage, *info, *chain.value);
  ASSERT_TRUE(result.ok) << result.error;

  // Reads as the application would, by names without "res/" or "src/", which the search paths
  // supply. same.txt was not among the two files needed, so it has to be found in the installed
  // tree.
  FileUtils files(oldTree.path(), writable.path());
  files.setSearchPaths(folder.searchPaths());
  EXPECT_EQ(files.readText("one.txt"), "one, new");
  EXPECT_EQ(files.readText("added.txt"), "added");
  EXPECT_EQ(files.readText("same.txt"), "same");
  EXPECT_EQ(files.readText("app/hall/login.json"), "{}");
  EXPECT_EQ(hall::loadManifestFile(*folder.currentManifest(*info->package(6)))->version, 100259);
  // Compared again, the installation needs nothing.
  auto again = hall::loadManifestFile(*folder.currentManifest(*info->package(6)));
  auto served = hall::loadManifestFile(world / "files/res/flist.json");
  EXPECT_TRUE(hall::updateNeedDownloadFiles(&*again.value, *served.value, hall::currentMd5In(folder)).empty());
}

TEST_F(PublishedWorld, AWholePackageZipUnpacksUnderItsVerifiedManifest) {
  using RT = hall::UpdateConfig::RequestType;
  hall::UpdateFolder folder(oldTree.path(), writable.path());
  // Read straight from disk, so the server's address is not filled in. That does not matter here,
  // because fetch builds its own addresses.
  auto info = hall::parseUpdateInfoText(*FileUtils::readFile(world / "mobile/UpdateInfo.json"));
  ASSERT_TRUE(info) << info.error;
  const hall::PackageRec& res = *info->package(6);
  auto stage = hall::UpdateStage::create(folder, "zip");
  ASSERT_TRUE(fetch(res.flistPath, *stage->pendingManifest(res), RT::FLIST));
  ASSERT_TRUE(fetch(res.zipFile(), *stage->zipFile(res), RT::ZIP));
  engine::log::Capture quiet;
  // Commits package 6 alone; the hall's raised version is left out of this run.
  auto result = hall::UpdateJournal(folder).commit(*stage, *info, {6});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(FileUtils::readFile(folder.committed("res/one.txt")), "one, new");
  // f39 is the same in both trees, so finding it among the committed files shows that the zip
  // carries the whole package and not just the changes.
  EXPECT_EQ(FileUtils::readFile(folder.committed("res/many/f39")), "old 39");
  EXPECT_EQ(hall::loadManifestFile(folder.committed(res.flistPath))->version, 100259);
}

TEST_F(PublishedWorld, WhatIsPublishedAndUpdatedKeepsOrdinaryModes) {
  // Under the client's umask too: the modes are flistgen's own.
  const mode_t before = ::umask(077);
  engine::testing::TempDir fresh;
  std::string error;
  // The results are stored and asserted after the umask is restored. A failing ASSERT_TRUE here
  // would leave the test at once, and the umask belongs to the whole process, so later tests would
  // run under 077.
  const bool published = publish({oldTree.path(), newTree.path(), fresh / "out"}, error);
  put(newTree / "res/later.txt", "later");
  const bool updated = update(newTree.path(), resPackage());
  ::umask(before);
  ASSERT_TRUE(published) << error;
  ASSERT_TRUE(updated);
  // The mask keeps the setuid, setgid and sticky bits in the comparison. A missing path gives -1,
  // which matches no expected mode.
  auto mode = [](const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  };
  // Under umask 077 a file created with 0666 would end up as 0600, so 0644 shows that the mode was
  // set explicitly. Directories would likewise be 0700 instead of 0755.
  for (const char* name : {"out/mobile/UpdateInfo.json", "out/files/res/flist.json", "out/files/res/one.txt",
                                 "out/files/res.zip", "out/files/src/app/hall.zip"})
    EXPECT_EQ(mode(fresh / name), 0644) << name;
  for (const char* name : {"out", "out/mobile", "out/files/res/many", "out/files/src/app/hall"})
    EXPECT_EQ(mode(fresh / name), 0755) << name;
  EXPECT_EQ(mode(newTree / "res/flist.json"), 0644);
}

}  // namespace
}  // namespace flistgen
