#pragma once
// The packaged design tables, with a private folder in front for fixture
// tables that replace or add to them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/hall/base/util/ConfigUtil.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

namespace hall::testing {

struct DesignTablesFixture {
  engine::testing::TempDir tmp;
  engine::FileUtils files{HALL_PACKAGE_DIR, tmp / "writable"};
  FuncOpenList open;
  ConfigUtil cfg{files, open, 102};

  DesignTablesFixture() { files.setSearchPaths({tmp / "over", "res/"}); }

  void writeTable(const std::string& name, std::string_view json) {
    std::string dir = tmp / "over/app/hall/config/design/";
    ASSERT_TRUE(engine::FileUtils::createDirectories(dir));
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir + name + ".json", json));
  }
};

}  // namespace hall::testing
