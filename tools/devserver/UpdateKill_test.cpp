// The client binary killed at random moments of a forced update, over many
// restarts: whatever the moment, the next start finds every package wholly
// old or wholly new, and a run left alone reaches the login scene on the
// new version.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "app/assetmgr/UpdateFolder.h"
#include "app/assetmgr/UpdateJournal.h"
#include "app/assetmgr/util/Md5.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/testsupport/HallPackage.h"
#include "tools/flistgen/Flist.h"

extern char** environ;

namespace devserver {
namespace {

using engine::FileUtils;

// Starts the client on the package with its output discarded.
pid_t spawnHall(const testing::HallPackage& package) {
  const std::string exe = HALL_TEST_BUILD_DIR "/app/hall";
  std::vector<std::string> env = {"HALL_PACKAGE_DIR=" + package.root(), "HALL_WRITABLE_DIR=" + package.writable()};
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with("HALL_")) env.emplace_back(*e);
  std::vector<char*> envp, argv = {const_cast<char*>(exe.c_str()), const_cast<char*>("--headless")};
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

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
};

TEST_F(UpdateKill, EveryKillLeavesEachPackageWhollyOldOrNew) {
  engine::log::Capture quiet;
  std::mt19937 random(26);
  // A whole run takes some hundred milliseconds here, the commit a few.
  std::uniform_int_distribution<int> moment(20, 900);
  hall::UpdateFolder folder(package->root(), package->writable());
  for (int i = 0; i < 16; ++i) {
    const int ms = moment(random);
    const pid_t pid = spawnHall(*package);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // What the next start does first.
    hall::UpdateJournal(folder).recover();
    const int onNew = checkWhole("kill " + std::to_string(i) + " after " + std::to_string(ms) + " ms");
    // Updated: start again from a fresh installation, so the next kills
    // land in an update too.
    if (onNew == 2) std::filesystem::remove_all(package->writable() + "upd");
    if (HasFailure()) return;
  }
  std::string output;
  ASSERT_EQ(testing::runHall(package->env(), "--headless --frames 900", output), 0) << output;
  EXPECT_NE(output.find("LoginScene:onEnter"), std::string::npos) << output;
  EXPECT_EQ(checkWhole("the last run"), 2);  // res and the hall package
  EXPECT_TRUE(FileUtils::isFile(package->writable() + "upd/res/kill/f39.txt"));
}

}  // namespace
}  // namespace devserver
