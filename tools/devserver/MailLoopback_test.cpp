// The mail controller against the local hall's mail box, on the manual
// clock: pages of 30, reads, claims and deletes that change the box only on
// the server's word, and requests freed when no answer comes.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/hall/base/util/MsgNames.h"
#include "app/hall/mail/control/MailController.h"
#include "tools/devserver/MailWorld.h"
#include "tools/devserver/testsupport/ControllerLoopback.h"

namespace hall::mail {
namespace {

using devserver::MailWorld;
using engine::Value;

// Tests the mail controller without a dialog by calling it directly and checking its box, the
// messages it sends to the screens and the requests that reach the hall. Most tests load page 1
// first and then choose through setScript() whether the hall answers, refuses or stays silent. The
// controller takes one request at a time, shown by isSending(), so tests step the clock until the
// answer or the time limit frees it. Mail indexes passed to the controller count from 1.
class MailLoopback : public testing::ControllerLoopbackTest<MailWorld> {
 protected:
  MailLoopback() {
    ctl = std::make_unique<MailController>(*ctx);
    // Takes the place of the goods dialog: each call adds one reward list, so the length of goods
    // tells how often rewards were shown.
    ctl->showGoods = [this](const std::vector<MailController::RewardEntry>& g) { goods.push_back(g); };
    listen({MSG_MAIL_UPDATE_SUCCESS, MSG_SHOW_ERROR_TIPS, MSG_NEW_COME_MAIL});
  }
  void loadPage1() {
    ctl->requestUpdateMail(1);
    ASSERT_TRUE(pumpUntil([&] { return count(MSG_MAIL_UPDATE_SUCCESS) >= 1; }));
    // The update message of the page load is forgotten, so a test can count its own from zero.
    heard.clear();
  }
  // Gives the index counted from 1 that the controller expects, and 0 if the mail is not in the
  // box.
  std::int64_t indexOf(std::int64_t id) const {
    auto& box = ctl->getMailList();
    for (std::size_t i = 0; i < box.size(); ++i)
      if (box[i]->getID() == id) return static_cast<std::int64_t>(i + 1);
    return 0;
  }

  std::unique_ptr<MailController> ctl;
  std::vector<std::vector<MailController::RewardEntry>> goods;
};

TEST_F(MailLoopback, PagesOfThirtyAndNonePastTheLast) {
  ctl->requestMoreMail();  // before any page: page 1
  ASSERT_TRUE(pumpUntil([&] { return ctl->getMailList().size() == 30u; }));
  EXPECT_EQ(ctl->page(), 1);
  ctl->requestMoreMail();
  ASSERT_TRUE(pumpUntil([&] { return ctl->getMailList().size() == 45u; }));
  // Both calls come after the last page and must send nothing; the steps below give a wrong
  // request time to arrive.
  ctl->requestMoreMail();
  ctl->requestMoreMail();
  for (int i = 0; i < 5; ++i) step();
  const auto asks = sent("CS_C2H_GetMailList_Req");
  // 45 mails at 30 a page make two pages, so two requests are all there may be.
  ASSERT_EQ(asks.size(), 2u);
  EXPECT_EQ(asks[0].msgs.getInt("m_curPage"), 1);
  EXPECT_EQ(asks[0].msgs.getInt("m_pageSize"), 30);
  EXPECT_EQ(asks[1].msgs.getInt("m_curPage"), 2);
  // The box in delivery order, with the template rows filled.
  EXPECT_EQ(ctl->getMailList()[0]->getID(), MailWorld::kFirstId);
  EXPECT_EQ(ctl->getMailList()[4]->getTitle(), "道具失效通知");
  EXPECT_NE(ctl->getMailList()[6]->getContent().find("&lt;a href=http://example.com&gt;"), std::string::npos);
  // Page 1 again replaces the box rather than doubling it.
  ctl->requestUpdateMail(1);
  // Waits for the third request to finish, as the box still holds its 45 mails until the answer
  // comes.
  ASSERT_TRUE(pumpUntil([&] { return sent("CS_C2H_GetMailList_Req").size() == 3u && !ctl->isSending(); }));
  EXPECT_EQ(ctl->getMailList().size(), 30u);
}

TEST_F(MailLoopback, ReadingSendsOnceForAnUnreadMail) {
  loadPage1();
  ASSERT_EQ(ctl->mailAt(1)->getState(), Mail::kUnread);
  // Three calls should lead to one request: the second repeats the first, and index 99 lies beyond
  // the 30 mails loaded.
  ctl->readMail(1);
  ctl->readMail(1);
  ctl->readMail(99);
  ASSERT_TRUE(server->hall().waitFor("CS_C2H_ReadMail_Rep"));
  // A second request could arrive later than the first, so a few steps pass before counting.
  for (int i = 0; i < 3; ++i) step();
  ASSERT_EQ(sent("CS_C2H_ReadMail_Rep").size(), 1u);
  EXPECT_EQ(sent("CS_C2H_ReadMail_Rep")[0].msgs.getInt("m_ID"), MailWorld::kFirstId);
  EXPECT_EQ(ctl->mailAt(1)->getState(), Mail::kRead);
  EXPECT_EQ(count("MSG_NEW_COME_MAIL -1"), 1u);
  EXPECT_TRUE(log.contains("邮件已读"));
  EXPECT_TRUE(log.contains("查无此件"));
}

TEST_F(MailLoopback, AClaimTakesEffectOnlyOnTheServersZero) {
  loadPage1();
  const std::int64_t at = indexOf(MailWorld::kSevenRewards);
  ASSERT_GT(at, 0);
  world->setScript(MailWorld::Script::Refuse, -1);
  ctl->getMailReward(at);
  // Messages are counted together with their argument, here the result code the hall was told to
  // refuse with.
  ASSERT_TRUE(pumpUntil([&] { return count("MSG_SHOW_ERROR_TIPS -1") == 1u; }));
  EXPECT_NE(ctl->mailAt(at)->getState(), Mail::kClaimed);
  EXPECT_TRUE(goods.empty());
  EXPECT_EQ(count(MSG_MAIL_UPDATE_SUCCESS), 1u) << "the screens redraw the claim button back";

  world->setScript(MailWorld::Script::Answer);
  ctl->getMailReward(at);
  ctl->getMailReward(at);  // while the first waits: dropped
  ASSERT_TRUE(pumpUntil([&] { return goods.size() == 1u; }));
  for (int i = 0; i < 3; ++i) step();
  // Of three claims two were sent: the refused one and the first of the pair. The second of the
  // pair was dropped, not kept for later.
  EXPECT_EQ(sent("CS_C2H_AcceptMail_Req").size(), 2u);
  EXPECT_EQ(ctl->mailAt(at)->getState(), Mail::kClaimed);
  ASSERT_EQ(goods[0].size(), 7u);
  EXPECT_EQ(goods[0][0].m_count, 100000);
  // Index 1 is the claim sent after the refusal, and it names this mail alone.
  EXPECT_EQ(sent("CS_C2H_AcceptMail_Req")[1].msgs["m_acceptIDList"], Value::list({MailWorld::kSevenRewards}));
}

TEST_F(MailLoopback, ClaimAllListsOnlyWhatItCoversAndRemovesOnItsAnswer) {
  loadPage1();
  // Counted before the claim, which changes the box; the rewards shown later must add up to
  // exactly this number.
  std::size_t claimable = 0, rewards = 0;
  for (auto& m : ctl->getMailList())
    if (m->isClaimable()) {
      ++claimable;
      rewards += m->getRewardList().size();
    }
  ASSERT_GT(claimable, 0u);
  // The box must hold a reward mail that is already claimed, or the later count could not show
  // that such mails bring nothing.
  ASSERT_TRUE(std::any_of(ctl->getMailList().begin(), ctl->getMailList().end(),
                          [](auto& m) { return m->getIsTextMail() == 0 && m->getState() == Mail::kClaimed; }));
  world->setScript(MailWorld::Script::Refuse, -1);
  const std::size_t before = ctl->getMailList().size();
  ctl->getMailReward();
  ASSERT_TRUE(pumpUntil([&] { return count("MSG_SHOW_ERROR_TIPS -1") == 1u; }));
  // A refusal must not remove any mail, not even those the claim covered.
  EXPECT_EQ(ctl->getMailList().size(), before);

  world->setScript(MailWorld::Script::Answer);
  ctl->getMailReward();
  ASSERT_TRUE(pumpUntil([&] { return goods.size() == 1u; }));
  EXPECT_EQ(goods[0].size(), rewards) << "claimed mails bring nothing";
  // Only text mails remain: the reward mails claimed earlier go together with those claimed now.
  EXPECT_TRUE(std::all_of(ctl->getMailList().begin(), ctl->getMailList().end(),
                          [](auto& m) { return m->getIsTextMail() == 1; }));
  // A claim of everything is marked by accept type 2.
  EXPECT_EQ(sent("CS_C2H_AcceptMail_Req").back().msgs.getInt("m_acceptType"), 2);
}

TEST_F(MailLoopback, ADeletedTextMailGoesOnItsAnswerAndTheNextOneIsFetched) {
  loadPage1();
  ASSERT_EQ(ctl->mailAt(1)->getIsTextMail(), 1);
  ctl->deleteMail(1);
  EXPECT_EQ(ctl->getMailList().size(), 30u) << "nothing goes before the answer";
  // The box goes from 30 to 29 and back to 30, so its length alone would be met at once. The
  // changed first id and the finished second request show that both the delete and the fetch are
  // done.
  ASSERT_TRUE(pumpUntil([&] { return ctl->getMailList().size() == 30u && ctl->mailAt(1)->getID() != MailWorld::kFirstId &&
                                     sent("CS_C2H_GetMailList_Req").size() == 2u && !ctl->isSending(); }));
  ASSERT_TRUE(pumpUntil([&] { return ctl->getMailList().back()->getID() == MailWorld::kFirstId + 30; }));
  const auto fetch = sent("CS_C2H_GetMailList_Req")[1];
  // With a page size of 1 the page number is a mail's position. After the delete the client holds
  // 29 mails and asks for position 30, which was position 31 before and has the first id plus 30.
  EXPECT_EQ(fetch.msgs.getInt("m_curPage"), 30);
  EXPECT_EQ(fetch.msgs.getInt("m_pageSize"), 1);
  EXPECT_EQ(ctl->page(), 1) << "a single-mail fetch leaves the page alone";
  EXPECT_TRUE(log.contains("删除成功"));

  // A refused delete keeps the mail.
  world->setScript(MailWorld::Script::Refuse, -1);
  const std::int64_t id = ctl->mailAt(1)->getID();
  ctl->deleteMail(1);
  ASSERT_TRUE(pumpUntil([&] { return count("MSG_SHOW_ERROR_TIPS -1") == 1u; }));
  // The first mail is still the same one, so nothing moved up in its place.
  EXPECT_EQ(ctl->mailAt(1)->getID(), id);
}

TEST_F(MailLoopback, ASilentServerFreesTheNextRequestAfterTenSeconds) {
  loadPage1();
  world->setScript(MailWorld::Script::Silent);
  ctl->deleteMail(1);
  ASSERT_TRUE(server->hall().waitFor("CS_C2H_DeleteMail_Req"));
  // The wait is still running after 95 steps and has ended after the six more below. In tenths of
  // a second that is 9.5 s and 10.1 s, either side of the limit.
  for (int i = 0; i < 95; ++i) step();
  EXPECT_TRUE(ctl->isSending());
  // Made while the delete is waiting, so it is dropped. It must not be sent once the controller is
  // free again either.
  ctl->getMailReward(2);
  for (int i = 0; i < 6; ++i) step();
  EXPECT_TRUE(sent("CS_C2H_AcceptMail_Req").empty());
  EXPECT_FALSE(ctl->isSending());
  EXPECT_EQ(ctl->getMailList().size(), 30u);
  world->setScript(MailWorld::Script::Answer);
  // Shows that the controller works again after the time limit: the next request brings the second
  // page.
  ctl->requestMoreMail();
  ASSERT_TRUE(pumpUntil([&] { return ctl->getMailList().size() == 45u; }));
}

TEST_F(MailLoopback, AClosedHallConnectionFreesTheRequest) {
  loadPage1();
  world->setScript(MailWorld::Script::Silent);
  ctl->getMailReward(2);
  ASSERT_TRUE(server->hall().waitFor("CS_C2H_AcceptMail_Req"));
  // The claim has reached the hall and gets no answer, so it is still waiting when the connection
  // goes. The controller must give it up, or it would block later requests.
  server->hall().closeAll();
  ASSERT_TRUE(pumpUntil([&] { return !ctl->isSending(); }, 30));
}

}  // namespace
}  // namespace hall::mail
