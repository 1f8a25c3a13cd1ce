/*
 * Checks toasts on a test scene by stepping a driver's clock and reading parent, opacity, scale
 * and list state at chosen moments. The tests keep their own pointers to toasts, so a removed one
 * can still be examined. Callback counters tell a toast that ran to its end from one that was
 * dropped. The last test compares rendered frames instead of node state.
 */
#include "app/hall/base/ui/TextTips.h"

#include <gtest/gtest.h>

#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/testsupport/FrameDiff.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/nodes/Label.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

using testing::UiFrameworkTest;

class TextTipsTest : public UiFrameworkTest {
 protected:
  // The counter is captured by address, so it must outlive the toast. Without one the toast gets
  // an empty callback.
  std::shared_ptr<SmallTipsDialog> toast(const std::string& text, int* calls = nullptr) {
    SmallTipsDialog::Callback cb;
    if (calls) cb = [calls] { ++*calls; };
    return SmallTipsDialog::create(fw, text, std::move(cb));
  }
  static bool onScene(const std::shared_ptr<SmallTipsDialog>& t) { return t->getParent() != nullptr; }
  // Counts live entries only. Where the test still holds the toast, a zero means its entry was
  // erased, not merely expired.
  std::size_t listed() {
    std::size_t n = 0;
    for (auto& w : fw.tips().list) n += !w.expired();
    return n;
  }
};

TEST_F(TextTipsTest, OverAnOpenDialogItLeavesTheDialogsMessageAndButtonsClear) {
  auto alert = DlgAlert::showRightAlert(fw, {std::nullopt, "网络连接已断开，请检查网络后重试", {}, {}});
  ASSERT_TRUE(alert);
  auto t = toast("网络连接失败");
  driver.advance(1.0);  // grown, both at full size
  // Gives the lowest and highest world y of a node from two opposite corners; min and max keep the
  // order right if a transform flips them.
  auto box = [](engine::Node& n) {
    engine::Size cs = n.getContentSize();
    engine::Vec2 a = n.convertToWorldSpace({0, 0}), b = n.convertToWorldSpace({cs.width, cs.height});
    return std::pair{std::min(a.y, b.y), std::max(a.y, b.y)};
  };
  auto [low, high] = box(*t->tipsNode()->findDescendant("img_bg"));
  EXPECT_GE(low, 0.0f);
  for (const char* name : {"layout_content", "btn_only_one"}) {
    engine::Node* n = alert->findDescendant(name);
    ASSERT_TRUE(n) << name;
    // The toast's top edge must lie below the bottom edge of both the message area and the button.
    EXPECT_LT(high, box(*n).first) << name;
  }
}

// The checks stand 0.05 s either side of each limit: 1.45 and 1.55 s around the end of the hold,
// 3.45 and 3.55 s around the end of the fade.
TEST_F(TextTipsTest, PopsHoldsFadesAndCallsBackOnceAtItsEnd) {
  int calls = 0;
  auto t = toast("网络连接已断开", &calls);
  ASSERT_TRUE(onScene(t));
  EXPECT_EQ(t->getLocalZOrder(), 16777215);
  EXPECT_FLOAT_EQ(t->getScale(), 0.8f);
  EXPECT_EQ(t->getPosition(), (engine::Vec2{640, 360}));
  driver.advance(0.1);
  EXPECT_NEAR(t->getScale(), 1.1f, 1e-3);
  driver.advance(0.1);
  EXPECT_NEAR(t->getScale(), 1.0f, 1e-3);
  driver.advance(1.25);  // 1.45 s
  EXPECT_EQ(t->tipsNode()->getOpacity(), 255);
  EXPECT_EQ(listed(), 1u);
  driver.advance(0.1);  // 1.55 s: fading, off the list
  EXPECT_EQ(listed(), 0u);
  EXPECT_LT(t->tipsNode()->getOpacity(), 255);
  driver.advance(1.9);  // 3.45 s
  EXPECT_TRUE(onScene(t));
  EXPECT_EQ(calls, 0);
  driver.advance(0.1);  // 3.55 s
  EXPECT_FALSE(onScene(t));
  EXPECT_EQ(calls, 1);
  // Extra time after the removal would expose a second callback.
  driver.advance(2);
  EXPECT_EQ(calls, 1);
}

TEST_F(TextTipsTest, NewToastRemovesAListedOneWithoutItsCallbackButNotAFadingOne) {
  int first = 0, second = 0, third = 0;
  auto a = toast("第一条", &first);
  driver.advance(0.5);
  auto b = toast("第二条", &second);
  EXPECT_FALSE(onScene(a));
  EXPECT_TRUE(onScene(b));
  EXPECT_FLOAT_EQ(b->getScale(), 0.8f);
  // b fades from 2.0 s; a third toast then leaves it on screen.
  driver.advance(1.6);
  // The clock is at 2.1 s. b was shown at 0.5 s and left the list at 2.0 s, so c finds nothing of
  // b to drop.
  auto c = toast("第三条", &third);
  EXPECT_TRUE(onScene(b));
  EXPECT_TRUE(onScene(c));
  driver.advance(2.0);  // past b's own 3.5-s mark (4.0 s)
  EXPECT_FALSE(onScene(b));
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(onScene(c));
  // c was shown at 2.1 s and ends at 5.6 s; this step reaches 7.1 s. a was dropped while listed,
  // so its counter stays at 0.
  driver.advance(3);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(third, 1);
}

TEST_F(TextTipsTest, AnotherSceneAndClearAllDropListedToasts) {
  int calls = 0;
  auto a = toast("旧场景", &calls);
  switchScene("Other");
  driver.advance(0.01);
  auto b = toast("新场景", &calls);
  EXPECT_FALSE(onScene(a));
  EXPECT_EQ(fw.tips().currentScene.lock().get(), scene.get());
  EXPECT_TRUE(onScene(b));
  clearAllDlg(fw);
  EXPECT_FALSE(onScene(b));
  EXPECT_EQ(listed(), 0u);
  // Four seconds exceed a toast's whole 3.5 s run, so a timer left over from either toast would
  // raise the shared counter.
  driver.advance(4);
  EXPECT_EQ(calls, 0);
}

TEST_F(TextTipsTest, ScenePushThroughTheAdapterClearsToasts) {
  fw.registry().registerScene("app.test.Pushed", [this](const engine::Value&) { return makeScene("Pushed"); });
  auto a = toast("推入前");
  ASSERT_TRUE(fw.adapter().pushScene("app.test.Pushed"));
  // The local pointer keeps the toast alive, so a missing parent shows that the push removed it.
  EXPECT_FALSE(onScene(a));
}

TEST_F(TextTipsTest, WideTextWrapsInAFixedBox) {
  auto shortOne = toast("短");
  auto* bg = shortOne->tipsNode()->findDescendant("img_bg");
  auto* content = shortOne->tipsNode()->findDescendant("content");
  ASSERT_TRUE(bg && content);
  EXPECT_FLOAT_EQ(bg->getContentSize().width, content->getContentSize().width + 150);
  EXPECT_FLOAT_EQ(shortOne->bgHeight(), bg->getContentSize().height);

  std::string longText;
  // Forty repeats of five characters make 200, well past the one-line limit.
  for (int i = 0; i < 40; ++i) longText += "很长的提示";
  auto t = toast(longText);
  auto* wide = t->tipsNode();
  EXPECT_FALSE(wide->findDescendant("content")->isVisible());
  auto* label = dynamic_cast<engine::Label*>(wide->findDescendant("wrapped"));
  ASSERT_TRUE(label);
  // These sizes follow from a 1280-wide screen: 1280 - 200 = 1080 for the label and 1280 - 150 =
  // 1130 for the background.
  EXPECT_EQ(label->getDimensions(), (engine::Size{1080, 100}));
  EXPECT_GT(label->getLineCount(), 1u);
  EXPECT_EQ(wide->findDescendant("img_bg")->getContentSize(), (engine::Size{1130, 120}));
  EXPECT_FLOAT_EQ(t->bgHeight(), 120);
}

TEST_F(TextTipsTest, DrawsAboveACountedDialogAndTurnsWithTheFlag) {
  auto d = dialog();
  d->showDialog();
  // The last argument is the flag, which turns the toast and also keeps it centred despite the
  // open dialog.
  auto t = SmallTipsDialog::create(fw, "在对话框之上", {}, true);
  EXPECT_GT(t->getLocalZOrder(), d->getLocalZOrder());
  EXPECT_FLOAT_EQ(t->getRotation(), -90);
}

TEST_F(TextTipsTest, FrameworkToastAndRenderedToasts) {
  fw.showToast("框架提示");
  ASSERT_EQ(listed(), 1u);
  auto shown = fw.tips().list.front().lock();
  // At 0.3 s the 0.2 s pop is over and the fade has not begun, so the toast is drawn at full size
  // and opacity.
  driver.advance(0.3);
  EXPECT_FALSE(driver.renderPNG("toast_short").empty());
  auto with = testing::frameGrid(driver);
  // Hiding only the toast makes it the expected difference between the two frames; a changed pixel
  // outside its background would count in d.outside.
  shown->setVisible(false);
  driver.render();
  auto without = testing::frameGrid(driver);
  auto d = testing::frameDiff(without, with, testing::worldRect(*shown->tipsNode()->findDescendant("img_bg")));
  EXPECT_GT(d.changed, 5);
  EXPECT_EQ(d.outside, 0);

  std::string longText;
  for (int i = 0; i < 8; ++i) longText += "很长的提示";  // two lines
  // The first toast is still listed at this point, so this one removes it and the frames below
  // show only the wide toast.
  auto wide = toast(longText);
  driver.advance(0.3);
  EXPECT_FALSE(driver.renderPNG("toast_wrapped").empty());
  with = testing::frameGrid(driver);
  wide->setVisible(false);
  driver.render();
  d = testing::frameDiff(testing::frameGrid(driver), with,
                         testing::worldRect(*wide->tipsNode()->findDescendant("img_bg")));
  EXPECT_GT(d.changed, 50);
  EXPECT_EQ(d.outside, 0);
}

}  // namespace
}  // namespace hall
