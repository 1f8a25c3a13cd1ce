/*
 * Runs the gallery on a planted layout and a tiny entry, writing to a temporary folder. SetUp()
 * plants the layout and loads the theme, and run() checks the planted folder on every call, so a
 * test about entries has to list "fit/tall" as fitted to get a report without problems.
 */
#include "app/look/GalleryRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/scene/Node.h"
#include "engine/testsupport/TempDir.h"
#include "engine/testsupport/UiDriver.h"

namespace hall::look {
namespace {

// A layout its screen scales to the window: a name near the top of the 720
// high design lies outside a 19.5:9 window unless the check scales it too.
constexpr const char* kTall = R"({"type": "Layer", "name": "root", "size": [1280, 720], "children": [
  {"type": "Node", "name": "node_top", "position": [640, 690]}]})";

class GalleryRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(std::filesystem::path(planted.path()) / "fit");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(std::filesystem::path(planted.path()) / "fit" / "tall.layout.json") << kTall;
    std::string why;
    auto loaded = Theme::load(driver.files, &why);
    ASSERT_TRUE(loaded) << why;
    theme = *loaded;
    ASSERT_TRUE(theme.apply(driver.ui));
  }
  GalleryReport run(std::vector<std::string> fitted, std::vector<gallery::Entry> entries = {}) {
    GalleryOptions o;
    o.outDir = out.path();
    o.layoutRoots = {planted.path()};
    o.fittedLayouts = std::move(fitted);
    return runGallery(driver.ui, theme, entries, o);
  }
  engine::testing::TempDir planted, out;
  // Declared after the folders because its search paths include the planted one.
  engine::testing::UiDriver driver{{planted.path(), "res/"}};
  Theme theme;
};

TEST_F(GalleryRunTest, AFittedLayoutIsCheckedAsItsScreenScalesIt) {
  auto bare = run({});
  // At 19.5:9 only about 590.8 units are visible, so the node at 690 lies outside; at 16:9 it fits
  // below 720. Scaled by about 0.82 it comes to about 566 and fits.
  ASSERT_EQ(bare.problems.size(), 1u);
  EXPECT_NE(bare.problems[0].str().find("node_top"), std::string::npos);
  EXPECT_NE(bare.problems[0].str().find("19.5x9"), std::string::npos);
  EXPECT_TRUE(run({"fit/tall"}).problems.empty());
}

TEST_F(GalleryRunTest, AnEntryIsDrawnAtTheWindowsItAsksForBesides) {
  gallery::Registry r;
  r.add("Plain", "one node", [](gallery::Stage&) { return engine::Node::create(); }, {{2160, 1080}});
  auto report = run({"fit/tall"}, r.entries());
  EXPECT_TRUE(report.problems.empty());
  // The two standard shapes plus the window the entry asks for.
  EXPECT_EQ(report.pictures, 3);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(out.path()) / "Plain-one_node-2160x1080.png"));
}

}  // namespace
}  // namespace hall::look
