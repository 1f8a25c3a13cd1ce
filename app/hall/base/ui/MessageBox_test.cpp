/*
 * Checks DlgAlert boxes through the UI driver: default wording, layout, what each button does and
 * what reaches the screen. A box is either put up in one call by a static form such as
 * showRightAlert, or created, filled by TowSubmitAlert or the button setters and then raised with
 * showDialog. Tests advance the driver's time before input so that the box has grown in, and after
 * it where removal needs a moment. The drawing tests render frames that differ in a single node
 * and compare them, which ties a changed pixel to that node's rectangle.
 */
#include "app/hall/base/ui/MessageBox.h"

#include <gtest/gtest.h>

#include "app/testsupport/FrameDiff.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/nodes/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

using testing::frameDiff;
using testing::frameGrid;
using testing::UiFrameworkTest;
using testing::worldRect;

class MessageBoxTest : public UiFrameworkTest {
 protected:
  static std::string title(DlgAlert& box) {
    return dynamic_cast<engine::Text*>(box.node("label_title"))->getString();
  }
  static engine::Text* tip(DlgAlert& box) { return DlgAlert::tipText(box.getContentLayout()); }
  static bool shown(DlgAlert& box, std::string_view name) { return box.node(name)->isVisible(); }
  static std::string buttonText(DlgAlert& box, std::string_view name) {
    return dynamic_cast<engine::Button*>(box.node(name))->getTitleText();
  }
  // Time advances before the tap and not after it, so whatever a test checks right after this call
  // has to happen within the press itself. The button's centre is taken after the wait, once the
  // box has its final size.
  void tap(DlgAlert& box, std::string_view name) {
    driver.advance(0.2);  // grown in
    driver.tapAt(engine::testing::UiDriver::centreOf(*box.node(name)));
  }
};

TEST_F(MessageBoxTest, LayoutNodesAndConstruction) {
  auto box = DlgAlert::create(fw);
  for (auto name : {"layout_title", "label_title", "layout_content", "btn_confirm", "btn_cancle", "btn_only_one",
                    "btn_close"})
    EXPECT_TRUE(box->node(name)) << name;
  EXPECT_EQ(box->getContentLayout()->getContentSize(), (engine::Size{500, 128}));
  EXPECT_FALSE(shown(*box, "btn_close"));
  EXPECT_FALSE(box->isShown());
  auto tipLayout = box->newTip();
  ASSERT_TRUE(tipLayout);
  EXPECT_TRUE(DlgAlert::tipText(tipLayout.get()));
  const float sheet = box->node("img_content")->getPosition().y;
  // Hiding the title raises the tips from 146 to 187, and the sheet has to rise by the same 41.
  // Showing it again must restore both exactly, so the shift cannot add up over repeated calls.
  box->setTitleVisible(false);
  EXPECT_FALSE(shown(*box, "layout_title"));
  EXPECT_FLOAT_EQ(box->getContentLayout()->getPosition().y, 187);
  EXPECT_FLOAT_EQ(box->node("img_content")->getPosition().y, sheet + 41) << "the sheet follows the tips";
  box->setTitleVisible(true);
  EXPECT_FLOAT_EQ(box->getContentLayout()->getPosition().y, 146);
  EXPECT_FLOAT_EQ(box->node("img_content")->getPosition().y, sheet);
}

TEST_F(MessageBoxTest, TitleRules) {
  // The two forms differ on an empty title only: showRightAlert replaces it with the default,
  // while TowSubmitAlert keeps it empty. A missing title gives the default in both, and a given
  // one is used unchanged.
  struct Case {
    std::optional<std::string> title;
    std::string statics, submit;
  };
  for (const Case& c : {Case{std::nullopt, "提示", "提示"}, Case{"", "提示", ""}, Case{"公告", "公告", "公告"}}) {
    auto a = DlgAlert::showRightAlert(fw, {c.title, "内容", {}, {}});
    EXPECT_EQ(title(*a), c.statics);
    auto b = DlgAlert::create(fw);
    b->TowSubmitAlert({c.title, "内容", {}, {}});
    EXPECT_EQ(title(*b), c.submit);
  }
}

TEST_F(MessageBoxTest, AlignmentByBytesInTheLocalCodePage) {
  struct Case {
    std::string text;
    engine::TextHAlign align;
  };
  // Thirteen Chinese characters are 26 bytes at two bytes each, the same length as 26 ASCII
  // letters, and both stay centred. One more of either kind gives 28 or 27 bytes and turns the
  // text left. Counting UTF-8 bytes would break the first row, since these thirteen characters
  // take 39.
  const std::string c13 = "一二三四五六七八九十一二三";
  const Case cases[] = {{c13, engine::TextHAlign::Center},
                        {c13 + "四", engine::TextHAlign::Left},
                        {std::string(26, 'a'), engine::TextHAlign::Center},
                        {std::string(27, 'a'), engine::TextHAlign::Left}};
  for (const auto& c : cases) {
    auto right = DlgAlert::showRightAlert(fw, {{}, c.text, {}, {}});
    EXPECT_EQ(tip(*right)->getTextHorizontalAlignment(), c.align) << c.text;
    auto submit = DlgAlert::create(fw);
    submit->TowSubmitAlert({{}, c.text, {}, {}});
    EXPECT_EQ(tip(*submit)->getTextHorizontalAlignment(), c.align) << c.text;
    // The custom form ignores the length rule: its own label stays centred for all four texts.
    auto custom = DlgAlert::customTipsAlert(fw, {{}, c.text, {}, {}});
    auto* label = dynamic_cast<engine::Label*>(custom->getContentLayout()->findDescendant("custom_tips"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->style().hAlign, engine::TextHAlign::Center);
  }
}

TEST_F(MessageBoxTest, EmptyTipLeavesAnEmptyTextAndTheButtons) {
  // A missing tip still creates the text node, which is why tip() can be read here. TowSubmitAlert
  // differs and adds no node at all when it has no tip.
  auto box = DlgAlert::showRightAlert(fw, {{}, std::nullopt, {}, {}});
  EXPECT_EQ(tip(*box)->getString(), "");
  EXPECT_TRUE(shown(*box, "btn_only_one"));
  EXPECT_EQ(buttonText(*box, "btn_only_one"), "确定");
  EXPECT_FALSE(shown(*box, "btn_confirm"));
}

TEST_F(MessageBoxTest, SingleButtonClosesWithoutACallbackAndStaysWithOne) {
  auto plain = DlgAlert::showRightAlert(fw, {"提示", "好的", {}, {}});
  tap(*plain, "btn_only_one");
  EXPECT_TRUE(plain->isClosed());

  int pressed = 0;
  auto kept = DlgAlert::create(fw);
  // A callback given to setSingleBtn replaces the default closing, so the box stays up until the
  // callback closes it.
  kept->setSingleBtn("退出", [&] { ++pressed; });
  kept->showDialog();
  tap(*kept, "btn_only_one");
  EXPECT_EQ(pressed, 1);
  EXPECT_FALSE(kept->isClosed());
  EXPECT_EQ(buttonText(*kept, "btn_only_one"), "退出");
}

TEST_F(MessageBoxTest, CloseCallbackRunsBeforeTheBoxLeavesOnEveryWayOut) {
  enum class Way { Button, Backdrop, Back };
  for (Way way : {Way::Button, Way::Backdrop, Way::Back}) {
    int calls = 0;
    bool onScreenDuring = false;
    // The parent is sampled inside the callback because the box is already detached by the time
    // the checks below run. A close handler may therefore still use the box as a node on the
    // screen.
    auto box = DlgAlert::showRightAlert(fw, {{}, "再见", {}, {}}, [&](ZxrDialog& d) {
      ++calls;
      onScreenDuring = d.getParent() != nullptr;
    });
    driver.advance(0.2);
    if (way == Way::Button) tap(*box, "btn_only_one");
    // This point is near the screen's corner, outside the box, so the tap lands on the backdrop.
    if (way == Way::Backdrop) driver.tapAt({10, 10});
    if (way == Way::Back) driver.pressKey(engine::KeyCode::Back);
    // Gives the box time to leave its parent. The count is read after this wait too, so a second
    // call during removal would show up as 2.
    driver.advance(0.05);
    EXPECT_EQ(calls, 1) << int(way);
    EXPECT_TRUE(onScreenDuring) << int(way);
    EXPECT_FALSE(box->getParent()) << int(way);
  }
}

TEST_F(MessageBoxTest, TowSubmitAlertDefaultsAndClosingWrappers) {
  auto bare = DlgAlert::create(fw);
  // With every field missing the buttons still get their default texts, and the box is only
  // prepared: nothing is on screen until showDialog.
  bare->TowSubmitAlert({});
  EXPECT_TRUE(bare->getContentLayout()->getChildren().empty());
  EXPECT_EQ(buttonText(*bare, "btn_confirm"), "确定");
  EXPECT_EQ(buttonText(*bare, "btn_cancle"), "取消");
  EXPECT_TRUE(shown(*bare, "btn_confirm"));
  EXPECT_FALSE(shown(*bare, "btn_only_one"));
  EXPECT_FALSE(bare->isShown());

  std::vector<std::string> journal;
  auto box = DlgAlert::create(fw);
  box->TowSubmitAlert({"问", "确定吗？", "好", "不"}, [&] { journal.push_back("left"); },
                      [&] { journal.push_back("right"); });
  // The button's own callback comes first and the close callback second, so the left handler runs
  // before the box goes. The first callback belongs to btn_confirm, whose text is the third field.
  box->setCloseCallback([&](ZxrDialog&) { journal.push_back("closed"); });
  box->showDialog();
  EXPECT_EQ(buttonText(*box, "btn_confirm"), "好");
  tap(*box, "btn_confirm");
  EXPECT_EQ(journal, (std::vector<std::string>{"left", "closed"}));
  EXPECT_TRUE(box->isClosed());

  // A later setBtnAndCallBack drops the closing wrappers.
  auto replaced = DlgAlert::create(fw);
  replaced->TowSubmitAlert({{}, "重连？", "重连", "退出"});
  int reconnect = 0;
  // Empty texts leave the labels as they were, so btn_confirm still reads what TowSubmitAlert gave
  // it; only its callback is replaced.
  replaced->setBtnAndCallBack({}, {}, [&] { ++reconnect; }, {});
  replaced->showDialog();
  tap(*replaced, "btn_confirm");
  EXPECT_EQ(reconnect, 1);
  EXPECT_FALSE(replaced->isClosed());
  EXPECT_EQ(buttonText(*replaced, "btn_confirm"), "重连");
}

TEST_F(MessageBoxTest, TipsFormsButtonsCloseUntilReplaced) {
  // The third field is the font size here, not a button text as in TowSubmitAlert. The default
  // confirm wording also differs from the one the two-button form uses.
  auto tips = DlgAlert::showTipsAlert(fw, {{}, "提示内容", 22.0f, {}});
  EXPECT_EQ(buttonText(*tips, "btn_confirm"), "确认");
  EXPECT_EQ(buttonText(*tips, "btn_cancle"), "取消");
  EXPECT_EQ(tip(*tips)->getFontSize(), 22);
  tap(*tips, "btn_cancle");
  EXPECT_TRUE(tips->isClosed());
  auto custom = DlgAlert::customTipsAlert(fw, {{}, "多行\n文本", {}, engine::Size{400, 100}});
  // The custom form keeps the ordinary text node but hides it and draws through its own label,
  // which takes the given size as its dimensions.
  EXPECT_FALSE(tip(*custom)->isVisible());
  auto* label = dynamic_cast<engine::Label*>(custom->getContentLayout()->findDescendant("custom_tips"));
  EXPECT_EQ(label->getDimensions(), (engine::Size{400, 100}));
  EXPECT_EQ(label->getFontSize(), 30);
  tap(*custom, "btn_confirm");
  EXPECT_TRUE(custom->isClosed());
}

TEST_F(MessageBoxTest, RenderedTextStaysInTheContentAreaAndButtonsInTheirBoxes) {
  auto box = DlgAlert::showRightAlert(fw, {{}, "", {}, {}});
  driver.advance(0.2);
  driver.render({1280, 720}, {255, 255, 255, 255});
  // The backdrop darkens what is behind the box.
  EXPECT_LT(driver.readPixel({20, 20}).r, 200);
  // The grid is taken from the frame just rendered, so a render has to come between a change to a
  // node and the next grid.
  auto empty = frameGrid(driver);
  tip(*box)->setString("网络连接已断开，请检查网络");
  driver.render({1280, 720}, {255, 255, 255, 255});
  auto withText = frameGrid(driver);
  auto text = frameDiff(empty, withText, worldRect(*box->getContentLayout()));
  EXPECT_GT(text.changed, 10);
  EXPECT_EQ(text.outside, 0);

  // Hiding the button makes it the only difference from the frame with text, so a changed pixel
  // outside its rectangle means that the button draws beyond its box.
  box->node("btn_only_one")->setVisible(false);
  driver.render({1280, 720}, {255, 255, 255, 255});
  auto noButton = frameGrid(driver);
  auto button = frameDiff(noButton, withText, worldRect(*box->node("btn_only_one")));
  EXPECT_GT(button.changed, 10);
  EXPECT_EQ(button.outside, 0);
}

// Grid rows where two frames differ, merged into runs: a line of text
// drawn between the frames is one run.
int inkRuns(const std::vector<engine::Color4B>& before, const std::vector<engine::Color4B>& after) {
  int runs = 0;
  bool inRun = false;
  // Both grids are read row by row as 320 by 180 samples, a quarter of 1280 by 720 each way, so
  // each vector needs at least 57600 entries.
  for (std::size_t row = 0; row < 180; ++row) {
    bool ink = false;
    for (std::size_t col = 0; col < 320 && !ink; ++col) {
      const auto& a = before[row * 320 + col];
      const auto& b = after[row * 320 + col];
      // Differences are summed over three channels: 8 in each reaches 24 and counts as ink, while
      // smaller noise is ignored. Alpha is left out.
      ink = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) >= 24;
    }
    // A run is counted at its first inked row. Rows with ink at 3, 4 and 7 give two runs, because
    // the blank rows between them reset inRun.
    if (ink && !inRun) ++runs;
    inRun = ink;
  }
  return runs;
}

TEST_F(MessageBoxTest, OffscreenOneTwoButtonAndMultiLineBoxes) {
  auto one = DlgAlert::showRightAlert(fw, {{}, "网络连接已断开", {}, {}});
  driver.advance(0.2);
  ASSERT_FALSE(driver.renderPNG("alert_one_button").empty());
  auto withText = frameGrid(driver);
  tip(*one)->setString("");
  driver.render();
  auto text = frameDiff(frameGrid(driver), withText, worldRect(*one->getContentLayout()));
  EXPECT_GT(text.changed, 10) << "the tip is drawn";
  EXPECT_EQ(text.outside, 0);
  // Closes the box and waits, so that the next picture holds only its own box.
  one->closeDialog();
  driver.advance(0.5);

  auto two = DlgAlert::create(fw);
  two->TowSubmitAlert({"提示", "要退出游戏吗？", "取消", "退出"});
  two->showDialog();
  driver.advance(0.2);
  ASSERT_FALSE(driver.renderPNG("alert_two_buttons").empty());
  auto both = frameGrid(driver);
  for (const char* name : {"btn_confirm", "btn_cancle", "label_title"}) {
    engine::Node* n = two->node(name);
    n->setVisible(false);
    driver.render();
    auto drawn = frameDiff(frameGrid(driver), both, worldRect(*n));
    EXPECT_GT(drawn.changed, 10) << name << " is drawn";
    EXPECT_EQ(drawn.outside, 0) << name << " stays in its box";
    // Restored before the next round, because each frame is compared with the one that shows all
    // three nodes.
    n->setVisible(true);
  }
  two->closeDialog();
  driver.advance(0.5);

  auto many = DlgAlert::customTipsAlert(fw, {{}, "第一行\n第二行\n第三行", {}, {}});
  driver.advance(0.2);
  ASSERT_FALSE(driver.renderPNG("alert_multi_line").empty());
  auto lines = frameGrid(driver);
  auto* label = dynamic_cast<engine::Label*>(many->getContentLayout()->findDescendant("custom_tips"));
  ASSERT_TRUE(label);
  label->setString("");
  driver.render();
  auto blank = frameGrid(driver);
  EXPECT_EQ(frameDiff(blank, lines, worldRect(*many->getContentLayout())).outside, 0);
  // Three runs need at least one unchanged row between lines, so overlapping lines or text left on
  // one line would give fewer.
  EXPECT_EQ(inkRuns(blank, lines), 3) << "three lines, one under another";
}

}  // namespace
}  // namespace hall
