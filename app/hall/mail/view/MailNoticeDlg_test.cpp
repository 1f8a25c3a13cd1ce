/*
 * Drives the dialog with simulated taps and time against a real controller, with no server behind
 * it. Mails and notices are put straight into the lists the dialog refers to, so nothing shows
 * until a test sends MSG_MAIL_UPDATE_SUCCESS or opens the notice tab. Answers are likewise handed
 * to the controller by the tests, and a time-out is reached by advancing the clock. Together the
 * cases cover list sizes, row text, opening details, the delete lock and creation through the
 * registry.
 */
#include "app/hall/mail/view/MailNoticeDlg.h"

#include <gtest/gtest.h>

#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/hall/mail/control/MailController.h"
#include "app/hall/mail/model/Mail.h"
#include "app/hall/mail/view/MailDetail.h"
#include "app/hall/notice/model/Notice.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/audio/SilentAudio.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace hall::mail {
namespace {

using engine::Value;
using engine::testing::UiDriver;

// A text mail gets no rewards; the other kind gets one, so that with a state other than claimed it
// refuses deletion.
std::shared_ptr<Mail> makeMail(std::int64_t id, std::string content, int isText, std::int64_t state) {
  auto m = std::make_shared<Mail>(nullptr);
  m->setInfo_(Value::record({{"ID", id},
                             {"Title", "邮件" + std::to_string(id)},
                             {"Content", std::move(content)},
                             {"IsTextMail", isText},
                             {"RewardList", isText ? Value::list() : Value::list({Value::record({{"m_type", 1}, {"m_id", -1}, {"m_num", 250}})})},
                             {"State", state}}));
  return m;
}

class MailNoticeDlgTest : public testing::ThemedAppUiTest {
 protected:
  void SetUp() override {
    ThemedAppUiTest::SetUp();
    // Needs ctx, so the base set-up has to run first.
    mails = std::make_unique<MailController>(*ctx);
  }
  void TearDown() override {
    // The dialog holds a plain pointer to the controller and a reference to its list, so it is
    // closed and released before the controller, and both go before the base tears down.
    if (dialog) dialog->closeDialog();
    dialog.reset();
    mails.reset();
    ThemedAppUiTest::TearDown();
  }
  // Ids run from 100. All are unread text mails, which can be deleted without a claim.
  void fill(int n) {
    for (int k = 0; k < n; ++k) mails->getMailList().push_back(makeMail(100 + k, "正文", 1, Mail::kUnread));
  }
  // The body holds a tag, a line mark and a space entity, which the row should show as "维护今晚 停服".
  void addNotices(int n) {
    for (int k = 0; k < n; ++k)
      notices.push_back(Bulletin::create(Value::record(
          {{"guid", "n" + std::to_string(k)}, {"title", "公告" + std::to_string(k)}, {"content", "<b>维护</b><br>今晚&nbsp;停服"}})));
  }
  void open() {
    dialog = std::make_shared<MailNoticeDlg>(fw(), &ctx->bus, ctx->itemInfo.get(), mails.get(), mails->getMailList(), notices);
    dialog->showDialog();
    // Shorter than the 0.2 wait for page 1, so the controller has sent nothing when open()
    // returns.
    driver.advance(0.1, 0.05);
  }
  float innerHeight(std::string_view list) {
    return dynamic_cast<engine::ScrollView*>(dialog->node(list))->getInnerContainerSize().height;
  }
  std::string text(engine::Node* row, std::string_view name) {
    auto* t = dynamic_cast<engine::Text*>(row->findDescendant(name));
    return t ? t->getString() : "<none>";
  }
  std::string frameOf(engine::Node* row) { return dynamic_cast<engine::ImageView*>(row->findDescendant("img"))->picture().name; }
  void tapRow(std::size_t k) {
    // Rows count from 1 here as in the dialog. at() throws for a row that was not drawn instead of
    // reading past the end.
    driver.tapAt(UiDriver::centreOf(*dialog->rows().at(k - 1)->findDescendant("bg")));
    driver.advance(0.1, 0.05);
  }
  void tapDelete(std::size_t k) {
    driver.tapAt(UiDriver::centreOf(*dialog->rows().at(k - 1)->findDescendant("del_btn")));
    driver.advance(0.3, 0.05);
  }
  std::vector<std::shared_ptr<DlgAlert>> confirmations() {
    std::vector<std::shared_ptr<DlgAlert>> out;
    // Closed alerts may still be in the list, so only open ones count.
    for (auto& d : dialogs<DlgAlert>())
      if (!d->isClosed()) out.push_back(d);
    return out;
  }
  void tapConfirm(DlgAlert& box) {
    driver.tapAt(UiDriver::centreOf(*box.node("btn_confirm")));
    driver.advance(0.3, 0.05);
  }
  std::size_t details() {
    std::size_t n = 0;
    // Details are direct children of the dialog, so no deeper search is needed.
    for (auto& c : dialog->getChildren()) n += dynamic_cast<MailDetail*>(c.get()) != nullptr;
    return n;
  }
  // Stands in for the server's answer to a delete; the lock test passes 0 for success.
  void answerDelete(std::int64_t code) { mails->netMsgHandler("CS_H2C_DeleteMail_Ack", Value::record({{"m_optCode", code}})); }

  std::unique_ptr<MailController> mails;
  BulletinController::List notices;
  std::shared_ptr<MailNoticeDlg> dialog;
};

TEST_F(MailNoticeDlgTest, ListHeightsFollowTheRowsAbovetheirLeast) {
  struct Case {
    int mails, notices;
    float mailHeight, noticeHeight;
  };
  // Three mails need 3 * 114 = 342 and four notices 456, both under their least heights of 460 and
  // 500. Five of either need 570, above both.
  for (const Case& c : {Case{3, 4, 460, 500}, Case{5, 5, 570, 570}}) {
    SCOPED_TRACE(c.mails);
    mails->getMailList().clear();
    notices.clear();
    fill(c.mails);
    addNotices(c.notices);
    open();
    // The request for page 1 gets no answer here, so the change is announced by hand to have the
    // rows drawn.
    ctx->bus.sendMsg(MSG_MAIL_UPDATE_SUCCESS);
    ASSERT_EQ(dialog->rows().size(), static_cast<std::size_t>(c.mails));
    EXPECT_EQ(innerHeight("mailScrol"), c.mailHeight);
    // The last row ends at 460 - 342 = 118 with three mails and at 570 - 570 = 0 with five.
    EXPECT_EQ(dialog->rows().back()->getPosition(), engine::Vec2(20, c.mailHeight - 114 * c.mails));
    EXPECT_FALSE(dialog->node("no_mail")->isVisible());
    driver.tap("func_notice");
    driver.advance(0.1, 0.05);
    ASSERT_EQ(dialog->funcType(), MailNoticeDlg::NOTICE);
    ASSERT_EQ(dialog->rows().size(), static_cast<std::size_t>(c.notices));
    EXPECT_EQ(innerHeight("noticeScrol"), c.noticeHeight);
    EXPECT_FALSE(dialog->node("mailNode")->isVisible());
    EXPECT_TRUE(dialog->node("noticeNode")->isVisible());
    dialog->closeDialog();
  }
}

TEST_F(MailNoticeDlgTest, TheMailTabAsksPageOneAfterAFifthAndShowsTheEmptyNote) {
  open();
  EXPECT_FALSE(mails->isSending());
  // With the 0.1 from open() this makes 0.3, past the delay of 0.2.
  driver.advance(0.2, 0.05);
  EXPECT_TRUE(mails->isSending()) << "page 1 asked";
  // The empty note is hidden at opening and appears only once a change has been reported for an
  // empty box.
  ctx->bus.sendMsg(MSG_MAIL_UPDATE_SUCCESS);
  EXPECT_TRUE(dialog->node("no_mail")->isVisible());
  EXPECT_TRUE(dialog->rows().empty());
}

TEST_F(MailNoticeDlgTest, ARowShowsTheFirstLineTrimmedAndCut) {
  // Exactly the limit of 20 characters, so it stays whole; one more leaves 19 and the dots.
  const std::string twenty = "一二三四五六七八九十一二三四五六七八九十";
  struct Case {
    std::string content, shown;
  };
  const Case cases[] = {
      {twenty + "多", "一二三四五六七八九十一二三四五六七八九..."},
      {twenty + "\n第二行", twenty},
      {"你<br>好<b>吗</b>\n后面&nbsp;不见", "你好吗"},
      {"\n只有第二行", "<layout>"},
  };
  // Only the first mail is unread, so both icons can be checked in one list.
  for (std::size_t k = 0; k < std::size(cases); ++k)
    mails->getMailList().push_back(makeMail(200 + static_cast<int>(k), cases[k].content, 1, k == 0 ? Mail::kUnread : Mail::kRead));
  open();
  ctx->bus.sendMsg(MSG_MAIL_UPDATE_SUCCESS);
  ASSERT_EQ(dialog->rows().size(), std::size(cases));
  const std::string laidOut = text(dialog->rows()[3], "content");
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const std::string want = cases[k].shown == "<layout>" ? laidOut : cases[k].shown;
    EXPECT_EQ(text(dialog->rows()[k], "content"), want) << k;
  }
  EXPECT_EQ(text(dialog->rows()[0], "title"), "邮件200");
  EXPECT_EQ(frameOf(dialog->rows()[0]), MailNoticeDlg::kUnreadIcon);
  EXPECT_EQ(frameOf(dialog->rows()[1]), MailNoticeDlg::kReadIcon);
}

TEST_F(MailNoticeDlgTest, TrimTextDropsMarkupAndLineMarks) {
  EXPECT_EQ(MailNoticeDlg::trimText("a<br>b"), "ab");
  EXPECT_EQ(MailNoticeDlg::trimText("<p class=x>hi</p>&nbsp;there"), "hi there");
  EXPECT_EQ(MailNoticeDlg::trimText("1 < 2"), "1 < 2") << "an open '<' without '>' stays";
  EXPECT_EQ(MailNoticeDlg::trimText("&lt;a&gt;"), "&lt;a&gt;") << "entities a template wrote stay text";
}

TEST_F(MailNoticeDlgTest, ARowOpensOneDetailAndMarksTheMailRead) {
  fill(3);
  open();
  ctx->bus.sendMsg(MSG_MAIL_UPDATE_SUCCESS);
  // Sounds made while opening are dropped, so the count below covers the row taps alone.
  fw().standInAudio().clearCalls();
  tapRow(2);
  ASSERT_EQ(details(), 1u);
  auto* detail = dynamic_cast<MailDetail*>(dialog->getChildByTag(MailNoticeDlg::TAG_INDEX));
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->funType(), 1);
  EXPECT_EQ(mails->mailAt(2)->getState(), Mail::kRead);
  EXPECT_EQ(frameOf(dialog->rows()[1]), MailNoticeDlg::kReadIcon);
  EXPECT_EQ(mails->mailAt(1)->getState(), Mail::kUnread);

  tapRow(3);  // on the pop-up, which covers the rows
  // Called directly because the tap above lands on the pop-up. The open detail is found before the
  // mail is marked, so the third mail stays unread.
  dialog->openDetail(3);  // a row's tap that still gets through
  driver.advance(0.1, 0.05);
  EXPECT_EQ(details(), 1u) << "a second tap plays only the sound";
  EXPECT_EQ(mails->mailAt(3)->getState(), Mail::kUnread);
  std::size_t clicks = 0;
  for (auto& call : fw().standInAudio().calls()) clicks += call.file == MailNoticeDlg::kClickSound;
  // One click for the tap on row 2 and one for the direct call; the tap on the pop-up adds none.
  EXPECT_EQ(clicks, 2u);

  // Closed, the next tap opens a bulletin's detail on the notice tab.
  detail->closeDialog();
  addNotices(2);
  dialog->showFunc(MailNoticeDlg::NOTICE);
  // The same row tap leads to a bulletin now, as the dialog goes by the tab in front.
  tapRow(1);
  auto* bulletin = dynamic_cast<MailDetail*>(dialog->getChildByTag(MailNoticeDlg::TAG_INDEX));
  ASSERT_TRUE(bulletin);
  EXPECT_EQ(bulletin->funType(), 2);
}

TEST_F(MailNoticeDlgTest, AnUnclaimedMailIsNotDeletedAndASecondDeleteWaitsForTheAnswer) {
  // One mail of each kind: rewards unclaimed, plain text, rewards claimed. Only the first must be
  // refused.
  mails->getMailList().push_back(makeMail(300, "附件", 0, Mail::kRead));
  mails->getMailList().push_back(makeMail(301, "文本", 1, Mail::kRead));
  mails->getMailList().push_back(makeMail(302, "已领", 0, Mail::kClaimed));
  open();
  // The controller has to be idle: deleteMail() drops a lock when nothing is being sent, and the
  // later checks on isSending() must see the delete, not page 1.
  driver.advance(MailController::kAnswerTimeout + 0.5, 0.5);  // page 1 unanswered: the controller is free again
  ASSERT_FALSE(mails->isSending());
  ctx->bus.sendMsg(MSG_MAIL_UPDATE_SUCCESS);
  EXPECT_EQ(dialog->rows()[1]->findDescendant("del_btn")->getTag(), MailNoticeDlg::kDeleteTag + 2);

  tapDelete(1);
  ASSERT_EQ(confirmations().size(), 1u);
  EXPECT_EQ(details(), 0u) << "the delete button is no row tap";
  // The question appears even for an unclaimed mail; the refusal comes on confirming.
  tapConfirm(*confirmations()[0]);
  EXPECT_EQ(toasts(), std::vector<std::string>{std::string(MailNoticeDlg::kUnclaimedTip)});
  ASSERT_EQ(confirmations().size(), 1u) << "the confirmation stays open";
  EXPECT_FALSE(dialog->deleteLocked());
  driver.tapAt(UiDriver::centreOf(*confirmations()[0]->node("btn_cancle")));
  driver.advance(0.3, 0.05);
  EXPECT_TRUE(confirmations().empty());

  // The claimed mail goes, by its id, though a redraw moved it meanwhile.
  tapDelete(3);
  ASSERT_EQ(confirmations().size(), 1u);
  // The new mail at the front moves 302 from row 3 to row 4 after the question was opened.
  // Deleting by position would hit 301.
  mails->getMailList().insert(mails->getMailList().begin(), makeMail(299, "新邮件", 1, Mail::kUnread));
  ctx->bus.sendMsg(MSG_MAIL_UPDATE_SUCCESS);
  tapConfirm(*confirmations()[0]);
  EXPECT_TRUE(confirmations().empty());
  EXPECT_TRUE(dialog->deleteLocked());
  EXPECT_TRUE(mails->isSending());
  // Row 2 is now the mail with the id 300. No question opens, since the lock is tested before
  // anything else is shown.
  tapDelete(2);
  EXPECT_TRUE(confirmations().empty()) << "locked until the answer";
  ASSERT_EQ(mails->getMailList().size(), 4u) << "nothing goes before the answer";

  // The answer removes the mail and has the rows drawn again, which also releases the lock.
  answerDelete(0);
  EXPECT_FALSE(dialog->deleteLocked());
  ASSERT_EQ(mails->getMailList().size(), 3u);
  for (auto& m : mails->getMailList()) EXPECT_NE(m->getID(), 302);
  EXPECT_EQ(dialog->rows().size(), 3u);

  // An unanswered delete frees the lock with the controller's time-out.
  tapDelete(1);
  ASSERT_EQ(confirmations().size(), 1u);
  tapConfirm(*confirmations()[0]);
  ASSERT_TRUE(dialog->deleteLocked());
  driver.advance(MailController::kAnswerTimeout + 0.5, 0.5);
  // The flag is still set at this point. The tap finds the controller idle, clears the lock and
  // opens a new question.
  tapDelete(1);
  EXPECT_EQ(confirmations().size(), 1u);
}

TEST_F(MailNoticeDlgTest, NoticeRowsStayWhenTheMailBoxChanges) {
  // Two mails against three notices, so a wrong redraw would show in the row count.
  fill(2);
  addNotices(3);
  open();
  dialog->showFunc(MailNoticeDlg::NOTICE);
  ASSERT_EQ(dialog->rows().size(), 3u);
  engine::Node* row = dialog->rows()[0];
  EXPECT_FALSE(row->findDescendant("del_btn")->isVisible());
  EXPECT_FALSE(row->findDescendant("img")->isVisible());
  EXPECT_EQ(text(row, "title"), "公告0");
  EXPECT_EQ(text(row, "content"), "维护今晚 停服");
  ctx->bus.sendMsg(MSG_MAIL_UPDATE_SUCCESS);
  EXPECT_EQ(dialog->rows().size(), 3u);
  // The same node, not just an equal count, proves that the rows were not built again.
  EXPECT_EQ(dialog->rows()[0], row);
  notices.clear();
  // Choosing the tab that is already in front draws it afresh, which picks up the emptied list.
  dialog->showFunc(MailNoticeDlg::NOTICE);
  EXPECT_TRUE(dialog->node("no_notice")->isVisible());
  EXPECT_TRUE(dialog->rows().empty());
}

TEST_F(MailNoticeDlgTest, TheRegistryOpensItOnTheGlobalLists) {
  EXPECT_FALSE(fw().registry().createView(MailNoticeDlg::kModule, Value::record({}))) << "no controllers yet";
  // Ownership passes to the globals, which leaves the fixture's pointer null; its reset in
  // TearDown() then does nothing.
  ctx->globals.GlobalMailController = std::move(mails);
  ctx->globals.GlobalBulletinController = std::make_shared<BulletinController>(*ctx);
  auto view = std::dynamic_pointer_cast<MailNoticeDlg>(fw().registry().createView(MailNoticeDlg::kModule, Value::record({})));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->funcType(), MailNoticeDlg::MAIL);
}

}  // namespace
}  // namespace hall::mail
