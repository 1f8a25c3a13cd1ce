/*
 * Drives the dialog through a real layout, message bus and scheduler, with the mails put straight
 * into the controller's list. A test opens the dialog, changes the list, sends the update message
 * and then reads the visible nodes and the mail states. Time moves only through driver.advance(),
 * which lets the tests look at the dialog before and after the request for page 1.
 */
#include "app/hall/mail/view/MailBoxDialog.h"

#include <gtest/gtest.h>

#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/hall/mail/control/MailController.h"
#include "app/hall/mail/model/Mail.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

namespace hall::mail {
namespace {

using engine::Value;

// Owns controller and dialog; the dialog holds only a bare pointer to the controller and a
// reference to its list.
class MailBoxDialogTest : public testing::AppUiTest {
 protected:
  void SetUp() override {
    AppUiTest::SetUp();
    mails = std::make_unique<MailController>(*ctx);
  }
  void TearDown() override {
    // The dialog goes first, as it refers to the controller, and before the base fixture ends, as
    // its destructor uses the framework's scheduler.
    dialog.reset();
    mails.reset();
    AppUiTest::TearDown();
  }
  // Adds n unread mails with falling ids 100, 99, 98 and so on. k % 2 makes every second one a
  // text mail, so row 1 has an attachment and row 2 has none. The mails get no design tables, and
  // setInfo_() takes the texts as they are.
  void fill(int n) {
    for (int k = 0; k < n; ++k) {
      auto m = std::make_shared<Mail>(nullptr);
      m->setInfo_(Value::record({{"ID", 100 - k},
                                 {"Title", "一二三四五六七八九"},
                                 {"Content", "正文"},
                                 {"IsTextMail", k % 2},
                                 {"RewardList", Value::list({Value::record({{"m_type", 1}, {"m_id", -1}, {"m_num", 250}})})},
                                 {"State", Mail::kUnread}}));
      mails->getMailList().push_back(m);
    }
    // The list was changed behind the controller's back, so the message is what makes an open
    // dialog redraw.
    ctx->bus.sendMsg(MSG_MAIL_UPDATE_SUCCESS);
  }
  void open() {
    dialog = std::make_shared<MailBoxDialog>(fw(), &ctx->bus, ctx->itemInfo.get(), mails.get(), mails->getMailList());
    dialog->showDialog();
    // Stops at 0.1 seconds, short of the 0.2 second delay, so page 1 has not been asked for yet.
    driver.advance(0.1, 0.05);
  }
  engine::ListView* list() { return dynamic_cast<engine::ListView*>(dialog->node("ListView_1")); }
  bool visible(std::string_view name) { return dialog->node(name) && dialog->node(name)->isVisible(); }

  std::unique_ptr<MailController> mails;
  std::shared_ptr<MailBoxDialog> dialog;
};

TEST_F(MailBoxDialogTest, AnEmptyBoxShowsItsTipsAndAsksPage1AfterAFifthOfASecond) {
  open();
  ASSERT_TRUE(list());
  EXPECT_TRUE(list()->getItems().empty());
  for (auto name : {"bg1", "no_mail_tips", "animation_node"}) EXPECT_TRUE(visible(name)) << name;
  for (auto name : {"content_bg", "listview_clip", "delete_btn", "reward_btn"}) EXPECT_FALSE(visible(name)) << name;
  EXPECT_FALSE(mails->isSending()) << "nothing asked before 0.2 s";
  // Brings the total to 0.3 seconds, past the delay.
  driver.advance(0.2, 0.05);
  EXPECT_TRUE(mails->isSending()) << "page 1 asked";
}

TEST_F(MailBoxDialogTest, RowsFollowTheBoxAndTheSelectedMailIsRead) {
  open();
  fill(3);
  ASSERT_EQ(list()->getItems().size(), 3u);
  EXPECT_FALSE(visible("bg1"));
  EXPECT_TRUE(visible("content_bg"));
  auto* first = list()->getItem(0);
  EXPECT_EQ(dynamic_cast<engine::Text*>(first->findDescendant("tab_text_title"))->getString(), "一二三四五六...");
  EXPECT_FALSE(first->findDescendant("red_dot")->isVisible()) << "the selected mail was just read";
  EXPECT_TRUE(list()->getItem(1)->findDescendant("red_dot")->isVisible());
  EXPECT_FALSE(list()->getItem(1)->findDescendant("tab_reward")->isVisible()) << "a text mail has no attachment mark";
  // The mail in the box itself has changed, not just the row's dot.
  EXPECT_EQ(mails->mailAt(1)->getState(), Mail::kRead);
  EXPECT_EQ(dynamic_cast<engine::Text*>(dialog->node("mail_title"))->getString(), "一二三四五六七八九");
  EXPECT_EQ(dynamic_cast<engine::Text*>(dialog->node("count_1"))->getString(), "250");
  EXPECT_TRUE(visible("reward_1"));
  // fill() gives each mail one reward, so the second slot stays hidden.
  EXPECT_FALSE(visible("reward_2"));
  EXPECT_TRUE(visible("reward_btn"));

  // A tap on the second row selects it: a text mail, no claim.
  driver.advance(0.5, 0.1);
  // Taps the row on screen, so the listener added in updateViews() and the row's tag are tested
  // too.
  driver.tapAt(engine::testing::UiDriver::centreOf(*list()->getItem(1)));
  driver.advance(0.1, 0.1);
  EXPECT_EQ(dialog->currentSelectedIndex(), 2);
  EXPECT_EQ(mails->mailAt(2)->getState(), Mail::kRead);
  EXPECT_FALSE(visible("reward_btn"));
  EXPECT_FALSE(visible("reward_panel"));
  EXPECT_TRUE(visible("delete_btn"));
}

TEST_F(MailBoxDialogTest, AShrunkBoxMovesTheSelectionToItsLastMail) {
  open();
  fill(3);
  // Only sets the index; the redraw, and with it the clamping, comes with the message below.
  dialog->setCurrentSelectedIndex(3);
  mails->getMailList().pop_back();
  ctx->bus.sendMsg(MSG_MAIL_UPDATE_SUCCESS);
  // 3 lies beyond the two mails left, so it becomes 2.
  EXPECT_EQ(dialog->currentSelectedIndex(), 2);
  mails->getMailList().clear();
  ctx->bus.sendMsg(MSG_MAIL_UPDATE_SUCCESS);
  EXPECT_TRUE(visible("no_mail_tips"));
  // An empty box clears the detail side as well, its buttons included.
  EXPECT_FALSE(visible("delete_btn"));
}

TEST_F(MailBoxDialogTest, TheRegistryOpensItOnTheGlobalBox) {
  EXPECT_FALSE(fw().registry().createView(MailBoxDialog::kModule, Value::record({}))) << "no controller yet";
  // The controller now belongs to the globals, so the reset in TearDown() finds nothing. view is a
  // local and is released before them.
  ctx->globals.GlobalMailController = std::move(mails);
  auto view = std::dynamic_pointer_cast<MailBoxDialog>(fw().registry().createView(MailBoxDialog::kModule, Value::record({})));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->currentSelectedIndex(), 1);
}

}  // namespace
}  // namespace hall::mail
