/*
 * Checks the theme, the skins, the manifest checks and the drawn widgets against each other. The
 * fixture loads the real theme from res/ and applies it to the driver's UI before each of its
 * tests, so they see the same colours, sizes and atlases as a layout would. The manifest tests
 * need no UI: two of them judge the package tree, the others build a small tree in a temporary
 * directory and damage it. Where pixels of a layout are compared, it is loaded and rendered first
 * and read afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/look/Art.h"
#include "app/look/LayoutCheck.h"
#include "app/look/SkinManifest.h"
#include "app/look/Theme.h"
#include "engine/base/Log.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/testsupport/Images.h"
#include "engine/testsupport/TempDir.h"
#include "engine/testsupport/UiDriver.h"
#include "engine/ui/Button.h"

namespace hall::look {
namespace {

using engine::testing::colorDistance;

using engine::Color3B;
using engine::Color4B;

// The packaged res/ with the theme applied.
class LookTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works with a half-loaded
  // theme. The theme is applied after loading because the tests look up sprite frames and load
  // layouts that depend on it.
  void SetUp() override {
    std::string why;
    auto loaded = Theme::load(driver.files, &why);
    ASSERT_TRUE(loaded) << why;
    theme = *loaded;
    ASSERT_TRUE(theme.apply(driver.ui));
  }
  engine::testing::UiDriver driver{{"res/"}};
  Theme theme;
};

// The colours in the table are compared exactly, so changing one in theme.json means changing it
// here too.
TEST_F(LookTest, TheFixedColoursAreKeptAsGiven) {
  struct Case {
    const char* role;
    Color3B rgb;
  } cases[] = {{"titleOutlineConfirm", {7, 131, 13}}, {"titleOutlineCancel", {179, 94, 11}}, {"redDot", {255, 75, 75}},
               {"pageDot", {11, 77, 108}},           {"pageDotSelected", {5, 173, 167}},   {"tipText", {179, 114, 69}}};
  for (const auto& c : cases) EXPECT_EQ(theme.color3(c.role), c.rgb) << c.role;
  for (const char* role : {"title", "body", "caption", "button"}) EXPECT_GT(theme.type(role).size, 0) << role;
  // hasColor looks in the palette itself; color() would answer a missing role with its fallback
  // and hide the gap.
  for (const char* role : {"confirm", "cancel", "danger", "gold", "backgroundDeep"}) EXPECT_TRUE(theme.hasColor(role)) << role;
}

TEST_F(LookTest, SkinsWithAFixedColourShowItAtTheirCentre) {
  struct Case {
    const char* image;
    const char* role;
  } cases[] = {{"ui/red_dot.png", "redDot"}, {"ui/page_dot.png", "pageDot"}, {"ui/page_dot_selected.png", "pageDotSelected"}};
  for (const auto& c : cases) {
    auto texture = driver.ui.textures.addImage(c.image);
    ASSERT_TRUE(texture) << c.image;
    // The pixel comes from the texture, not from a rendered scene, so no blending or scaling can
    // shift it and the distance has to be exactly 0.
    Color4B centre = texture->pixel(texture->pixelWidth() / 2, texture->pixelHeight() / 2);
    EXPECT_EQ(colorDistance(centre, theme.color(c.role)), 0) << c.image;
  }
}

TEST_F(LookTest, EveryNineSliceSkinRecordsItsCapInsetsInTheAtlas) {
  for (const char* frame : {"dialog_frame.png", "panel.png", "btn_confirm.png", "field_focus.png", "progress_fill.png", "toast_bg.png"}) {
    auto f = driver.ui.frames.spriteFrame(frame);
    ASSERT_TRUE(f) << frame;
    EXPECT_GT(f->capInsets.left, 0) << frame;
    EXPECT_GT(f->capInsets.top, 0) << frame;
    // The strict comparison leaves a middle part that can stretch: insets of 10 and 10 need a
    // frame wider than 20. The next line asks the same of the height.
    EXPECT_LT(f->capInsets.left + f->capInsets.right, f->rect.size.width) << frame;
    EXPECT_LT(f->capInsets.top + f->capInsets.bottom, f->rect.size.height) << frame;
  }
}

TEST(SkinManifest, CommittedSkinsMatchTheirSources) {
  auto problems = checkSkinManifest(HALL_PACKAGE_DIR);
  // ADD_FAILURE does not end the test, so a single run names every stale file.
  for (const auto& p : problems) ADD_FAILURE() << p;
}

TEST(SkinManifest, CommittedGamePackageArtMatchesItsSources) {
  auto problems = checkGameArtManifest(HALL_PACKAGE_DIR);
  for (const auto& p : problems) ADD_FAILURE() << p;
}

TEST(SkinManifest, AGamePackageSourceWithoutPicturesIsNamed) {
  // The smallest tree that reaches the check for unlisted sources: the manifest is valid but its
  // sources are empty, so nothing is hashed and the one SVG is the only thing to report.
  engine::testing::TempDir dir;
  std::filesystem::create_directories(dir / "res-src/games/Sample");
  std::filesystem::create_directories(dir / "games");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // check reads it.
  std::ofstream(dir / "res-src/games/Sample/table.svg") << "<svg/>";
  std::ofstream(dir / "games/art.manifest.json") << R"({"sources": {}})";
  auto problems = checkGameArtManifest(dir.path());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "res-src/games/Sample/table.svg has no pictures yet: run make skins");
}

// Starts from a tree that is in step, then makes one change at a time and expects exactly one
// problem that names the file concerned.
TEST(SkinManifest, AChangedSourceOrAMissingOrEditedPngIsNamed) {
  engine::testing::TempDir dir;
  std::filesystem::create_directories(dir / "res-src/skins");
  std::filesystem::create_directories(dir / "res/ui");
  auto write = [&](const std::string& path, const std::string& text) { std::ofstream(dir / path) << text; };
  write("res-src/skins/a.svg", "<svg/>");
  write("res/ui/a.png", "png");
  write("res/ui/skins.atlas.json", "{}");
  // Records the hashes of the files as they are at the moment of the call, so it has to run after
  // they are written and before a case changes them.
  auto manifest = [&] {
    write("res/ui/skins.manifest.json",
          R"({"catalogue": ")" + sha256OfFile(dir / "res/ui/skins.atlas.json") + R"(", "sources": {"res-src/skins/a.svg": {"sha256": ")" +
              sha256OfFile(dir / "res-src/skins/a.svg") + R"(", "outputs": {"res/ui/a.png": ")" + sha256OfFile(dir / "res/ui/a.png") +
              R"("}}}})");
  };
  manifest();
  // The tree has no res-src/pictures folder, so this also shows that a missing folder of sources
  // is no problem in itself.
  EXPECT_TRUE(checkSkinManifest(dir.path()).empty());

  struct Case {
    const char* what;
    std::function<void()> change;
    const char* named;
  } cases[] = {
      {"source edited", [&] { write("res-src/skins/a.svg", "<svg width='2'/>"); }, "res-src/skins/a.svg changed"},
      {"png missing", [&] { std::filesystem::remove(dir / "res/ui/a.png"); }, "res/ui/a.png (from res-src/skins/a.svg) is missing"},
      {"png edited", [&] { write("res/ui/a.png", "other"); }, "res/ui/a.png differs"},
      {"new source", [&] { write("res-src/skins/b.svg", "<svg/>"); }, "res-src/skins/b.svg has no skins"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case begins by undoing the one before: both files get their first content back, b.svg
    // goes (removing an absent file is no error) and the hashes are recorded anew. Without this
    // the changes would pile up and the count below would exceed one.
    write("res-src/skins/a.svg", "<svg/>");
    write("res/ui/a.png", "png");
    std::filesystem::remove(dir / "res-src/skins/b.svg");
    manifest();
    c.change();
    auto problems = checkSkinManifest(dir.path());
    // Exactly one problem also shows that reports do not spread: an edited source must not make
    // its unchanged PNG look edited as well.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(c.named), std::string::npos) << problems[0];
  }
}

// The fixture layout uses every widget kind with the skins.
TEST_F(LookTest, TheWidgetFixtureDrawsTheThemesFacesInsideTheirBoxes) {
  auto root = driver.load("csb/look/widgets");
  ASSERT_TRUE(root);
  EXPECT_TRUE(checkTree(*root, "csb/look/widgets", {1280, 720}).empty());
  // Rendering comes before the readPixel calls below, which look at the drawn picture.
  ASSERT_FALSE(driver.renderPNG("look_widgets").empty());

  // A button's face is the theme's colour; its rounded corner lets the
  // background through.
  auto* ok = driver.find<engine::Button>("btn_confirm");
  ASSERT_TRUE(ok);
  engine::Rect box = ok->getBoundingBox();
  Color4B background = theme.color("backgroundDeep");
  // The point lies 30 in from the left and at 45% of the height, well away from the corner probed
  // next. The limit of 40 leaves room for shading on the skin, while the corner below has to match
  // the background within 12.
  Color4B face = driver.readPixel({box.minX() + 30, box.minY() + box.size.height * 0.45f});
  EXPECT_LE(colorDistance(face, theme.color("confirm")), 40) << int(face.r) << "," << int(face.g) << "," << int(face.b);
  Color4B corner = driver.readPixel({box.minX() + 2, box.maxY() - 2});
  EXPECT_LE(colorDistance(corner, background), 12) << int(corner.r) << "," << int(corner.g) << "," << int(corner.b);
  // Only x comes from btn_cancel; the height is that of btn_confirm, so the fixture has to keep
  // both buttons on one row.
  Color4B cancel = driver.readPixel({driver.find("btn_cancel")->getBoundingBox().minX() + 30, box.minY() + box.size.height * 0.45f});
  EXPECT_LE(colorDistance(cancel, theme.color("cancel")), 40);

  // The gold text shows inside its box and nowhere beside it.
  auto* label = driver.find("label_boxed");
  ASSERT_TRUE(label);
  engine::Rect area = label->getBoundingBox();
  // The label's box is in its parent's space, so its corner is converted before pixels are read
  // around it.
  engine::Vec2 origin = label->getParent()->convertToWorldSpace({area.minX(), area.minY()});
  // Counts the near-gold pixels from x0 up to but not including x1, over the label's height; each
  // comparison adds 0 or 1.
  auto goldAt = [&](float x0, float x1) {
    int hits = 0;
    for (float y = origin.y; y < origin.y + area.size.height; y += 1)
      for (float x = x0; x < x1; x += 1) hits += colorDistance(driver.readPixel({x, y}), theme.color("gold")) <= 40;
    return hits;
  };
  EXPECT_GT(goldAt(origin.x, origin.x + area.size.width), 50);
  // The strips on both sides are 12 wide and start 2 away from the box, so soft glyph edges at the
  // border do not count as overflow.
  EXPECT_EQ(goldAt(origin.x - 14, origin.x - 2), 0);
  EXPECT_EQ(goldAt(origin.x + area.size.width + 2, origin.x + area.size.width + 14), 0);
}

TEST_F(LookTest, AGameTileWritesItsNameToFitAndKeepsItsArtPerKind) {
  auto a = makeGameTile(driver.ui, theme, 101, "经典斗地主");
  auto again = makeGameTile(driver.ui, theme, 101, "经典斗地主");
  auto other = makeGameTile(driver.ui, theme, 102, "欢乐斗地主");
  // The tint is read from the tile's first child, so the order in which makeGameTile adds its
  // children matters here.
  auto tint = [](const std::shared_ptr<engine::Node>& t) { return t->getChildren().front()->getColor(); };
  EXPECT_EQ(tint(a), tint(again));
  EXPECT_NE(tint(a), tint(other));
  auto long_ = makeGameTile(driver.ui, theme, 7, "这是一个名字特别特别长的新游戏");
  auto problems = checkTree(*long_, "tile", {1280, 720});
  auto* name = dynamic_cast<engine::Label*>(long_->findDescendant("game_tile_name"));
  ASSERT_TRUE(name);
  // The name has to leave 40 of the tile's width free; the extra 0.5 absorbs rounding in the text
  // measure. A tile 200 wide would allow 160.5.
  EXPECT_LE(name->getTextSize().width, long_->getContentSize().width - 40 + 0.5f);
  // Being smaller than nameSize shows that the name was shrunk to fit, not merely short enough.
  EXPECT_LT(name->getFontSize(), theme.tiles().nameSize);
  // Too long to fit at the least readable size: it wraps, it does not shrink on.
  auto longer = makeGameTile(driver.ui, theme, 8, "这是一个名字特别特别特别长的新游戏");
  auto* wrapped = dynamic_cast<engine::Label*>(longer->findDescendant("game_tile_name"));
  ASSERT_TRUE(wrapped);
  // Equality pins the floor itself: shrinking goes all the way down to nameLeast before the text
  // wraps.
  EXPECT_EQ(wrapped->getFontSize(), theme.tiles().nameLeast);
  EXPECT_LE(wrapped->getTextSize().width, longer->getContentSize().width - 40 + 0.5f);
  EXPECT_GT(wrapped->getLineCount(), 1u);
}

TEST_F(LookTest, TheSpinnerTurnsThroughItsFrames) {
  auto spinner = makeSpinner(driver.ui, theme);
  driver.scene->addChild(spinner);
  // Three and a half delays end in the middle of the fourth frame, index 3, so a small timing
  // error cannot tip the result to a neighbour. The theme needs at least four frames for this, or
  // the index would have wrapped.
  driver.advance(theme.spinner().delay * 3.5);
  EXPECT_EQ(spinner->frames().size(), std::size_t(theme.spinner().frames));
  EXPECT_EQ(spinner->currentFrame(), 3u);
  EXPECT_TRUE(spinner->isPlaying());
}

}  // namespace
}  // namespace hall::look
