/*
 * Tests the drawing nodes and the text widget by building small scenes, rendering them and reading
 * pixels back, next to direct checks of content size and return values. The cases cover image
 * loading and late decoding, atlas frames, nine-slice stretching, clipping, opacity, frame-based
 * armatures and text measuring. Rendering has to follow a scene change before a pixel is read.
 */
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/testsupport/UiFixtures.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

class NodesTest : public testing::UiTest {
 protected:
  // Compares red, green and blue with a tolerance of 3 and leaves alpha out.
  bool near(Color4B a, Color4B b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
  }
};

TEST_F(NodesTest, SpriteTakesTheImageSizeAndKeepsItsTextureWhenALoadFails) {
  auto s = Sprite::create(ui.ui, "img/blue.png");
  ASSERT_TRUE(s->getTexture());
  EXPECT_EQ(s->getContentSize(), (Size{100, 100}));
  // Held so that the failed loads below can be shown to leave the very same texture in place.
  auto before = s->getTexture();
  log::Capture logs;
  EXPECT_FALSE(s->setTexture("img/missing.png"));
  EXPECT_EQ(s->getTexture(), before);
  EXPECT_EQ(s->getContentSize(), (Size{100, 100}));
  EXPECT_FALSE(s->setSpriteFrame("no_such_frame"));
  EXPECT_EQ(s->getTexture(), before);
  EXPECT_TRUE(s->setTexture("img/red.png"));
  EXPECT_EQ(s->getContentSize(), (Size{16, 16}));
  // Narrowing the shown texels resizes the sprite as well, from 16 x 16 to 8 x 4.
  s->setTextureRect({{0, 0}, {8, 4}});
  EXPECT_EQ(s->getContentSize(), (Size{8, 4}));
  // A sprite made from a missing file is empty, not null.
  auto empty = Sprite::create(ui.ui, "img/missing.png");
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->getTexture());
}

// A node's picture costs its file's bytes until it is drawn; a file that is
// no image is refused when the node is made, a body that does not decode
// draws nothing.
TEST_F(NodesTest, APictureIsDecodedWhenFirstDrawn) {
  auto s = Sprite::create(ui.ui, "img/blue.png");
  ASSERT_TRUE(s->getTexture());
  EXPECT_EQ(s->getContentSize(), (Size{100, 100}));
  // The size is already known here although no pixels are held; they are only needed by the render
  // below.
  EXPECT_FALSE(s->getTexture()->holdsPixels());
  s->setPosition(100, 100);
  ui.scene->addChild(s);
  ui.render();
  EXPECT_TRUE(near(ui.readPixel({100, 100}), {20, 40, 230, 255}));

  ASSERT_TRUE(FileUtils::writeFileAtomic(assets.dir / "img/text.png", "not an image"));
  auto bytes = FileUtils::readFile(assets.dir / "img/red.png");
  ASSERT_TRUE(bytes && bytes->size() > 40);
  // A PNG's signature and header chunk take 33 bytes, so the first 40 keep the image size but cut
  // off the pixel data. The length check above makes sure something is really cut.
  ASSERT_TRUE(FileUtils::writeFileAtomic(assets.dir / "img/cut.png", bytes->substr(0, 40)));
  log::Capture logs;
  EXPECT_FALSE(Sprite::create(ui.ui, "img/text.png")->getTexture());
  EXPECT_TRUE(logs.contains("TextureCache: cannot load image\timg/text.png"));
  auto cut = Sprite::create(ui.ui, "img/cut.png");
  ASSERT_TRUE(cut->getTexture());
  // The size comes from the intact header, so creation succeeds and the damage shows only when
  // drawing.
  EXPECT_EQ(cut->getContentSize(), (Size{16, 16}));
  cut->setPosition(300, 100);
  ui.scene->addChild(cut);
  ui.render();
  // The undecodable picture must not show the red of the file it was cut from.
  EXPECT_FALSE(near(ui.readPixel({300, 100}), {220, 20, 20, 255}));
}

TEST_F(NodesTest, AtlasFramesShowTheirOwnTexels) {
  ASSERT_TRUE(ui.ui.frames.addSpriteFramesWithFile("img/atlas.atlas.json"));
  auto s = Sprite::createWithFrame(ui.ui, "icon_b");
  s->setPosition(100, 100);
  ui.scene->addChild(s);
  ui.render();
  // The sprite's anchor is its centre, so its position is also the middle of the frame.
  EXPECT_TRUE(near(ui.readPixel({100, 100}), {0, 255, 0, 255}));
  // Both frames come from the one atlas loaded above; switching must change the texels shown
  // without adding the node again.
  ASSERT_TRUE(s->setSpriteFrame("icon_a"));
  ui.render();
  EXPECT_TRUE(near(ui.readPixel({100, 100}), {255, 0, 0, 255}));
}

TEST_F(NodesTest, NineSliceImageStretchesToItsSize) {
  auto v = ImageView::create(ui.ui, "img/red.png");
  EXPECT_EQ(v->getContentSize(), (Size{16, 16}));
  v->setScale9Enabled(true);
  v->setCapInsets({4, 4, 4, 4});
  v->setContentSize({300, 40});
  v->loadTexture("img/red.png");  // a new image keeps the stretched size
  EXPECT_EQ(v->getContentSize(), (Size{300, 40}));
  v->setAnchorPoint({0, 0});
  ui.scene->addChild(v);
  ui.render();
  // One point lies just inside the 300 x 40 box and one just past its right edge, so the image is
  // stretched to the full width and no further.
  EXPECT_TRUE(near(ui.readPixel({295, 35}), {220, 20, 20, 255}));
  EXPECT_TRUE(near(ui.readPixel({305, 35}), {0, 0, 0, 255}));
}

TEST_F(NodesTest, ClippingByDrawNodeStencilsAndInversion) {
  auto stencil = DrawNode::create();
  stencil->drawSolidCircle({0, 0}, 50, {255, 255, 255, 255});
  auto clip = ClippingNode::create(stencil);
  clip->setPosition(300, 300);
  auto fill = DrawNode::create();
  // The square reaches past the circle at its corners, which leaves an area that only the stencil
  // can hide.
  fill->drawSolidRect({-60, -60}, {60, 60}, {0, 200, 0, 255});
  clip->addChild(fill);
  ui.scene->addChild(clip);
  ui.render();
  EXPECT_TRUE(near(ui.readPixel({300, 300}), {0, 200, 0, 255}));
  // (255, 255) is 45 units from the centre on both axes: inside the square, but about 64 away and
  // so outside the radius of 50.
  EXPECT_TRUE(near(ui.readPixel({255, 255}), {0, 0, 0, 255}));
  // Hit testing has to follow the visible shape, and it flips together with the drawing once the
  // clip is inverted.
  EXPECT_FALSE(clip->containsWorldPoint({255, 255}));
  clip->setInverted(true);
  ui.render();
  EXPECT_TRUE(near(ui.readPixel({300, 300}), {0, 0, 0, 255}));
  EXPECT_TRUE(near(ui.readPixel({255, 255}), {0, 200, 0, 255}));
  EXPECT_TRUE(clip->containsWorldPoint({255, 255}));
}

TEST_F(NodesTest, OpacityCascadesThroughTheDrawnTree) {
  auto parent = Node::create();
  parent->setCascadeOpacityEnabled(true);
  parent->setOpacity(128);
  auto box = DrawNode::create();
  box->drawSolidRect({0, 0}, {50, 50}, {255, 255, 255, 255});
  parent->addChild(box);
  ui.scene->addChild(parent);
  ui.render();
  Color4B c = ui.readPixel({25, 25});
  // White at opacity 128 over the black background gives about 128 per channel.
  EXPECT_NEAR(c.r, 128, 3);
  // With cascading off, the parent's opacity no longer reaches the box, which is drawn at full
  // white again.
  parent->setCascadeOpacityEnabled(false);
  ui.render();
  EXPECT_EQ(ui.readPixel({25, 25}).r, 255);
}

TEST_F(NodesTest, ArmatureStandInWithoutDescriptionStillHoldsChildren) {
  log::Capture logs;
  auto a = Armature::create(ui.ui, "tx/missing_anim");
  EXPECT_EQ(a->getContentSize(), (Size{}));
  // Without a description there are no animations, so even index 0 is refused.
  EXPECT_FALSE(a->playAnimation(0));
  a->addChild(Node::create());
  EXPECT_EQ(a->getChildrenCount(), 1u);
  auto loading = Armature::create(ui.ui, "tx/hall_loading");
  EXPECT_EQ(loading->animationCount(), 1u);
  EXPECT_TRUE(loading->playAnimation(0, true));
  EXPECT_EQ(loading->getContentSize(), (Size{200, 120}));  // frames do not change it
}

TEST_F(NodesTest, TextMeasuresRightAfterItChanges) {
  auto t = Text::create(ui.ui, "", "", 24);
  t->setString("大厅");
  float cn2 = t->getContentSize().width;
  t->setString("大厅大厅");
  float cn4 = t->getContentSize().width;
  EXPECT_GT(cn2, 0);
  // Measured straight after setString(), with no render in between; twice the characters should
  // give about twice the width.
  EXPECT_NEAR(cn4, 2 * cn2, 2);
  t->setString("hall");
  float en = t->getContentSize().width;
  t->setString("hallhall");
  // The factor is 1.8 rather than 2 to leave room for small differences in Latin text widths.
  EXPECT_GT(t->getContentSize().width, en * 1.8);
  // A fixed width wraps the text and the height grows with the lines.
  float oneLine = t->getContentSize().height;
  t->setString("大厅大厅大厅大厅大厅大厅");
  // The width fits four characters plus one unit, so twelve characters wrap into three lines;
  // height 0 leaves the box free to grow.
  t->setTextAreaSize({cn4 + 1, 0});
  EXPECT_EQ(t->getLineCount(), 3u);
  EXPECT_FLOAT_EQ(t->getContentSize().width, cn4 + 1);
  EXPECT_GT(t->getContentSize().height, 2.5f * oneLine);
}

}  // namespace
}  // namespace engine
