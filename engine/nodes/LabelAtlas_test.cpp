/*
 * Tests LabelAtlas on a generated strip whose cells have distinct colours, so reading a pixel back
 * identifies the glyph drawn there. The cases cover drawing and sizing, characters without a cell,
 * rejected character maps, and creation, copying and error logging through layout files.
 */
#include "engine/nodes/LabelAtlas.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/testsupport/UiFixtures.h"

namespace engine {
namespace {

// Two rows of 10 x 20 cells, "0".."3" then "4".."7": each cell its own
// colour, so a pixel tells which glyph was drawn where.
const Color4B kCell[8] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},   {255, 255, 0, 255},
                          {0, 255, 255, 255}, {255, 0, 255, 255}, {255, 255, 255, 255}, {128, 64, 0, 255}};

// SetUp() writes the strip into the asset directory before each test, so the tests can load it by
// its relative name.
class LabelAtlasTest : public testing::UiTest {
 protected:
  void SetUp() override {
    // The row adds four and the column adds one: pixel (25, 30) gives 1 * 4 + 2 = 6, the cell of
    // "6".
    ASSERT_TRUE(testing::writeImage(assets.dir.path() + "img/digits.png", 40, 40,
                                    [](int x, int y) { return kCell[(y / 20) * 4 + x / 10]; }));
  }
  // Allows a difference of 3 per colour channel and ignores alpha.
  bool near(Color4B a, Color4B b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
  }
};

TEST_F(LabelAtlasTest, EachCharacterDrawsItsCellAndTheSizeFollowsTheText) {
  auto l = LabelAtlas::create(ui.ui, "7031", "img/digits.png", {10, 20}, U'0');
  ASSERT_TRUE(l->hasCharMap());
  EXPECT_EQ(l->getContentSize(), (Size{40, 20}));
  // With the anchor in the corner, the label's lower left is at (100, 100), which makes the sample
  // points below simple sums.
  l->setAnchorPoint({0, 0});
  l->setPosition(100, 100);
  ui.scene->addChild(l);
  ui.render();
  const int expected[] = {7, 0, 3, 1};
  // Samples the middle of each cell: the third character is read at x = 100 + 20 + 5 = 125, and y
  // = 110 is half the cell height.
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(near(ui.readPixel({100.0f + 10 * i + 5, 110}), kCell[expected[i]])) << i;
  l->setString("5");
  EXPECT_EQ(l->getContentSize(), (Size{10, 20}));
  l->setString("");
  // Empty text also drops the height to zero, not just the width.
  EXPECT_EQ(l->getContentSize(), (Size{0, 0}));
}

TEST_F(LabelAtlasTest, CharactersWithoutACellKeepTheirPlaceBlank) {
  auto l = LabelAtlas::create(ui.ui, "1x2", "img/digits.png", {10, 20}, U'0');
  // "x" and "/" (below the first character) and "8" (past the strip) have none.
  Rect r;
  EXPECT_FALSE(l->glyphRect(U'x', r));
  EXPECT_FALSE(l->glyphRect(U'/', r));
  EXPECT_FALSE(l->glyphRect(U'8', r));
  // "6" is index 6 in a strip of four columns: column 6 % 4 = 2 and row 6 / 4 = 1, hence texel
  // origin (20, 20).
  ASSERT_TRUE(l->glyphRect(U'6', r));
  EXPECT_EQ(r, (Rect{{20, 20}, {10, 20}}));
  // Three characters of width 10, with the blank "x" included.
  EXPECT_EQ(l->getContentSize(), (Size{30, 20}));
  l->setAnchorPoint({0, 0});
  l->setPosition(100, 100);
  ui.scene->addChild(l);
  ui.render();
  EXPECT_TRUE(near(ui.readPixel({105, 110}), kCell[1]));
  EXPECT_TRUE(near(ui.readPixel({115, 110}), ui.readPixel({5, 5})));  // the background
  // "2" is still in the third cell, so the blank did not close up.
  EXPECT_TRUE(near(ui.readPixel({125, 110}), kCell[2]));
  // A Chinese character is one blank cell, not three.
  l->setString("第1");
  EXPECT_EQ(l->getContentSize(), (Size{20, 20}));
}

TEST_F(LabelAtlasTest, ABadCharMapChangesNothing) {
  auto l = LabelAtlas::create(ui.ui, "12", "img/digits.png", {10, 20}, U'0');
  log::Capture logs;
  // The two calls fail for different reasons: a strip that cannot be loaded, then a cell width of
  // zero.
  EXPECT_FALSE(l->setCharMap("img/missing.png", {10, 20}, U'0'));
  EXPECT_FALSE(l->setCharMap("img/digits.png", {0, 20}, U'0'));
  EXPECT_EQ(l->getGlyphSize(), (Size{10, 20}));
  EXPECT_EQ(l->getContentSize(), (Size{20, 20}));
  auto none = LabelAtlas::create(ui.ui, "12", "img/missing.png", {10, 20}, U'0');
  // With no earlier strip to keep, a failed load still gives a label object, but one without a
  // character map.
  EXPECT_FALSE(none->hasCharMap());
}

TEST_F(LabelAtlasTest, LayoutTypeTakesTextureGlyphSizeAndFirstCharacterAndCopiesWithTheTemplate) {
  // The label sits inside a button so that the copy below is made of a parent and has to carry the
  // label along as a child.
  ASSERT_TRUE(FileUtils::writeFileAtomic(assets.dir / "atlas.layout.json", R"({"type": "Node", "name": "root", "children": [
    {"type": "Button", "name": "row", "normal": "img/btn_normal.png", "children": [
      {"type": "AtlasLabel", "name": "AtlasLabel_rank", "texture": "img/digits.png", "glyphSize": [10, 20],
       "firstChar": "2", "text": "234"}]}]})"));
  auto root = loadLayout(ui.ui, "atlas");
  ASSERT_TRUE(root);
  auto* l = dynamic_cast<LabelAtlas*>(root->findDescendant("AtlasLabel_rank"));
  ASSERT_TRUE(l);
  EXPECT_EQ(l->getString(), "234");
  EXPECT_EQ(l->getFirstChar(), U'2');
  EXPECT_EQ(l->getContentSize(), (Size{30, 20}));
  Rect r;
  ASSERT_TRUE(l->glyphRect(U'2', r));
  // The first character is "2" here, so "2" maps to the first cell rather than the third.
  EXPECT_EQ(r.origin, (Vec2{0, 0}));
  // Copies only the "row" subtree; the label is then looked up in the copy, so its values come
  // from the clone.
  auto copy = cloneFromLayout(ui.ui, *root->findDescendant("row"));
  ASSERT_TRUE(copy);
  auto* c = dynamic_cast<LabelAtlas*>(copy->findDescendant("AtlasLabel_rank"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->getString(), "234");
  EXPECT_EQ(c->getGlyphSize(), (Size{10, 20}));
}

TEST_F(LabelAtlasTest, LayoutErrorsAreLoggedWithTheNode) {
  // Each pair is a layout and a word the log must contain: a missing texture, a zero cell width,
  // and a first character that is two characters long.
  const char* cases[][2] = {
      {R"({"type": "AtlasLabel", "name": "n", "glyphSize": [10, 20]})", "texture"},
      {R"({"type": "AtlasLabel", "name": "n", "texture": "img/digits.png", "glyphSize": [0, 20]})", "glyphSize"},
      {R"({"type": "AtlasLabel", "name": "n", "texture": "img/digits.png", "glyphSize": [10, 20], "firstChar": "01"})",
       "firstChar"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(FileUtils::writeFileAtomic(assets.dir / "bad.layout.json", c[0]));
    // A fresh capture for each case keeps a message from an earlier layout from satisfying this
    // one.
    log::Capture logs;
    auto root = loadLayout(ui.ui, "bad");
    // A faulty label must not make the whole layout fail: a root is still returned, and the log
    // names both the field and the file.
    ASSERT_TRUE(root) << c[0];
    EXPECT_TRUE(logs.contains(c[1])) << c[0];
    EXPECT_TRUE(logs.contains("bad.layout.json")) << c[0];
  }
}

}  // namespace
}  // namespace engine
