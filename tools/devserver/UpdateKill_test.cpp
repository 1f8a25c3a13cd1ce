// The client binary killed at its update checkpoints, one after another,
// over the downloads, the verification and the moves of a forced update: a
// restarted client's own recovery leaves the whole tree on one version
// (every package old before the intent record, every package new after
// it), and left alone it reaches the login scene on the new version. The
// kill points are counted, not timed: HALL_UPDATE_KILL_AT=N makes the client
// kill itself at its Nth checkpoint.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <regex>

#include "app/assetmgr/UpdateFolder.h"
#include "app/hall/base/util/Md5.h"
#include "engine/platform/FileUtils.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/testsupport/HallPackage.h"
#include "tools/flistgen/Flist.h"

namespace devserver {
namespace {

using engine::FileUtils;
// The shell's exit status of a command that SIGKILL ended.
constexpr int kKilled = 128 + SIGKILL;

class UpdateKill : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(http.start()) << http.error();
    package = std::make_unique<testing::HallPackage>(http.port());
    namespace fs = std::filesystem;
    fs::copy(package->root(), newTree.path(), fs::copy_options::recursive);
    // res/ changes past the zip threshold; the hall package gains two files.
    for (int i = 0; i < 40; ++i) put(newTree / ("res/kill/f" + std::to_string(i) + ".txt"), "new " + std::to_string(i));
    put(newTree / "src/app/hall/kill1.txt", "one");
    put(newTree / "src/app/hall/kill2.txt", "two");
    for (const auto& p : flistgen::shippedPackages()) ASSERT_TRUE(flistgen::update(newTree.path(), p));
    std::string error;
    ASSERT_TRUE(flistgen::publish({package->root(), newTree.path(), world.path(), 1}, error)) << error;
    http.serveUpdateWorld(world.path());
    for (const auto& p : flistgen::shippedPackages()) {
      auto before = hall::loadManifestFile(package->root() + p.manifest);
      auto after = hall::loadManifestFile(world / ("files/" + p.manifest));
      ASSERT_TRUE(before && after);
      versions[p.manifest] = {before->version, after->version};
    }
  }

  static void put(const std::string& path, const std::string& text) {
    FileUtils::createDirectories(path.substr(0, path.rfind('/')));
    ASSERT_TRUE(FileUtils::writeFileAtomic(path, text));
  }

  // Every package as the application finds it: its manifest (committed, else
  // packaged) is the old or the new one, and every file it lists is there
  // with the listed MD5. Returns how many packages are on their new version.
  int checkWhole(const std::string& when) {
    hall::UpdateFolder folder(package->root(), package->writable());
    int onNew = 0;
    for (const auto& p : flistgen::shippedPackages()) {
      auto path = folder.currentCopy(p.manifest);
      auto m = path ? hall::loadManifestFile(*path) : hall::Loaded<hall::Manifest>::fail("none");
      if (!m) {
        ADD_FAILURE() << when << ": " << p.manifest << " does not load";
        continue;
      }
      const auto [oldV, newV] = versions[p.manifest];
      EXPECT_TRUE(m->version == oldV || m->version == newV) << when << ": " << p.manifest << " " << m->version;
      onNew += m->version == newV && newV != oldV;
      for (const auto& row : m->fileInfoList) {
        auto copy = folder.currentCopy(row.name);
        auto d = copy ? hall::md5OfFile(*copy) : std::nullopt;
        EXPECT_TRUE(d && d->md5 == row.md5) << when << ": " << row.name << " is not the one of version " << m->version;
      }
    }
    return onNew;
  }

  HttpDevServer http;
  std::unique_ptr<testing::HallPackage> package;
  engine::testing::TempDir newTree, world;
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> versions;

  // The checkpoints a run passes, in order, from a run that only logs them.
  static std::vector<std::string> checkpointsIn(const std::string& output) {
    std::vector<std::string> names;
    static const std::regex line(R"(update checkpoint\t([0-9]+)\t([a-z]+))");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
      names.push_back((*it)[2]);
    return names;
  }
  int runClient(const std::string& killAt, const std::string& args, std::string& output) const {
    output.clear();
    return testing::runHall(package->env() + " HALL_UPDATE_KILL_AT=" + killAt, args, output);
  }
  void freshInstallation() const {
    for (const char* name : {"upd", "upd.removing", "upd.clear", "upd.cleared"})
      std::filesystem::remove_all(package->writable() + name);
  }
  int changedPackages() const {
    int n = 0;
    for (const auto& [name, v] : versions) n += v.first != v.second;
    return n;
  }
};

TEST_F(UpdateKill, EveryKillLeavesTheTreeOnOneVersionAndTheRestartedClientFinishes) {
  std::string output;
  ASSERT_EQ(runClient("0", "--headless --frames 900", output), 0) << output;
  const std::vector<std::string> points = checkpointsIn(output);
  const auto record = std::find(points.begin(), points.end(), "record");
  ASSERT_NE(record, points.end()) << output;
  const std::size_t recordAt = static_cast<std::size_t>(record - points.begin()) + 1;
  // Downloads and their verification come before the record, the moves after.
  for (const char* name : {"download", "downloaded", "verify"})
    EXPECT_NE(std::find(points.begin(), record, name), record) << name;
  for (const char* name : {"swap", "move"}) EXPECT_NE(std::find(record, points.end(), name), points.end()) << name;
  ASSERT_EQ(checkWhole("the run left alone"), changedPackages());

  const auto verify = std::find(points.begin(), points.end(), "verify");
  const std::size_t verifyAt = static_cast<std::size_t>(verify - points.begin()) + 1;
  int kills = 0;
  for (std::size_t n = 1; n <= points.size(); ++n) {
    if (points[n - 1] == "recovered") continue;  // the first start's own recovery: nothing to recover yet
    // Every other download moment is enough; every moment of the commit counts.
    if (n < verifyAt && n % 2 == 1) continue;
    ++kills;
    const std::string when = "killed at checkpoint " + std::to_string(n) + " (" + points[n - 1] + ")";
    SCOPED_TRACE(when);
    freshInstallation();
    EXPECT_EQ(runClient(std::to_string(n), "--headless --frames 900", output), kKilled) << output;
    ASSERT_NE(output.find("update checkpoint\t" + std::to_string(n) + "\t" + points[n - 1]), std::string::npos)
        << output;
    // Killed again inside the next start's recovery, where there is one to do.
    if (FileUtils::isFile(package->writable() + "upd/.journal")) (void)runClient("1", "--headless", output);
    // The next start, stopped right after its recovery.
    EXPECT_EQ(runClient("recovered", "--headless", output), kKilled) << output;
    EXPECT_EQ(checkWhole(when), n < recordAt ? 0 : changedPackages());
    // Left alone, it updates and goes on to the login scene (a third of
    // the kills, and the last, are followed that far: a whole run is slow).
    if (kills % 3 == 1 || n == points.size()) {
      ASSERT_EQ(runClient("", "--headless --frames 900", output), 0) << output;
      EXPECT_NE(output.find("LoginScene:onEnter"), std::string::npos) << output;
      EXPECT_EQ(checkWhole(when + ", then left alone"), changedPackages());
      EXPECT_TRUE(FileUtils::isFile(package->writable() + "upd/res/kill/f39.txt"));
    }
    if (HasFailure()) return;
  }
  EXPECT_GE(kills, 12);
}

TEST_F(UpdateKill, ACommitThatCannotFinishRunsNothingMixedUntilAStartFinishesIt) {
  // The hall package's folder cannot be made in upd/: its moves fail after
  // res/ went in.
  const std::string blocker = package->writable() + "upd/src/app/hall";
  FileUtils::createDirectories(package->writable() + "upd/src/app");
  ASSERT_TRUE(FileUtils::writeFileAtomic(blocker, "in the way"));
  std::string output;
  ASSERT_EQ(runClient("", "--headless --frames 900", output), 0) << output;
  EXPECT_NE(output.find("a commit stopped halfway; the packaged files are used"), std::string::npos) << output;
  EXPECT_TRUE(FileUtils::isFile(package->writable() + "upd/.journal"));

  // The next start cannot finish it either: packaged files, no update run over it.
  ASSERT_EQ(runClient("", "--headless --frames 900", output), 0) << output;
  EXPECT_NE(output.find("starting on the packaged files"), std::string::npos) << output;
  EXPECT_NE(output.find("an earlier commit is unfinished"), std::string::npos) << output;
  EXPECT_NE(output.find("LoginScene:onEnter"), std::string::npos) << output;

  // Once the way is free, a start finishes the commit and runs on it.
  ASSERT_TRUE(FileUtils::removeFile(blocker));
  ASSERT_EQ(runClient("", "--headless --frames 900", output), 0) << output;
  EXPECT_NE(output.find("update recovery: finishing the commit"), std::string::npos) << output;
  EXPECT_FALSE(FileUtils::isFile(package->writable() + "upd/.journal"));
  EXPECT_EQ(checkWhole("after the finished commit"), changedPackages());
}

}  // namespace
}  // namespace devserver
