/*
 * Checks the node helpers against a driven UI: touches are simulated, and frames are rendered so
 * that single pixels can be read back. Tap, greying and label button tests put their nodes into
 * the fixture's scene, because they depend on touch delivery or drawing. The record tree, armature
 * file names, distances and hex colours are checked on returned values alone.
 */
#include "app/hall/base/ui/ToolKitNodes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

using testing::UiFrameworkTest;

// Adds a plain touch target to the UI fixture.
class ToolKitNodesTest : public UiFrameworkTest {
 protected:
  // The box measures 100 by 100 and is placed at (100, 100). The tap test relies on (150, 150)
  // being inside it and (20, 20) outside.
  std::shared_ptr<engine::Layout> square() {
    auto n = engine::Layout::create(driver.ui);
    n->setContentSize({100, 100});
    n->setPosition({100, 100});
    scene->addChild(n);
    return n;
  }
};

// Covers both sides of the default limit of 5, a detour that comes back, a touch that starts
// elsewhere, and a wider limit given by the caller.
TEST_F(ToolKitNodesTest, TapForgivesASlideBelowTheDistance) {
  auto node = square();
  int taps = 0;
  ToolKitNodes::listenerNodeTouch(driver.director.eventDispatcher(), *node, [&](engine::Node& n) {
    EXPECT_EQ(&n, node.get());
    ++taps;
  });
  const engine::Vec2 mid{150, 150};
  driver.drag(mid, mid + engine::Vec2{4, 0}, 4);
  EXPECT_EQ(taps, 1);
  // Exactly 5 is no longer below the limit, so the count stays at 1.
  driver.drag(mid, mid + engine::Vec2{0, 5}, 4);
  EXPECT_EQ(taps, 1);
  // Wandered off and came back: still a tap.
  driver.touchDown(mid);
  // The distance reaches 40 here and drops to about 1.4 with the next move; the last value
  // decides.
  driver.touchMove(mid + engine::Vec2{40, 0});
  driver.touchMove(mid + engine::Vec2{1, 1});
  driver.touchUp(mid + engine::Vec2{1, 1});
  EXPECT_EQ(taps, 2);
  driver.tapAt({20, 20});  // began outside
  EXPECT_EQ(taps, 2);
  int wide = 0;
  auto other = square();
  other->setPosition({400, 100});
  ToolKitNodes::listenerNodeTouch(driver.director.eventDispatcher(), *other, [&](engine::Node&) { ++wide; }, 20.0f);
  // A slide of 15 would fail the default limit but is below the 20 given for this node.
  driver.drag({450, 150}, {465, 150}, 3);
  EXPECT_EQ(wide, 1);
}

// Two siblings are both named "a" and only the second has a child, so finding the leaf shows that
// the whole later record was kept.
TEST_F(ToolKitNodesTest, RecordTreeByName) {
  auto root = engine::Node::create();
  root->setName("root");
  auto a = engine::Node::create();
  a->setName("a");
  auto a2 = engine::Node::create();
  a2->setName("a");
  auto leaf = engine::Node::create();
  leaf->setName("leaf");
  a2->addChild(leaf);
  root->addChild(a);
  root->addChild(a2);
  ToolKitNodes::ResNode top;
  // The root gets a record of its own inside top, so the lookups start one level down.
  ToolKitNodes::setResNode(*root, top);
  ASSERT_TRUE(top.children.contains("root"));
  auto& r = top.children["root"];
  EXPECT_EQ(r.root, root.get());
  EXPECT_EQ(r.children["a"].root, a2.get());  // the later one wins
  EXPECT_EQ(r.children["a"].children["leaf"].root, leaf.get());
}

TEST_F(ToolKitNodesTest, ArmatureFilesAndTheLoadingAnimation) {
  auto three = ToolKitNodes::createArmatureAnimation(driver.ui, "res/tx/", "youjiankongzhuangtai", 3);
  EXPECT_EQ(three.files.images, (std::vector<std::string>{"res/tx/youjiankongzhuangtai0.png",
                                                           "res/tx/youjiankongzhuangtai1.png",
                                                           "res/tx/youjiankongzhuangtai2.png"}));
  EXPECT_EQ(three.files.atlases.back(), "res/tx/youjiankongzhuangtai2.plist");
  EXPECT_EQ(three.files.description, "res/tx/youjiankongzhuangtai.ExportJson");
  // No count and a count of 1 must both name index 0 alone.
  for (std::optional<int> n : {std::optional<int>{}, std::optional<int>{1}}) {
    auto one = ToolKitNodes::createArmatureAnimation(driver.ui, "res/tx/", "a", n);
    EXPECT_EQ(one.files.images, (std::vector<std::string>{"res/tx/a0.png"}));
  }
  // The path is missing from the file names here, although it is still passed for creating the
  // armature.
  auto bare = ToolKitNodes::createFrameAnimation(driver.ui, "res/tx/", "b", 2);
  EXPECT_EQ(bare.files.images.front(), "b0.png");
  auto loading = ToolKitNodes::createArmatureAnimation(driver.ui, "res/tx/", "hall_loading");
  ASSERT_TRUE(loading.armature);
  // The node's name is the bare name, while the armature's own name includes the path.
  EXPECT_EQ(loading.armature->getName(), "hall_loading");
  EXPECT_EQ(loading.armature->name(), "res/tx/hall_loading");
}

// Two sprites share one texture, so the test can tell the grey copies, one per texture, from the
// remembered pictures, one per sprite.
TEST_F(ToolKitNodesTest, GreyedSpriteDrawsGreyAndComesBack) {
  std::vector<std::uint8_t> red;
  for (int i = 0; i < 32 * 32; ++i) red.insert(red.end(), {220, 40, 30, 255});
  auto texture = engine::Texture::fromPixels(32, 32, red, "red");
  auto sprite = engine::Sprite::createWithTexture(driver.ui, texture);
  auto twin = engine::Sprite::createWithTexture(driver.ui, texture);
  sprite->setPosition({100, 100});
  twin->setPosition({200, 100});
  scene->addChild(sprite);
  scene->addChild(twin);
  GraySprites greys;

  ToolKitNodes::removeGrayFromSprite(greys, *sprite);  // never greyed: unchanged
  EXPECT_EQ(sprite->getTexture(), texture);
  ToolKitNodes::addGrayToSprite(greys, *sprite);
  // The repeated call must neither grey the grey texture nor remember the grey picture; the
  // restore below would otherwise not return the red texture.
  ToolKitNodes::addGrayToSprite(greys, *sprite);
  ToolKitNodes::addGrayToSprite(greys, *twin);
  EXPECT_EQ(greys.greyTextureCount(), 1u);
  EXPECT_EQ(greys.rememberedCount(), 2u);
  EXPECT_EQ(sprite->getTexture(), twin->getTexture());
  driver.render();
  auto grey = driver.readPixel({100, 100});
  EXPECT_EQ(grey.r, grey.g);
  EXPECT_EQ(grey.g, grey.b);
  // The luma is 65.78 + 23.48 + 3.42 = 92.68, rounded to 93, and the drawn pixel may differ from
  // it by 2.
  EXPECT_NEAR(grey.r, std::lround(0.299 * 220 + 0.587 * 40 + 0.114 * 30), 2);

  ToolKitNodes::removeGrayFromSprite(greys, *sprite);
  EXPECT_EQ(sprite->getTexture(), texture);
  driver.render();
  auto back = driver.readPixel({100, 100});
  EXPECT_EQ(back.r, 220);
  EXPECT_EQ(back.g, 40);
  // Clearing the registry does not restore any sprite. The twin keeps its grey texture, and
  // removing the grey afterwards finds no record.
  greys.clear();
  ToolKitNodes::removeGrayFromSprite(greys, *twin);  // forgotten by init
  EXPECT_NE(twin->getTexture(), texture);
}

// Follows one button from its default look through a press, a release on it and a release away
// from it, then checks a second one with its own colour and size.
TEST_F(ToolKitNodesTest, LabelButtonColourUnderlineAndPress) {
  int clicks = 0;
  auto node = ToolKitNodes::getLabelBtn(fw, {"4008-123-456", {}, {}}, [&] { ++clicks; });
  ASSERT_TRUE(node);
  node->setPosition({640, 360});
  scene->addChild(node);
  auto* text = dynamic_cast<engine::Text*>(node->getChildByName("text"));
  auto* line = dynamic_cast<engine::Text*>(text->getChildByName("line"));
  EXPECT_EQ(text->getColor(), (engine::Color3B{242, 107, 19}));
  EXPECT_EQ(text->getFontSize(), 30);
  EXPECT_EQ(line->getFontSize(), 30);
  // The underline is the run of "_" closest to the text's width.
  const float target = text->getContentSize().width;
  // The string holds only "_", one byte each, so its size is the number of underscores.
  const std::size_t n = line->getString().size();
  ASSERT_GE(n, 1u);
  auto widthOf = [&](std::size_t k) {
    auto probe = engine::Text::create(driver.ui, std::string(k, '_'), line->getFontName(), 30);
    return std::fabs(probe->getContentSize().width - target);
  };
  // One more "_" may fit equally well, because a tie stops the fitting loop, but one fewer must be
  // strictly worse.
  EXPECT_LE(widthOf(n), widthOf(n + 1));
  if (n > 1) {
    EXPECT_LT(widthOf(n), widthOf(n - 1));
  }

  const engine::Vec2 mid = engine::testing::UiDriver::centreOf(*text);
  driver.touchDown(mid);
  EXPECT_EQ(text->getColor(), (engine::Color3B{255, 255, 255}));
  driver.touchUp(mid);
  EXPECT_EQ(text->getColor(), (engine::Color3B{242, 107, 19}));
  EXPECT_EQ(clicks, 1);
  driver.touchDown(mid);
  // Leaving the text before the release cancels the click, so the count stays at 1.
  driver.touchMove({10, 10});
  driver.touchUp({10, 10});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(driver.renderPNG("label_button").empty());
  bool orange = false;
  // A single point may fall between strokes, so up to 80 points along the middle row are tried.
  // The bounds admit the default 242, 107, 19 and reject white.
  for (float x = mid.x - 40; x < mid.x + 40 && !orange; x += 1) {
    auto p = driver.readPixel({x, mid.y});
    orange = p.r > 150 && p.g > 50 && p.g < 150 && p.b < 80;
  }
  EXPECT_TRUE(orange);

  // Without a callback the colour and size still apply; the node is not added to the scene, as
  // only its properties are read.
  auto sized = ToolKitNodes::getLabelBtn(fw, {"客服", engine::Color3B{0, 128, 255}, 28.0f});
  auto* t2 = dynamic_cast<engine::Text*>(sized->getChildByName("text"));
  EXPECT_EQ(t2->getColor(), (engine::Color3B{0, 128, 255}));
  EXPECT_EQ(t2->getFontSize(), 28);
}

TEST_F(ToolKitNodesTest, DistanceAndHexColours) {
  EXPECT_FLOAT_EQ(ToolKitNodes::distance({0, 0}, {3, 4}), 5);
  EXPECT_FLOAT_EQ(ToolKitNodes::distance(0, 0, 3, 4), 5);
  EXPECT_EQ(ToolKitNodes::getCCC3("color:#FF8000;"), (engine::Color3B{255, 128, 0}));
  EXPECT_EQ(ToolKitNodes::getCCC3("ff80"), std::nullopt);
  // Five digits between other letters are one short of a colour.
  EXPECT_EQ(ToolKitNodes::getCCC3("zz12345zz"), std::nullopt);
  EXPECT_EQ(ToolKitNodes::getCCC4A("00ff00"), (engine::Color4B{0, 255, 0, 255}));
}

}  // namespace
}  // namespace hall
