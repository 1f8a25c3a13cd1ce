/*
 * Drives the feedback calls through the whole app UI and inspects what is open: toast texts,
 * dialogs by type and their named nodes. Tip tests go by id, so the design table's row type
 * decides the outcome. Drawing is checked by hiding a node and comparing frames: the changed
 * pixels are those the node drew. The last test loads the layouts by path and looks for the node
 * names that the code depends on.
 */
#include "app/hall/base/ui/ToolKitScreens.h"

#include <gtest/gtest.h>

#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/TraceStackView.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/userinfo/view/UserProtoLayer.h"
#include "app/testsupport/AppUiFixture.h"
#include "app/testsupport/FrameDiff.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

using testing::AppUiTest;
using testing::frameDiff;
using testing::frameGrid;
using testing::worldRect;

using ToolKitScreensTest = AppUiTest;

std::string tipOf(DlgAlert& box) { return DlgAlert::tipText(box.getContentLayout())->getString(); }

// One counter runs through the toast and the alert, so each step expects exactly one more call
// than the last.
TEST_F(ToolKitScreensTest, ErrorTipsByRowType) {
  int calls = 0;
  EXPECT_FALSE(ToolKitScreens::showErrorTip(fw(), -2, [&] { ++calls; }));
  EXPECT_EQ(toasts(), (std::vector<std::string>{"操作超时"}));
  // The toast has to finish before its callback runs, so time is moved on first.
  driver.advance(3.6);
  EXPECT_EQ(calls, 1);  // with the toast's end

  // The result is null although a box opens, as for rows of type 3, so the box is looked up among
  // the open dialogs.
  EXPECT_FALSE(ToolKitScreens::showErrorTip(fw(), 1104, [&] { ++calls; }));
  auto boxes = dialogs<DlgAlert>();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(tipOf(*boxes[0]), "密码不能为空，请输入");
  EXPECT_TRUE(boxes[0]->node("btn_only_one")->isVisible());
  boxes[0]->closeDialog();
  EXPECT_EQ(calls, 2);

  // Id 9 has no row, so the number itself is shown after the prefix.
  ToolKitScreens::showErrorTip(fw(), 9);
  EXPECT_EQ(toasts().back(), "错误码: 9");

  auto success = ToolKitScreens::showErrorTip(fw(), 227);
  ASSERT_TRUE(success);
  EXPECT_EQ(tipOf(*success), "购买成功！");
}

TEST_F(ToolKitScreensTest, TipsRowsAndUnknownTypes) {
  // The rows cover the branches left open above: a tips alert, a type that no case handles, and a
  // toast with an empty tip.
  writeTable("VjoTextTipsCfg", R"({"901": {"type": 4, "title": "注意", "tip": "两个按钮", "des": ""},
                                   "902": {"type": 7, "title": "", "tip": "不显示", "des": ""},
                                   "903": {"type": 1, "title": "", "tip": "", "des": ""}})");
  auto tips = ToolKitScreens::showErrorTip(fw(), 901);
  ASSERT_TRUE(tips);
  EXPECT_TRUE(tips->node("btn_confirm")->isVisible());
  EXPECT_EQ(dynamic_cast<engine::Text*>(tips->node("label_title"))->getString(), "注意");
  EXPECT_FALSE(ToolKitScreens::showErrorTip(fw(), 902));
  int calls = 0;
  ToolKitScreens::showErrorTip(fw(), 903, [&] { ++calls; });
  driver.advance(4);
  // The one box is still the alert of row 901; the other two rows opened nothing.
  EXPECT_EQ(dialogs<DlgAlert>().size(), 1u);
  EXPECT_TRUE(toasts().empty());
  // With no toast there is nothing to end, so the callback is never called, however long the wait.
  EXPECT_EQ(calls, 0);
}

TEST_F(ToolKitScreensTest, FrameworkToastAndLoadingDialogThroughTheContext) {
  fw().showToast("调度提示");
  EXPECT_EQ(toasts(), (std::vector<std::string>{"调度提示"}));
  ToolKitScreens::addLoadingDialog(fw());
  EXPECT_TRUE(ToolKitScreens::hasLoadingDialog(fw()));
  // Views are registered under their module path, the same kind of key that ShowUserAgreement uses
  // to create its dialog.
  EXPECT_TRUE(fw().registry().hasView("app.hall.base.ui.LoadingView"));
  EXPECT_TRUE(fw().registry().hasView("app.hall.base.ui.MessageBox"));
  EXPECT_TRUE(fw().registry().hasView("app.hall.base.ui.TraceStackView"));
  EXPECT_TRUE(fw().registry().hasView(UserProtoLayer::kModule));
}

TEST_F(ToolKitScreensTest, UserAgreementScrollsTheDesignText) {
  ToolKitScreens::ShowUserAgreement(fw());
  auto shown = dialogs<UserProtoLayer>();
  ASSERT_EQ(shown.size(), 1u);
  auto* text = dynamic_cast<engine::Text*>(shown[0]->node("text_content"));
  ASSERT_TRUE(text);
  EXPECT_NE(text->getString().find("用户协议"), std::string::npos);
  auto* scroll = dynamic_cast<engine::ScrollView*>(shown[0]->node("scrollview"));
  ASSERT_TRUE(scroll);
  // The scrolled area must be at least as high as the text, or its end could not be reached.
  EXPECT_GE(scroll->getInnerContainerSize().height, text->getContentSize().height);
  driver.advance(0.2);
  ASSERT_FALSE(driver.renderPNG("user_agreement").empty());
  // The text is drawn, and only inside the view that scrolls it.
  auto withText = frameGrid(driver);
  // With only the text hidden, each pixel that differs belongs to it. More than 50 must change,
  // and none outside the scroll view, which shows that the text is clipped.
  text->setVisible(false);
  driver.render();
  auto drawn = frameDiff(frameGrid(driver), withText, worldRect(*scroll));
  EXPECT_GT(drawn.changed, 50);
  EXPECT_EQ(drawn.outside, 0);
  text->setVisible(true);
  driver.tap("btn_ok");
  EXPECT_TRUE(shown[0]->isClosed());

  // A dialog passed in is shown itself, and no agreement dialog is created beside it.
  auto given = DlgAlert::create(fw());
  ToolKitScreens::ShowUserAgreement(fw(), nullptr, given);
  EXPECT_TRUE(given->isShown());
  EXPECT_TRUE(dialogs<UserProtoLayer>().empty());
}

TEST_F(ToolKitScreensTest, ErrorViewShowsMessageAndTraceback) {
  std::string trace;
  // Sixty lines make the trace higher than the view, so the check on the inner height below really
  // tests scrolling.
  for (int i = 0; i < 60; ++i) trace += "frame " + std::to_string(i) + ": app/hall/x.cpp\n";
  auto view = ErrorDialog::create(fw(), {"attempt to index a nil value", trace});
  view->setDialogZorder(ErrorDialog::kZOrder);
  view->showDialog();
  EXPECT_EQ(view->getLocalZOrder(), 16777215);
  EXPECT_EQ(dynamic_cast<engine::Text*>(view->node("text_title"))->getString(), "attempt to index a nil value");
  auto* scroll = dynamic_cast<engine::ScrollView*>(view->node("scrollview"));
  EXPECT_GT(scroll->getInnerContainerSize().height, scroll->getContentSize().height);
  driver.advance(0.2);
  ASSERT_FALSE(driver.renderPNG("error_view").empty());
  auto shown = frameGrid(driver);
  // The nodes are hidden one at a time and shown again before the next, so the first frame remains
  // a valid base for both comparisons.
  for (const char* name : {"text_title", "scrollview"}) {
    engine::Node* n = view->node(name);
    n->setVisible(false);
    driver.render();
    auto drawn = frameDiff(frameGrid(driver), shown, worldRect(*n));
    EXPECT_GT(drawn.changed, 10) << name << " is drawn";
    EXPECT_EQ(drawn.outside, 0) << name << " stays in its box";
    n->setVisible(true);
  }
  driver.pressKey(engine::KeyCode::Back);
  EXPECT_TRUE(view->isClosed());
}

// Code finds these nodes by name, so a renamed node would otherwise show up only when its screen
// is used.
TEST_F(ToolKitScreensTest, EveryLayoutLoadsWithItsNamedNodes) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> layouts = {
      {"csb/common/alert_layer",
       {"layout_title", "label_title", "layout_content", "btn_confirm", "btn_cancle", "btn_only_one", "btn_close"}},
      {"csb/common/yzm_tip_layer", {"txt_tips"}},
      {"csb/common/small_tips_layer", {"content", "img_bg"}},
      {"csb/common/layer_hunter_error", {"layout_main", "text_title", "scrollview", "text"}},
      {"csb/common/label_btn_model", {"text", "line"}},
      {"csb/userinfo/user_proto_layer", {"scrollview", "text_content", "btn_ok"}},
  };
  for (const auto& [path, names] : layouts) {
    auto root = engine::loadLayout(*ctx->ui, path);
    ASSERT_TRUE(root) << path;
    // The names in the layout carry rules that the adapter strips, so the plain names can be found
    // only after this call.
    fw().adapter().adapter(root.get());  // names lose their rules
    for (const auto& n : names) EXPECT_TRUE(root->findDescendant(n)) << path << " " << n;
  }
  // The search above accepts any depth, but getLabelBtn looks at direct children only, so "line"
  // must sit right under "text".
  auto label = engine::loadLayout(*ctx->ui, "csb/common/label_btn_model");
  EXPECT_TRUE(label->getChildByName("text")->getChildByName("line"));
}

}  // namespace
}  // namespace hall
