#pragma once
// The images the layout fixtures under engine/layout/testdata name, written
// by the tests into a folder of their own (no image comes from elsewhere).
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/testsupport/Images.h"

namespace engine::testing {

// Writes img/*.png and the atlas img/atlas.atlas.json below dir (ends in "/").
inline bool writeUiFixtureImages(const std::string& dir) {
  std::string img = dir + "img/";
  if (!FileUtils::createDirectories(img)) return false;
  bool ok = writeSolidImage(img + "red.png", 16, 16, {220, 20, 20, 255}) &&
            writeSolidImage(img + "blue.png", 100, 100, {20, 40, 230, 255}) &&
            writeSolidImage(img + "btn_normal.png", 120, 48, {40, 160, 60, 255}) &&
            writeSolidImage(img + "btn_pressed.png", 120, 48, {20, 90, 30, 255}) &&
            writeSolidImage(img + "btn_disabled.png", 120, 48, {120, 120, 120, 255}) &&
            writeSolidImage(img + "bar.png", 200, 20, {60, 60, 60, 255}) &&
            writeSolidImage(img + "bar_progress.png", 200, 20, {250, 200, 0, 255}) &&
            writeSolidImage(img + "ball.png", 30, 30, {255, 255, 255, 255}) &&
            writeSolidImage(img + "check_bg.png", 40, 40, {90, 90, 90, 255}) &&
            writeSolidImage(img + "check_cross.png", 24, 24, {0, 200, 0, 255}) &&
            writeDiscImage(img + "disc.png", 100) &&
            // Two 16 x 16 frames side by side: red, then green.
            writeImage(img + "atlas.png", 32, 16,
                       [](int x, int) { return x < 16 ? Color4B{255, 0, 0, 255} : Color4B{0, 255, 0, 255}; });
  if (!ok) return false;
  return FileUtils::writeFileAtomic(img + "atlas.atlas.json", R"({"image": "atlas.png", "frames": {
      "icon_a": {"x": 0, "y": 0, "w": 16, "h": 16},
      "icon_b": {"x": 16, "y": 0, "w": 16, "h": 16}}})");
}

}  // namespace engine::testing

#include <gtest/gtest.h>

#include <vector>

#include "engine/testsupport/TempDir.h"
#include "engine/testsupport/UiDriver.h"

namespace engine::testing {

// The fixture images in a temporary folder, searched before the layouts.
struct FixtureAssets {
  TempDir dir;
  FixtureAssets() { EXPECT_TRUE(writeUiFixtureImages(dir.path())); }
  std::vector<std::string> searchPaths() const { return {dir.path(), "engine/layout/testdata"}; }
};

class UiTest : public ::testing::Test {
 protected:
  FixtureAssets assets;
  UiDriver ui{assets.searchPaths()};
};

}  // namespace engine::testing
