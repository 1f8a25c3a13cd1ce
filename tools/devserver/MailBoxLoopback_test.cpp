// The mail box dialog of the real client against the local hall's mail box,
// after a guest's hall login, driven through taps and drags on the manual
// clock: the first page after a fifth of a second, the next at the list's
// bottom, reads and claims sent once and shown only on the server's word.
#include <gtest/gtest.h>

#include "app/hall/bag/view/GetGoodsLayer.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/mail/control/MailController.h"
#include "app/hall/mail/model/Mail.h"
#include "app/hall/mail/view/MailBoxDialog.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Widget.h"
#include "tools/devserver/MailWorld.h"
#include "tools/devserver/testsupport/HallLoopback.h"

namespace hall::mail {
namespace {

using devserver::MailWorld;
using engine::testing::UiDriver;

// Drives the mail box dialog through taps and drags and compares what it shows with what the local
// hall received. openBox() enters the hall and opens the dialog, and tests wait for the first 30
// mails before they touch a row. mailWorld decides how the hall replies: it answers, refuses or
// stays silent, as set by setScript(). Rows in the list count from 0, while the controller's
// mailAt() and the dialog's selected index count from 1.
class MailBoxLoopback : public testing::HallLoopbackTest<> {
 protected:
  MailBoxLoopback() : mailWorld(server) {}
  // The dialog goes with the scene, while the framework it uses still stands.
  void TearDown() override {
    dialog.reset();
    HallLoopbackTest::TearDown();
  }

  // The hall, then the dialog opened from its registry path.
  MailBoxDialog* openBox() {
    // Gives null if the hall login or the creation of the view fails, so tests assert on the
    // result. The fixture holds the dialog, and the returned pointer is good until TearDown()
    // releases it.
    if (!enterHall()) return nullptr;
    auto view = std::dynamic_pointer_cast<MailBoxDialog>(fw().registry().createView(MailBoxDialog::kModule, {}));
    if (!view) return nullptr;
    view->showDialog();
    dialog = view;
    return view.get();
  }
  MailController& mails() { return *ctx->globals.GlobalMailController; }
  engine::ListView* list() { return dynamic_cast<engine::ListView*>(dialog->node("ListView_1")); }
  void tapRow(std::size_t k) {
    // Rows near the top, shown without scrolling.
    ASSERT_LT(k, list()->getItems().size());
    driver.tapAt(UiDriver::centreOf(*list()->getItem(k)));
    frame(0.1);
  }
  void tapNode(std::string_view name) {
    engine::Node* n = dialog->node(name);
    ASSERT_TRUE(n) << name;
    driver.tapAt(UiDriver::centreOf(*n));
    frame(0.1);
  }
  // Gives the position counted from 0, as tapRow() wants it. An unknown id gives the size of the
  // box, which tapRow() then rejects.
  std::size_t rowOf(std::int64_t id) {
    auto& box = mails().getMailList();
    for (std::size_t i = 0; i < box.size(); ++i)
      if (box[i]->getID() == id) return i;
    return box.size();
  }
  bag::GetGoodsLayer* goodsDialog() {
    // A closed goods dialog may still be in the scene's list, so only an open one counts.
    for (auto& d : static_cast<TotalScene*>(driver.director.getRunningScene())->getDialogs())
      if (auto* g = dynamic_cast<bag::GetGoodsLayer*>(d.get()); g && !g->isClosed()) return g;
    return nullptr;
  }
  // The list dragged upwards until its end shows.
  void scrollToBottom() {
    engine::Node* l = list();
    const engine::Vec2 c = UiDriver::centreOf(*l);
    const float h = l->getContentSize().height;
    // Each drag covers 0.8 of the list's height, so eight of them move up to 6.4 heights. The half
    // second after each lets the list come to rest before the next.
    for (int i = 0; i < 8; ++i) {
      driver.drag({c.x, c.y - h * 0.4f}, {c.x, c.y + h * 0.4f});
      frame(0.5);
    }
  }

  MailWorld mailWorld;
  std::shared_ptr<MailBoxDialog> dialog;
};

TEST_F(MailBoxLoopback, OpensEmptyAsksPageOneAfterAFifthAndPagesOnlyToTheLast) {
  ASSERT_TRUE(openBox());
  EXPECT_TRUE(list()->getItems().empty());
  for (auto name : {"bg1", "no_mail_tips", "animation_node"}) EXPECT_TRUE(engine::testing::shownOnScreen(dialog->node(name))) << name;
  ASSERT_TRUE(dialog->emptyAnimation());
  EXPECT_TRUE(dialog->emptyAnimation()->isPlaying());
  EXPECT_TRUE(ToolKitScreens::hasLoadingDialog(fw()));
  // Half of the 0.2 s delay has passed, so the request must not be out yet.
  frame(0.1);
  EXPECT_EQ(received("CS_C2H_GetMailList_Req"), 0u) << "not before 0.2 s";
  ASSERT_TRUE(pumpUntil([&] { return list()->getItems().size() == 30u; }, 30));
  EXPECT_EQ(received("CS_C2H_GetMailList_Req"), 1u);
  // Opening the page selects its first mail, and that selection sends a read without a tap. Later
  // tests have to allow for it when they count reads.
  EXPECT_EQ(server.hall().received().back().name, "CS_C2H_ReadMail_Rep") << "the selected first mail is read";
  EXPECT_FALSE(ToolKitScreens::hasLoadingDialog(fw()));
  EXPECT_FALSE(dialog->node("bg1")->isVisible());
  EXPECT_TRUE(dialog->node("content_bg")->isVisible());

  scrollToBottom();
  // The box holds 45 mails, so the second page brings the remaining 15.
  ASSERT_TRUE(pumpUntil([&] { return list()->getItems().size() == 45u; }, 30));
  // The list now ends with the last mail, and reaching the bottom again must not ask for a third
  // page.
  scrollToBottom();
  std::size_t pages = 0;
  for (const auto& r : server.hall().received())
    if (r.name == "CS_C2H_GetMailList_Req") {
      ++pages;
      // The running count doubles as the expected page: the first request must ask for page 1 and
      // the second for page 2.
      EXPECT_EQ(r.msgs.getInt("m_curPage"), static_cast<std::int64_t>(pages));
      EXPECT_EQ(r.msgs.getInt("m_pageSize"), MailController::kPageSize);
    }
  EXPECT_EQ(pages, 2u) << "no page past the last";
}

TEST_F(MailBoxLoopback, ARowTapSendsTheReadOnce) {
  ASSERT_TRUE(openBox());
  ASSERT_TRUE(pumpUntil([&] { return list()->getItems().size() == 30u; }, 30));
  // Takes in the read already sent for the first mail, so the increase below belongs to this row
  // alone.
  const std::size_t before = received("CS_C2H_ReadMail_Rep");
  ASSERT_EQ(mails().mailAt(3)->getState(), Mail::kUnread);
  EXPECT_TRUE(list()->getItem(2)->findDescendant("red_dot")->isVisible());
  tapRow(2);
  ASSERT_EQ(dialog->currentSelectedIndex(), 3);
  // The second tap falls on a mail that is already selected and read, and must send nothing. The
  // frames after it give a stray request time to arrive.
  tapRow(2);
  for (int i = 0; i < 5; ++i) frame(0.1);
  EXPECT_EQ(received("CS_C2H_ReadMail_Rep"), before + 1);
  // The third mail carries the first id plus 2, which shows that the tapped row and not its
  // neighbour was reported.
  EXPECT_EQ(server.hall().received().back().msgs.getInt("m_ID"), MailWorld::kFirstId + 2);
  EXPECT_EQ(mails().mailAt(3)->getState(), Mail::kRead);
  EXPECT_FALSE(list()->getItem(2)->findDescendant("red_dot")->isVisible());
}

TEST_F(MailBoxLoopback, TheSevenRewardClaimIsShownOnlyOnTheServersZero) {
  ASSERT_TRUE(openBox());
  ASSERT_TRUE(pumpUntil([&] { return list()->getItems().size() == 30u; }, 30));
  const std::size_t row = rowOf(MailWorld::kSevenRewards);
  tapRow(row);
  auto* claim = dialog->node("reward_btn");
  ASSERT_TRUE(claim->isVisible());

  // Taken after the tap, since selecting a mail can already change its state from unread to read.
  // The refused claim is then compared with this value.
  const std::int64_t state = mails().mailAt(static_cast<std::int64_t>(row + 1))->getState();
  ASSERT_NE(state, Mail::kClaimed);

  mailWorld.setScript(MailWorld::Script::Refuse, -1);
  // Tapped directly because tapNode() runs another frame afterwards, in which the refusal could
  // already bring the button back.
  driver.tapAt(UiDriver::centreOf(*claim));
  EXPECT_FALSE(claim->isVisible()) << "hidden on the tap";
  ASSERT_TRUE(pumpUntil([&] { return claim->isVisible(); }, 30)) << "a refusal brings it back";
  EXPECT_TRUE(toasted("失败"));
  EXPECT_EQ(mails().mailAt(static_cast<std::int64_t>(row + 1))->getState(), state);
  EXPECT_FALSE(goodsDialog());

  mailWorld.setScript(MailWorld::Script::Answer);
  tapNode("reward_btn");
  ASSERT_TRUE(pumpUntil([&] { return goodsDialog() != nullptr; }, 30));
  // One cell for each of the mail's seven rewards.
  EXPECT_EQ(goodsDialog()->cells().size(), 7u);
  EXPECT_EQ(mails().mailAt(static_cast<std::int64_t>(row + 1))->getState(), Mail::kClaimed);
  EXPECT_FALSE(claim->isVisible());
  EXPECT_FALSE(list()->getItem(row)->findDescendant("tab_reward")->isVisible());
  // One claim was refused and one answered; the button sent nothing beyond these.
  EXPECT_EQ(received("CS_C2H_AcceptMail_Req"), 2u);
}

TEST_F(MailBoxLoopback, ClaimAllRemovesTheRewardMailsOnlyOnItsZero) {
  ASSERT_TRUE(openBox());
  ASSERT_TRUE(pumpUntil([&] { return list()->getItems().size() == 30u; }, 30));
  mailWorld.setScript(MailWorld::Script::Refuse, -1);
  // Without an index the controller claims every reward mail at once.
  mails().getMailReward();
  ASSERT_TRUE(pumpUntil([&] { return toasted("失败"); }, 30));
  EXPECT_EQ(list()->getItems().size(), 30u);
  EXPECT_FALSE(goodsDialog());

  EXPECT_EQ(received("CS_C2H_GetMailList_Req"), 1u) << "a redraw is no scroll to the bottom";
  mailWorld.setScript(MailWorld::Script::Answer);
  mails().getMailReward();
  ASSERT_TRUE(pumpUntil([&] { return goodsDialog() != nullptr; }, 30));
  // The mail with seven rewards is among those claimed, so the joint list has at least seven
  // cells.
  EXPECT_GE(goodsDialog()->cells().size(), 7u);
  for (std::size_t k = 0; k < list()->getItems().size(); ++k)
    EXPECT_FALSE(list()->getItem(k)->findDescendant("tab_reward")->isVisible()) << k;
  // The claimed mails leave the list, which therefore gets shorter than the page that was loaded.
  EXPECT_LT(list()->getItems().size(), 30u);
}

TEST_F(MailBoxLoopback, ATextMailGoesOnItsAnswerAndASilentServerFreesTheNextRequest) {
  ASSERT_TRUE(openBox());
  ASSERT_TRUE(pumpUntil([&] { return list()->getItems().size() == 30u; }, 30));
  ASSERT_EQ(mails().mailAt(1)->getIsTextMail(), 1);
  auto* del = dynamic_cast<engine::Widget*>(dialog->node("delete_btn"));
  ASSERT_TRUE(del);
  // The first mail was selected when the page came in, so the delete button acts on it without a
  // tap on a row.
  driver.tapAt(UiDriver::centreOf(*del));
  EXPECT_FALSE(del->isEnabled()) << "disabled until the redraw";
  // The second list request is the one that fills the gap; waiting for it keeps the checks below
  // from seeing the old list.
  ASSERT_TRUE(pumpUntil([&] { return received("CS_C2H_GetMailList_Req") == 2u && !mails().isSending(); }, 30));
  // The length alone proves nothing, as it is 30 before and after. Deleting the first mail leaves
  // 29, and the fetched one, with the first id plus 30, joins at the end.
  ASSERT_TRUE(pumpUntil([&] { return list()->getItems().size() == 30u && mails().getMailList().back()->getID() == MailWorld::kFirstId + 30; }, 30));
  EXPECT_EQ(mails().mailAt(1)->getID(), MailWorld::kFirstId + 1);
  std::int64_t lastSize = 0;
  // The loop overwrites the value each time, so the size of the latest request remains.
  for (const auto& r : server.hall().received())
    if (r.name == "CS_C2H_GetMailList_Req") lastSize = r.msgs.getInt("m_pageSize");
  EXPECT_EQ(lastSize, 1) << "the next mail alone";
  EXPECT_EQ(mails().page(), 1) << "a single-mail fetch leaves the page alone";
  EXPECT_TRUE(del->isEnabled());

  // The next text mail, into a silent server.
  mailWorld.setScript(MailWorld::Script::Silent);
  tapRow(2);
  ASSERT_EQ(mails().mailAt(3)->getIsTextMail(), 1);
  driver.tapAt(UiDriver::centreOf(*del));
  // Half a second for the request to go out; it must be waiting before the long wait is measured.
  for (int i = 0; i < 5; ++i) frame(0.1);
  ASSERT_EQ(received("CS_C2H_DeleteMail_Req"), 2u);
  EXPECT_TRUE(mails().isSending());
  // A hundred frames of 0.1 s are 10 s on top of the half second above, which takes the wait past
  // the limit.
  for (int i = 0; i < 100; ++i) frame(0.1);
  EXPECT_FALSE(mails().isSending()) << "freed after 10 s";
  // Without an answer the mail stays in the list.
  EXPECT_EQ(list()->getItems().size(), 30u);
}

// The dialog stays closed here: the push alone has to make the client ask for new mail and show
// the toast.
TEST_F(MailBoxLoopback, ANewMailPushToastsAndChecksWithTheMailNodeOpen) {
  ASSERT_TRUE(enterHall());
  mailWorld.pushNewMail();
  ASSERT_TRUE(pumpUntil([&] { return received("CS_C2H_CheckNewMail_Req") == 1u; }, 30));
  EXPECT_TRUE(toasted("收到新邮件"));
}

}  // namespace
}  // namespace hall::mail
