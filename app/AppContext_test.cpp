/*
 * Checks that the start-up library inside a context works on that context's own files and bridge.
 */
#include "app/hall/base/AppContext.h"

#include <gtest/gtest.h>

#include "app/assetmgr/util/UpdateFunctions.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"

namespace hall {
namespace {

TEST(AppContext, StartUpLibraryUsesTheContextsFilesAndBridge) {
  engine::testing::TempDir dir;
  AppContext desktop(engine::FileUtils(dir.path(), dir / "w/"));
  EXPECT_EQ(desktop.updateFunctions.platform(), "linux");
  EXPECT_EQ(desktop.updateFunctions.writablePath(), dir / "w/");
  // The same directories with another bridge give another platform name, so the answer comes from
  // the bridge passed in.
  AppContext phone(engine::FileUtils(dir.path(), dir / "w/"), std::make_unique<native::FakeBridge>(3));
  EXPECT_EQ(phone.updateFunctions.platform(), "android");
  EXPECT_EQ(&phone.updateFunctions.bridge(), phone.bridge.get());
}

}  // namespace
}  // namespace hall
