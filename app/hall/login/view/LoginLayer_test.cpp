/*
 * Checks how the start-up layout fits the window and reacts to its configuration, using the
 * engine's test driver and no application context. The fixture's make() builds a layer from the
 * shared conf and hangs it in the driver's scene, where taps can reach it. The configuration is
 * read while a layer is created, so a test sets conf first and makes a new layer for each variant.
 * Without a context the hall core counts as not loaded, so only layout, progress and the check box
 * are exercised here.
 */
#include "app/hall/login/view/LoginLayer.h"

#include <gtest/gtest.h>

#include "app/hall/base/define/GlobalConf.h"
#include "app/testsupport/ThemedDriver.h"
#include "engine/testsupport/UiDriver.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"

namespace hall::login {
namespace {

class LoginLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(hall::testing::applyPackagedTheme(driver)); }
  // The scene and context arguments keep their null defaults. A failed layout load gives null,
  // which is returned unadded for the caller to assert on.
  std::shared_ptr<LoginLayer> make(engine::Size win) {
    auto layer = LoginLayer::create(driver.ui, win, conf);
    if (layer) driver.scene->addChild(layer);
    return layer;
  }
  engine::testing::UiDriver driver{{"res/"}};
  GlobalConf conf;
};

TEST_F(LoginLayerTest, AdaptsToTheWindow) {
  struct Case {
    engine::Size win;
    // The factors are the window over the 1280 by 720 design: 2340/1280 = 1.828125 and 1080/720 =
    // 1.5. The uniform scale s is the smaller of the two, 1.5 here, and 1.6 for 2048 by 1536, so
    // small elements keep their proportions.
    float rx, ry, s;
  } cases[] = {{{1280, 720}, 1, 1, 1}, {{2340, 1080}, 1.828125f, 1.5f, 1.5f}, {{2048, 1536}, 1.6f, 2.1333333f, 1.6f}};
  for (const auto& c : cases) {
    driver.scene->removeAllChildren();
    auto layer = make(c.win);
    ASSERT_TRUE(layer);
    EXPECT_FLOAT_EQ(layer->rx(), c.rx);
    EXPECT_NEAR(layer->ry(), c.ry, 1e-5);
    EXPECT_FLOAT_EQ(layer->getSizeScale(), c.s);
    engine::Node* bg = layer->node("bg");
    EXPECT_FLOAT_EQ(bg->getScaleX(), c.rx);
    EXPECT_NEAR(bg->getScaleY(), c.ry, 1e-5);
    for (const char* centred : {"layout_progress", "txt_warning", "protol_layout", "touristBtn", "weChatBtn",
                                "logon_node"})
      EXPECT_FLOAT_EQ(layer->node(centred)->getPosition().x, c.win.width / 2) << centred;
    for (const char* scaled : {"layout_progress", "txt_warning", "publish_logo", "touristBtn", "weChatBtn"})
      EXPECT_FLOAT_EQ(layer->node(scaled)->getScaleX(), c.s) << scaled;
    // Heights follow ry and not the uniform scale: for 2048 by 1536 the group sits at 40 * 2.1333,
    // about 85.3.
    EXPECT_NEAR(layer->node("layout_progress")->getPosition().y, 40 * c.ry, 1e-3);
    EXPECT_FLOAT_EQ(layer->node("bg_layout")->getContentSize().width, c.win.width);
    // The service corner is pinned to the window's top right, whatever the scale.
    EXPECT_FLOAT_EQ(layer->node("service_layout")->getPosition().x, c.win.width);
    EXPECT_FLOAT_EQ(layer->node("service_layout")->getPosition().y, c.win.height);
  }
}

TEST_F(LoginLayerTest, OtherProductsKeepTheLayoutLogo) {
  struct Case {
    std::optional<int> product;
    bool other;
  } cases[] = {{103, true}, {248, true}, {102, false}, {std::nullopt, false}};
  for (const auto& c : cases) {
    // An unset product must behave like any ordinary one and keep the layout's logo.
    conf.PRODUCT_ID = c.product;
    auto layer = make({1280, 720});
    auto* logo = dynamic_cast<engine::ImageView*>(layer->node("publish_logo"));
    ASSERT_TRUE(logo);
    EXPECT_EQ(layer->showsOtherLogo(), c.other) << c.product.value_or(0);
  }
}

TEST_F(LoginLayerTest, ReviewBuildHidesTheServiceCorner) {
  EXPECT_TRUE(make({1280, 720})->node("service_layout")->isVisible());
  // The layer made above is already set up, so the changed flag shows only in the new one.
  conf.IS_IOS_TS = true;
  EXPECT_FALSE(make({1280, 720})->node("service_layout")->isVisible());
}

TEST_F(LoginLayerTest, EmptyTipStillShowsTheProgressGroup) {
  auto layer = make({1280, 720});
  layer->setProgressLayoutVisible(false);
  layer->showTipsStr("");
  EXPECT_TRUE(layer->node("layout_progress")->isVisible());
  // The two tips work in opposite ways: the big one hides the progress group that showTipsStr
  // shows.
  layer->showBigTipsStr("x");
  EXPECT_FALSE(layer->node("layout_progress")->isVisible());
}

TEST_F(LoginLayerTest, CheckBoxFlipsTheAgreement) {
  auto layer = make({1280, 720});
  // The agreement line is made visible first so that its check box can be tapped.
  layer->node("protol_layout")->setVisible(true);
  EXPECT_TRUE(layer->checkSelect());
  ASSERT_TRUE(driver.tap("check"));
  EXPECT_FALSE(layer->checkSelect());
  driver.tap("check");
  EXPECT_TRUE(layer->checkSelect());
}

}  // namespace
}  // namespace hall::login
