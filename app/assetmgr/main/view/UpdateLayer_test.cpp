/*
 * Checks the update layer from the outside: each test puts a layer into the driver's scene, calls
 * its public methods and reads the result largely from nodes looked up by name, so the layout's
 * node names are held in place as well. Progress tests compare the bar with its label. Alert tests
 * let the driver's time run past the pop-in before they press a button or draw a picture. The last
 * test takes one layer per window shape through download, unpacking and an alert.
 */
#include "app/assetmgr/main/view/UpdateLayer.h"

#include <gtest/gtest.h>

#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/login/view/LoginLayer.h"
#include "app/testsupport/ThemedDriver.h"
#include "engine/testsupport/UiDriver.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

class UpdateLayerTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
  // theme.
  void SetUp() override { ASSERT_TRUE(hall::testing::applyPackagedTheme(driver)); }
  std::shared_ptr<UpdateLayer> make(engine::Size win = {1280, 720}) {
    auto layer = UpdateLayer::create(driver.ui, win, conf);
    // The tests find nodes through the driver, so the layer has to be in its scene first.
    driver.scene->addChild(layer, 10);
    return layer;
  }
  std::string text(std::string_view name) {
    auto* t = driver.find<engine::Text>(name);
    // A missing node yields a marker text, so the comparison fails with the node's name in the
    // message instead of a null access.
    return t ? t->getString() : "<missing " + std::string(name) + ">";
  }
  float bar() {
    auto* b = driver.find<engine::LoadingBar>("progress");
    // -1 lies outside the percentages used here, so a missing bar cannot pass for one at 0.
    return b ? b->getPercent() : -1;
  }
  bool shown(std::string_view name) {
    engine::Node* n = driver.find(name);
    // A hidden parent hides the node too, and a missing node also counts as not shown. That is why
    // the first test checks presence separately before it expects nodes to be hidden.
    return n && n->isVisibleInHierarchy();
  }
  engine::testing::UiDriver driver{{"res/"}};
  GlobalConf conf;
};

TEST_F(UpdateLayerTest, StartsWithTheLayoutAndNoProgressOrAlert) {
  auto layer = make();
  // Stops here when the layout did not load, because loginLayer() is dereferenced further down.
  ASSERT_TRUE(layer->loginLayer());
  for (const char* name : {"bg", "layout_logo", "publish_logo", "layout_bottom", "layout_progress", "progress",
                           "txt_percent", "txt_tips", "txt_warning", "bg_layout", "protol_layout", "check",
                           "userProto_layout", "service_layout", "service_btn", "touristBtn", "weChatBtn",
                           "logon_node", "account_login_btn", "txt_detail"})
    EXPECT_TRUE(driver.find(name)) << name;
  EXPECT_FALSE(shown("layout_progress"));
  EXPECT_FALSE(shown("touristBtn"));
  EXPECT_FALSE(shown("weChatBtn"));
  EXPECT_FALSE(shown("logon_node"));
  EXPECT_FALSE(layer->alert());
  EXPECT_TRUE(layer->loginLayer()->checkSelect());
}

TEST_F(UpdateLayerTest, PercentIsTruncatedAndRightAlignedInTwo) {
  // The values tell truncation from rounding: 37.6 would round to 38 and 99.99 to 100. 5.7 and 0
  // check the padding to two characters.
  struct Case {
    double percent;
    float bar;
    const char* label;
  } cases[] = {{5.7, 5, " 5%"}, {0, 0, " 0%"}, {37.6, 37, "37%"}, {99.99, 99, "99%"}, {100, 100, "100%"}};
  auto layer = make();
  for (const auto& c : cases) {
    layer->updateLoadingBar(c.percent, std::string("正在更新,请稍后......"));
    // Exact comparison works on these floats because each expected value is a small whole number.
    EXPECT_EQ(bar(), c.bar) << c.percent;
    EXPECT_EQ(text("txt_percent"), c.label) << c.percent;
    EXPECT_TRUE(shown("layout_progress"));
  }
  // The loop left a tip behind, so this shows that absent content clears it.
  layer->updateLoadingBar(100, std::nullopt);
  EXPECT_EQ(text("txt_tips"), "");
}

TEST_F(UpdateLayerTest, OnlyTheHallVersionFileChangesNothing) {
  auto layer = make();
  // Hidden first so that the next call has something to disturb: going past the version-file check
  // would turn the bottom part on again.
  layer->loginLayer()->setBottomVisible(false);
  layer->showLoading({"正在更新,请稍后", std::vector<UpdateQueueItem>{ManifestRow{"src/app/hall/version.json", "", {}}}});
  EXPECT_FALSE(shown("layout_progress"));
  EXPECT_FALSE(shown("layout_bottom"));
  // A second item is enough to show progress, even though the first is still the version file.
  layer->showLoading({"正在更新,请稍后", std::vector<UpdateQueueItem>{ManifestRow{"src/app/hall/version.json", "", {}},
                                                                     UpdateQueueItem{400000}}});
  EXPECT_TRUE(shown("layout_progress"));
  EXPECT_TRUE(shown("layout_bottom"));
  EXPECT_EQ(text("txt_tips"), "正在更新,请稍后");
}

TEST_F(UpdateLayerTest, LoadingRemovesTheAlertProgressDoesNot) {
  auto layer = make();
  layer->showAlertDlg({std::nullopt, "检查更新失败", std::nullopt, std::nullopt, [] {}, nullptr});
  ASSERT_TRUE(layer->alert());
  EXPECT_FALSE(shown("layout_bottom"));
  layer->updateLoadingBar(50, std::nullopt);
  EXPECT_TRUE(layer->alert());
  layer->showLoading({"正在更新,请稍后", std::nullopt});
  EXPECT_FALSE(layer->alert());
  // A null alert() proves only that the pointer was dropped; the failed lookup shows that the node
  // left the tree too.
  EXPECT_FALSE(driver.find("btn_1"));
  EXPECT_TRUE(shown("layout_bottom"));
}

TEST_F(UpdateLayerTest, OneButtonAlertIsCentredWithDefaults) {
  auto layer = make();
  int pressed = 0;
  layer->showAlertDlg({std::nullopt, "检查更新失败(RC:503), 如有问题请联系客服", std::nullopt, std::nullopt,
                       [&] { ++pressed; }, nullptr});
  // 0.3 s is past the 0.17 s pop-in, so the alert stands at its final scale when it is measured,
  // drawn and pressed.
  driver.advance(0.3);
  EXPECT_EQ(text("txt_title"), "提示");
  auto* btn1 = driver.find<engine::Button>("btn_1");
  ASSERT_TRUE(btn1);
  EXPECT_EQ(btn1->getTitleText(), "确定");
  EXPECT_FALSE(shown("btn_2"));
  EXPECT_FLOAT_EQ(btn1->getPosition().x, driver.find("layout_dlg_tips")->getContentSize().width / 2);
  EXPECT_FLOAT_EQ(layer->alert()->getScaleX(), 1.0f);
  driver.renderPNG("update_alert_one_1280x720");
  ASSERT_TRUE(driver.tap("btn_1"));
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(layer->alert()) << "a press leaves the alert up";
}

TEST_F(UpdateLayerTest, TwoButtonAlertCallsEachAndASecondReplacesTheFirst) {
  auto layer = make();
  int first = 0, second = 0;
  // Has its own empty action, so the counters below can rise only through the second alert's
  // callbacks.
  layer->showAlertDlg({std::nullopt, "old", std::nullopt, std::nullopt, [] {}, nullptr});
  layer->showAlertDlg({std::nullopt, "检测到有新版本, 是否更新?\n(更新大小: 48M)", "下载安装", std::nullopt,
                       [&] { ++first; }, [&] { ++second; }});
  driver.advance(0.3);
  EXPECT_EQ(layer->alert()->getParent(), layer.get());
  EXPECT_EQ(text("txt_content"), "检测到有新版本, 是否更新?\n(更新大小: 48M)");
  ASSERT_TRUE(shown("btn_2"));
  EXPECT_EQ(driver.find<engine::Button>("btn_2")->getTitleText(), "取消");
  driver.renderPNG("update_alert_two_1280x720");
  // The second button goes first: the tap on btn_1 counts only if the alert is still up after this
  // press.
  driver.tap("btn_2");
  driver.tap("btn_1");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(UpdateLayerTest, PopInScalesToTheViewScale) {
  // Measured against 1280x720, the height ratio is 1080 / 720 = 1.5 and the width ratio about
  // 1.83; the view scale expected below is the smaller one.
  auto layer = make({2340, 1080});
  layer->showAlertDlg({std::nullopt, "x", std::nullopt, std::nullopt, [] {}, nullptr});
  EXPECT_FLOAT_EQ(layer->alert()->getScaleX(), 0.0f);
  // Each advance ends one phase of the pop-in: up to 1.5, down to 0.9 * 1.5 = 1.35, then back to
  // 1.5, where 0.05 s more than covers the closing 0.02 s.
  driver.advance(0.1, 0.1);
  EXPECT_NEAR(layer->alert()->getScaleX(), 1.5f, 1e-3);
  driver.advance(0.05, 0.05);
  EXPECT_NEAR(layer->alert()->getScaleX(), 1.35f, 1e-3);
  driver.advance(0.05, 0.05);
  EXPECT_NEAR(layer->alert()->getScaleX(), 1.5f, 1e-3);
}

TEST_F(UpdateLayerTest, OnAPhoneShapedWindowTheAlertKeepsItsDesignSize) {
  // The login view shrinks to the short side; the alert would take its
  // button titles below their display size with it.
  auto layer = make({1280, 591});
  // Guards the test itself: with a view scale of 1 or more, the alert would end at 1 or above even
  // without the lower limit in showAlertDlg.
  ASSERT_LT(layer->loginLayer()->getSizeScale(), 1.0f);
  layer->showAlertDlg({std::nullopt, "x", std::nullopt, std::nullopt, [] {}, [] {}});
  driver.advance(0.2, 0.05);
  EXPECT_NEAR(layer->alert()->getScaleX(), 1.0f, 1e-3);
}

TEST_F(UpdateLayerTest, RendersMidDownloadAndUnpackingAtBothShapes) {
  // pixels is the size of the picture drawn. The layer is laid out 1280 wide, so 2340x1080 gives
  // it a height of 1280 * 1080 / 2340, about 590.8.
  struct Shape {
    engine::Size pixels;
    const char* tag;
  } shapes[] = {{{1280, 720}, "1280x720"}, {{2340, 1080}, "2340x1080"}};
  for (const auto& shape : shapes) {
    // Removes the layer of the previous shape, whose nodes have the same names and could otherwise
    // be found in place of the new ones.
    driver.scene->removeAllChildren();
    // The window in design units: fixed width.
    auto layer = make({1280, 1280 * shape.pixels.height / shape.pixels.width});
    layer->showLoading({"正在更新,请稍后", std::nullopt});
    layer->updateLoadingBar(37.6, std::string("正在更新,请稍后......"));
    layer->showDetail({5, 12, 3 * 1024 * 1024, 9 * 1024 * 1024});
    EXPECT_EQ(bar(), 37);
    EXPECT_EQ(text("txt_percent"), "37%");
    EXPECT_EQ(text("txt_detail"), "5/12 个文件  3.0/9.0 MB");
    // Checks only that a picture was produced; its content is not compared with anything.
    EXPECT_FALSE(driver.renderPNG(std::string("update_progress_") + shape.tag, shape.pixels).empty());
    layer->showZipContent("加载资源中，不会消耗流量");
    // The download left 37 here, so this shows that unpacking overrides the last percentage.
    EXPECT_EQ(text("txt_percent"), "100%");
    EXPECT_EQ(bar(), 100);
    EXPECT_FALSE(driver.renderPNG(std::string("update_unpacking_") + shape.tag, shape.pixels).empty());
    layer->showAlertDlg({std::nullopt, "新版本已经下好了, 是否安装?", "安装", "取消", [] {}, [] {}});
    driver.advance(0.3);
    EXPECT_FALSE(driver.renderPNG(std::string("update_alert_") + shape.tag, shape.pixels).empty());
  }
}

}  // namespace
}  // namespace hall
