/*
 * Checks that the cache keeps JSON records and nothing else, and that ResourcePreloader fills it
 * when given one. Real files in a temporary package folder are read through FileUtils, so the
 * search path takes part in the tests.
 */
#include "engine/render/ArmatureDataCache.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/render/ResourcePreloader.h"
#include "engine/testsupport/TempDir.h"

namespace engine {
namespace {

TEST(ArmatureDataCache, KeepsRecordsByPathAndRefusesEverythingElse) {
  testing::TempDir pkg, writable;
  FileUtils files{pkg.path(), writable.path()};
  ASSERT_TRUE(FileUtils::writeFileAtomic(pkg / "hero.ExportJson", R"({"armature_data": []})"));
  ASSERT_TRUE(FileUtils::writeFileAtomic(pkg / "list.ExportJson", "[]"));
  // Three ways to fail: valid JSON that is a list, JSON cut short, and a file that does not exist.
  ASSERT_TRUE(FileUtils::writeFileAtomic(pkg / "cut.ExportJson", R"({"armature_data": )"));
  log::Capture log;
  ArmatureDataCache cache(files);
  EXPECT_TRUE(cache.addArmatureFileInfo("hero.ExportJson"));
  for (const char* bad : {"list.ExportJson", "cut.ExportJson", "none.ExportJson"})
    EXPECT_FALSE(cache.addArmatureFileInfo(bad)) << bad;
  EXPECT_EQ(cache.size(), 1u);
  ASSERT_TRUE(cache.description("hero.ExportJson"));
  EXPECT_TRUE((*cache.description("hero.ExportJson"))["armature_data"].isList());

  // A held path is not read again; removing it gives it up.
  std::filesystem::remove(pkg / "hero.ExportJson");
  // The file is gone from disk, so success can only come from the entry already held.
  EXPECT_TRUE(cache.addArmatureFileInfo("hero.ExportJson"));
  cache.removeArmatureFileInfo("hero.ExportJson");
  EXPECT_FALSE(cache.contains("hero.ExportJson"));
  EXPECT_EQ(cache.description("hero.ExportJson"), nullptr);
}

TEST(ArmatureDataCache, ThePreloaderLoadsDescriptionsOnlyWithACache) {
  testing::TempDir pkg, writable;
  FileUtils files{pkg.path(), writable.path()};
  ASSERT_TRUE(FileUtils::writeFileAtomic(pkg / "hero.ExportJson", "{}"));
  TextureCache textures{files};
  SpriteFrameCache frames{textures, files};
  ArmatureDataCache cache(files);
  // The same item gives 0 with a cache and 1 without, so a preloader lacking a cache must report
  // the armature and not skip it silently.
  EXPECT_EQ(ResourcePreloader(textures, frames, &cache).loadAll({PreloadItem::armature("hero.ExportJson")}), 0u);
  EXPECT_TRUE(cache.contains("hero.ExportJson"));
  EXPECT_EQ(ResourcePreloader(textures, frames).loadAll({PreloadItem::armature("hero.ExportJson")}), 1u);
}

}  // namespace
}  // namespace engine
