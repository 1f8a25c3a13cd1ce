// The client binary against the local web server's default world: the
// start-up update run checks, finds nothing to update and the login scene
// follows, as in the README's local run.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/testsupport/NeedsDisplay.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/testsupport/HallPackage.h"

namespace devserver {
namespace {

using testing::HallPackage;
using testing::runHall;

class HallBinary : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(http.start()) << http.error(); }
  HttpDevServer http;
};

TEST_F(HallBinary, HeadlessRunPassesTheUpdateAndReachesTheLoginScene) {
  HallPackage package(http.port());
  std::string output;
  EXPECT_EQ(runHall(package.env(), "--headless --frames 600", output), 0) << output;
  EXPECT_NE(output.find("GlobalConf:"), std::string::npos) << output;
  EXPECT_NE(output.find("LOGIN_SERVER_IP = \"127.0.0.1\""), std::string::npos) << output;
  const auto update = output.find("UpdateScene:onEnter");
  const auto ended = output.find("UpdateController: run ended: nothing to update");
  const auto login = output.find("LoginScene:onEnter");
  ASSERT_NE(update, std::string::npos) << output;
  ASSERT_NE(ended, std::string::npos) << output;
  ASSERT_NE(login, std::string::npos) << output;
  EXPECT_LT(update, ended);
  EXPECT_LT(ended, login);
  EXPECT_TRUE(http.waitFor(HttpDevServer::kCheckPath));
  EXPECT_TRUE(http.waitFor(HttpDevServer::kDescriptionPath));
}

TEST_F(HallBinary, OpensItsWindowWhereADisplayExists) {
  HALL_NEEDS_DISPLAY();
  HallPackage package(http.port());
  std::string output;
  // The display drivers SDL loads (and unloads) keep allocations that the
  // leak checker of sanitizer builds reports against no module of ours; the
  // window's own code is leak-checked by the engine's window tests.
  EXPECT_EQ(runHall("ASAN_OPTIONS=detect_leaks=0 " + package.env(), "--frames 120", output), 0) << output;
  EXPECT_NE(output.find("UpdateController: run ended: nothing to update"), std::string::npos) << output;
  EXPECT_NE(output.find("LoginScene:onEnter"), std::string::npos) << output;
}

// What the client writes (preferences, device key, crash reports, logs,
// updates) is the user's alone: files 0600, folders 0700.
TEST_F(HallBinary, WritesItsFilesAndFoldersForTheUserAlone) {
  HallPackage package(http.port());
  const std::string writable = package.writable() + "hall-w";
  std::string output;
  ASSERT_EQ(runHall("HALL_PACKAGE_DIR=" + package.root() + " HALL_WRITABLE_DIR=" + writable, "--headless --frames 600",
                    output),
            0)
      << output;
  namespace fs = std::filesystem;
  int files = 0;
  std::vector<std::string> open;
  auto check = [&](const fs::path& p) {
    const auto perms = fs::status(p).permissions();
    const bool others = (perms & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none;
    if (others) open.push_back(p.string());
  };
  check(writable);
  for (const auto& e : fs::recursive_directory_iterator(writable)) {
    if (e.is_symlink()) continue;
    if (e.is_regular_file()) ++files;
    check(e.path());
  }
  EXPECT_GT(files, 0);
  EXPECT_TRUE(open.empty()) << ::testing::PrintToString(open);
}

TEST(HallBinaryWithoutServers, WithoutADisplayTheWindowedRunSaysHowToGetOne) {
  engine::testing::TempDir writable;
  std::string output;
  EXPECT_EQ(runHall("env -u DISPLAY -u WAYLAND_DISPLAY HALL_WRITABLE_DIR=" + writable.path(), "--frames 10", output), 3);
  EXPECT_NE(output.find("no display: set DISPLAY or run under xvfb-run"), std::string::npos) << output;
}

}  // namespace
}  // namespace devserver
