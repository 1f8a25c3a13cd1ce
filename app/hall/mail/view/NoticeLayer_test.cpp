/*
 * Tests the notice list through its real layout: column size, cell positions, selection by tap,
 * the empty board and opening through the registry. Tests fill the fixture's notices with add,
 * then call open, which builds and shows the dialog; desc and frameOf read back what is displayed.
 */
#include "app/hall/mail/view/NoticeLayer.h"

#include <gtest/gtest.h>

#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/mail/view/NoticeCell.h"
#include "app/hall/notice/model/Notice.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace hall::mail {
namespace {

using engine::Value;
using engine::testing::UiDriver;

class NoticeLayerTest : public testing::ThemedAppUiTest {
 protected:
  // The dialog is closed and released first, because it and its cells hold a reference to the
  // framework that the base fixture provides.
  void TearDown() override {
    if (dialog) dialog->closeDialog();
    dialog.reset();
    ThemedAppUiTest::TearDown();
  }
  // The guid comes from the list's current size, so it is unique as long as bulletins are only
  // appended.
  void add(std::string title, std::string content) {
    notices.push_back(Bulletin::create(
        Value::record({{"guid", "n" + std::to_string(notices.size())}, {"title", std::move(title)}, {"content", std::move(content)}})));
  }
  void open() {
    dialog = std::make_shared<NoticeLayer>(fw(), notices);
    dialog->showDialog();
    driver.advance(0.2, 0.05);
  }
  // Needs open() first and a layout that has "notice_desc" as a Text; the cast is not checked.
  std::string desc() { return dynamic_cast<engine::Text*>(dialog->node("notice_desc"))->getString(); }
  std::string frameOf(NoticeCell* cell) {
    return dynamic_cast<engine::ImageView*>(cell->node("img_spr"))->picture().name;
  }

  BulletinController::List notices;
  std::shared_ptr<NoticeLayer> dialog;
};

TEST_F(NoticeLayerTest, TitlesInAColumnAndTheSelectedContentAsStored) {
  add("维护公告", "今晚<br>停服&nbsp;<b>两小时</b>");
  add("活动公告", "春节活动");
  add("客服公告", "客服时间调整");
  open();
  EXPECT_TRUE(dialog->node("btn_bg")->isVisible());
  EXPECT_FALSE(dialog->node("tips")->isVisible());
  ASSERT_EQ(dialog->cells().size(), 3u);
  auto* column = dynamic_cast<engine::ScrollView*>(dialog->node("notice_scroll"));
  // Three rows need only 300, so the least height of 500 applies.
  EXPECT_EQ(column->getInnerContainerSize(), engine::Size(232, 500));
  // The third cell sits at 500 - 3 * 100 = 200.
  EXPECT_EQ(dialog->cells()[2]->getPosition(), engine::Vec2(3, 200));
  EXPECT_EQ(dynamic_cast<engine::Text*>(dialog->cells()[1]->node("name"))->getString(), "活动公告");
  EXPECT_EQ(dialog->selectIndex(), 1);
  EXPECT_EQ(desc(), "今晚<br>停服&nbsp;<b>两小时</b>") << "markup shown as written";
  EXPECT_EQ(frameOf(dialog->cells()[0]), NoticeCell::kSelectedFrame);
  EXPECT_EQ(frameOf(dialog->cells()[1]), NoticeCell::kNormalFrame);

  // Taps go to the centre of "bg", the node the cell listens on, so this covers the path from
  // touch to callback to updateContent.
  driver.tapAt(UiDriver::centreOf(*dialog->cells()[2]->node("bg")));
  driver.advance(0.1, 0.05);
  EXPECT_EQ(dialog->selectIndex(), 3);
  EXPECT_EQ(desc(), "客服时间调整");
  EXPECT_EQ(frameOf(dialog->cells()[2]), NoticeCell::kSelectedFrame);
  EXPECT_EQ(frameOf(dialog->cells()[0]), NoticeCell::kNormalFrame);

  // The board is read once: a later change does not reach the open list.
  notices.clear();
  // The layer's copied list still shares ownership of the bulletins, so position 2 resolves after
  // the clear.
  driver.tapAt(UiDriver::centreOf(*dialog->cells()[1]->node("bg")));
  driver.advance(0.1, 0.05);
  EXPECT_EQ(desc(), "春节活动");
}

TEST_F(NoticeLayerTest, SixNoticesMakeTheColumnTallerThanItsLeast) {
  for (int i = 0; i < 6; ++i) add("公告" + std::to_string(i), "内容");
  open();
  auto* column = dynamic_cast<engine::ScrollView*>(dialog->node("notice_scroll"));
  // Six rows take 6 * 100 = 600, past the least height, and the first cell then sits at 600 - 100
  // = 500.
  EXPECT_EQ(column->getInnerContainerSize(), engine::Size(232, 600));
  EXPECT_EQ(dialog->cells()[0]->getPosition(), engine::Vec2(3, 500));
}

// With no notices the constructor returns before building cells or selecting, so the text stays at
// the empty string it set earlier.
TEST_F(NoticeLayerTest, AnEmptyBoardShowsTipsAndAnEmptyText) {
  open();
  EXPECT_TRUE(dialog->node("tips")->isVisible());
  EXPECT_FALSE(dialog->node("btn_bg")->isVisible());
  EXPECT_TRUE(dialog->cells().empty());
  EXPECT_EQ(desc(), "");
}

TEST_F(NoticeLayerTest, TheRegistryOpensItOnTheBoard) {
  // No bulletin controller is set yet, so the factory gives null. Once one is set below, the same
  // registration succeeds, which shows the lookup happens on each call.
  EXPECT_FALSE(fw().registry().createView(NoticeLayer::kModule, Value::record({})));
  ctx->globals.GlobalBulletinController = std::make_shared<BulletinController>(*ctx);
  auto view = std::dynamic_pointer_cast<NoticeLayer>(fw().registry().createView(NoticeLayer::kModule, Value::record({})));
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->node("tips")->isVisible());
}

}  // namespace
}  // namespace hall::mail
