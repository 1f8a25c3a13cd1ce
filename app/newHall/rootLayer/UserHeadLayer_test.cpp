/*
 * Checks where a GameUserHead ends up in the node tree, once with a stencil that loads and once
 * with one that does not. The fixture keeps placeholder and frame as siblings in one panel, so the
 * head or its clipping node has to join them there.
 */
#include "app/newHall/rootLayer/UserHeadLayer.h"

#include <gtest/gtest.h>

#include "engine/nodes/ClippingNode.h"
#include "engine/testsupport/UiDriver.h"

namespace hall::rootLayer {
namespace {

class GameUserHeadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel = engine::Node::create();
    driver.scene->addChild(panel);
    placeholder = engine::ImageView::create(driver.ui, "platform/userData/res/head/icon_0.png");
    // Position and scale differ from a node's defaults, so a head that failed to copy them would
    // be noticed.
    placeholder->setPosition(200, 300);
    placeholder->setScale(0.8f);
    frame = engine::ImageView::create(driver.ui, "dt/image/dt_portrait_frame.png");
    panel->addChild(placeholder);
    panel->addChild(frame);
  }
  engine::testing::UiDriver driver{{"res/"}};
  std::shared_ptr<engine::Node> panel;
  std::shared_ptr<engine::ImageView> placeholder, frame;
};

TEST_F(GameUserHeadTest, TakesThePlaceholdersPlaceThroughTheStencilUnderTheFrame) {
  auto head = GameUserHead::create(driver.ui, placeholder.get(), frame.get());
  EXPECT_FALSE(placeholder->isVisible());
  EXPECT_EQ(frame->getLocalZOrder(), 2);
  head->loadTexture("platform/userData/res/head/icon_4.png");
  head->show("platform/common/touxiangdi.png");
  auto* clip = head->clipper();
  ASSERT_TRUE(clip);
  // When clipped, the head hangs below the clipping node, and that node carries the placeholder's
  // position and scale.
  EXPECT_EQ(head->getParent(), clip);
  EXPECT_EQ(clip->getParent(), panel.get());
  EXPECT_EQ(clip->getLocalZOrder(), 0);
  EXPECT_EQ(clip->getPosition(), placeholder->getPosition());
  EXPECT_FLOAT_EQ(clip->getScaleX(), 0.8f);
  EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 0.5f);

  // Hiding the head hides its frame only.
  head->setVisible(false);
  EXPECT_FALSE(frame->isVisible());
  EXPECT_TRUE(head->isVisible());
  head->setVisible(true);
  EXPECT_TRUE(frame->isVisible());
}

TEST_F(GameUserHeadTest, WithoutAStencilItStandsPlainInThePlaceholdersPlace) {
  auto head = GameUserHead::create(driver.ui, placeholder.get());
  head->show("platform/common/no_such_stencil.png");
  // A null clipper is how a caller can tell that the head was placed plain.
  EXPECT_FALSE(head->clipper());
  EXPECT_EQ(head->getParent(), panel.get());
  EXPECT_EQ(head->getPosition(), placeholder->getPosition());
  EXPECT_FLOAT_EQ(head->getScaleX(), 0.8f);
  // No frame: the call changes nothing.
  head->setVisible(false);
  EXPECT_TRUE(head->isVisible());
}

}  // namespace
}  // namespace hall::rootLayer
