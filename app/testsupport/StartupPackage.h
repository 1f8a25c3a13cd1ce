#pragma once
// A package for start-up tests in a temp folder: the build configuration,
// the channel id module and endpoint settings whose every value names its
// group and server type ("a1-login", "b3-update:8003", ...), and a context
// over it with its writable path inside.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/hall/base/AppContext.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"

namespace hall::testing {

inline std::string endpointEntry(const std::string& key) {
  return "{\"loginHost\": \"" + key + "-login\", \"loginPort\": \"9000\", \"updateHost\": \"" + key +
         "-update:8000\", \"customerServiceHost\": \"" + key + "-service:8000\"}";
}

inline const std::string kFixtureEndpoints = R"({"groups": {"A": {"1": )" + endpointEntry("a1") +
                                             R"(, "3": )" + endpointEntry("a3") + R"(}, "B": {"1": )" +
                                             endpointEntry("b1") + R"(, "3": )" + endpointEntry("b3") + R"(}},
  "reviewLoginHost": "review-login",
  "crashReporter": {"1": {"ios": "1000000aaa", "other": "1000000bbb"}, "3": {"ios": "3000000aaa", "other": "3000000bbb"}}})";

class StartupPackage {
 public:
  StartupPackage() {
    write("res/app/MyAppConfig.json", R"({"CurServerType": 3, "TOTAL_UPDATE": true})");
    write("res/app/MyAppID.json", R"({"channel": "1020001001", "loginType": 1, "sdkType": 1})");
    write("res/app/config/endpoints.json", kFixtureEndpoints);
  }

  // Writes (or replaces) a file of the package, path relative to its root.
  void write(const std::string& path, const std::string& text) {
    const std::string full = dir_ / path;
    engine::FileUtils::createDirectories(full.substr(0, full.rfind('/')));
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(full, text));
  }
  void remove(const std::string& path) { ASSERT_TRUE(engine::FileUtils::removeFile(dir_ / path)); }

  // A context over the package; with searchPaths, "res/" and "src/" are set
  // as the entry sets them.
  std::unique_ptr<AppContext> context(int target = native::TargetPlatform::Linux, bool searchPaths = true) const {
    auto ctx = std::make_unique<AppContext>(engine::FileUtils(dir_.path(), dir_ / "w/"),
                                            std::make_unique<native::FakeBridge>(target));
    if (searchPaths) {
      ctx->files.addSearchPath("res/");
      ctx->files.addSearchPath("src/");
    }
    return ctx;
  }
  std::string writablePath() const { return dir_ / "w/"; }
  // A path inside the package.
  std::string path(const std::string& relative) const { return dir_ / relative; }

 private:
  engine::testing::TempDir dir_;
};

}  // namespace hall::testing
