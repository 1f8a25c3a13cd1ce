#pragma once
// A copy of the client's packaged tree (res/ and src/) in a temp folder,
// its settings pointed at a local web server's port, its manifests made to
// match, and a writable folder beside it: what the client binary runs on
// in tests, so no test depends on the shipped ports being free.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"
#include "tools/flistgen/Flist.h"

namespace devserver::testing {

class HallPackage {
 public:
  explicit HallPackage(std::uint16_t httpPort) : HallPackage(httpPort, std::string(HALL_PACKAGE_DIR) + "/") {}
  HallPackage(std::uint16_t httpPort, const std::string& from) {
    namespace fs = std::filesystem;
    fs::create_directories(root());
    fs::create_directories(writable());
    for (const char* top : {"res", "src"})
      fs::copy(from + top, root() + top, fs::copy_options::recursive);
    const std::string port = "127.0.0.1:" + std::to_string(httpPort);
    for (const char* settings : {"res/app/MyAppConfig.json", "res/app/config/endpoints.json",
                                 "res/app/config/HttpEndpoints.json"}) {
      std::string text = engine::FileUtils::readFile(root() + settings).value_or("");
      replaceAll(text, "127.0.0.1:9080", port);
      // No login server: a refused connection, never someone else's.
      replaceAll(text, "\"loginPort\": \"9000\"", "\"loginPort\": \"1\"");
      EXPECT_TRUE(engine::FileUtils::writeFileAtomic(root() + settings, text));
    }
    refreshManifests();
  }

  // The package root and the writable folder, both ending in "/".
  std::string root() const { return dir_ / "pkg/"; }
  std::string writable() const { return dir_ / "w/"; }
  std::string path(const std::string& rel) const { return root() + rel; }

  void write(const std::string& rel, const std::string& text) const {
    const std::string full = root() + rel;
    engine::FileUtils::createDirectories(full.substr(0, full.rfind('/')));
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(full, text));
  }
  // Every packaged manifest rewritten from its folder, versions kept.
  void refreshManifests() const {
    for (const auto& p : flistgen::shippedPackages()) (void)flistgen::update(root(), p);
  }

  // The environment that runs the client on this package.
  std::string env() const { return "HALL_PACKAGE_DIR=" + root() + " HALL_WRITABLE_DIR=" + writable(); }

  static void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
      text.replace(pos, from.size(), to);
  }

 private:
  engine::testing::TempDir dir_;
};

// Runs the client binary; the exit code, or -1 when it did not exit
// normally. env is put before the command.
inline int runHall(const std::string& env, const std::string& args, std::string& output) {
  // HALL_QUIET would silence the lines the tests look for.
  const std::string command = "env -u HALL_QUIET " + env + " " HALL_TEST_BUILD_DIR "/app/hall " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buffer;
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace devserver::testing
