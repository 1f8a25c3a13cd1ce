#pragma once
// A hermetic catalogue for codec and registry tests: the real id tables and
// registration files copied into a temp folder, every module that the
// registration lists as present stubbed empty there, and the small fixture
// modules of testdata/ searched first.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/hall/base/network/Protocol.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

namespace hall::testing {

inline std::string fixtureRoot() { return std::string(HALL_PACKAGE_DIR) + "/app/hall/base/network/testdata/"; }

class ProtocolTestFiles {
 public:
  ProtocolTestFiles() : files_(HALL_PACKAGE_DIR, dir_ / "writable/") {
    namespace fs = std::filesystem;
    const std::string code = "app/hall/config/code/";
    for (const char* group : {"hall", "global"}) {
      fs::create_directories(dir_ / (code + group));
      for (const char* name : {"Define", "Register"}) {
        std::string rel = code + group + "/" + name + ".json";
        fs::copy_file(std::string(HALL_PACKAGE_DIR) + "/res/" + rel, dir_ / rel);
      }
    }
    for (const char* module :
         {"hall/TransferData", "hall/RegisterData", "hall/LoginData", "hall/BagData", "hall/MailData",
          "hall/UserInfoData", "hall/MatchData", "hall/BankData", "hall/MallData", "hall/NoticeData",
          "hall/CommonData", "hall/ShareData", "hall/PayData", "hall/TaskData", "hall/HistoryData",
          "hall/RankData", "hall/Public", "global/GameData", "global/ShareData", "global/Public"})
      EXPECT_TRUE(engine::FileUtils::writeFileAtomic(dir_ / (code + module + ".json"), "{}"));
    files_.setSearchPaths({fixtureRoot(), dir_.path()});
  }

  const engine::FileUtils& files() const { return files_; }
  const std::string& dir() const { return dir_.path(); }

  // A registry after the start-up load of this catalogue.
  std::unique_ptr<Protocol> loaded() const {
    auto p = std::make_unique<Protocol>(files_);
    // Whether this catalogue loads whole is each test's own question.
    (void)p->loadStartup();
    return p;
  }

 private:
  engine::testing::TempDir dir_;
  engine::FileUtils files_;
};

}  // namespace hall::testing
