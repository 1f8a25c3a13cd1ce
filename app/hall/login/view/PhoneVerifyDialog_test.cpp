/*
 * Runs the dialog on a driven clock, with real layouts and bus messages, and checks what the
 * player would see. The fixture opens a dialog of a given kind; the tests then type, tap or feed
 * in server answers and read titles, toasts, message counts and open dialogs. Time moves only
 * through driver.advance, so the cool-down, the confirm lock and the delayed message can be
 * checked on either side of their limits.
 */
#include "app/hall/login/view/PhoneVerifyDialog.h"

#include <gtest/gtest.h>

#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/view/ResetAccountDialog.h"
#include "app/hall/login/view/testsupport/ProtectionUiTest.h"

namespace hall {
namespace {

using engine::Value;

class PhoneVerify : public testing::ProtectionUiTest {
 protected:
  // Opens the dialog directly, without the scene, and lets half a second pass before the test acts
  // on it.
  std::shared_ptr<PhoneVerifyDialog> open(int kind, std::string phone = "13800138000") {
    auto dlg = std::make_shared<PhoneVerifyDialog>(*ctx, kind, std::move(phone));
    dlg->showDialog();
    driver.advance(0.5);
    return dlg;
  }
  // The placeholder makes a missing button show up as a readable mismatch instead of a null
  // access.
  std::string sendTitle(PhoneVerifyDialog& d) { return d.sendButton() ? d.sendButton()->getTitleText() : "<none>"; }
  // Goes through the text input instead of setString, so the entry's length limit applies as it
  // does for a player.
  void type(PhoneVerifyDialog& d, std::string_view text) {
    engine::TextField* f = d.field();
    ASSERT_TRUE(f);
    f->attachWithIME();
    ctx->ui->textInput.insertText(text);
  }
};

// The last row passes kind 0 and expects everything of kind 2, which covers the fallback for
// unknown kinds. The ID row has no content to compare, as arrange writes no phone texts for it.
TEST_F(PhoneVerify, EachKindShowsItsPanelTitleTextLimitAndSendButton) {
  struct Row {
    int kind;
    int shownKind;
    const char* title;
    const char* content;
    std::size_t limit;
    bool phonePanel, send;
  } rows[] = {
      {1, 1, "手机验证", "尊敬的玩家：您此次登录异常，请手机验证后进入游戏", 8, true, true},
      {2, 2, "手机验证解冻", "尊敬的玩家：账号正被临时保护，验证通过即可解冻并登录", 8, true, true},
      {3, 3, "身份证验证", nullptr, 20, false, false},
      {0, 2, "手机验证解冻", "尊敬的玩家：账号正被临时保护，验证通过即可解冻并登录", 8, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    auto d = open(row.kind);
    EXPECT_EQ(d->kind(), row.shownKind);
    EXPECT_EQ(textOf(d->node("img_title_bg")->findDescendant("text_title")), row.title);
    EXPECT_EQ(d->node("phone_layer")->isVisible(), row.phonePanel);
    EXPECT_EQ(d->node("id_layer")->isVisible(), !row.phonePanel);
    if (row.content) {
      EXPECT_EQ(textOf(d->node("phone_layer")->findDescendant("content")), row.content);
      EXPECT_EQ(textOf(d->node("phone_layer")->findDescendant("txt_number")), "13800138000");
    }
    ASSERT_TRUE(d->field());
    EXPECT_EQ(d->field()->getMaxLength(), row.limit);
    EXPECT_EQ(d->sendButton()->isVisible(), row.send);
    d->closeDialog();
  }
  // Slot and purpose are separate values: kinds 2 and 3 share slot 4, while kind 1 counts on slot
  // 5.
  EXPECT_EQ(PhoneVerifyDialog::kindOf(1).slot, 5u);
  EXPECT_EQ(PhoneVerifyDialog::kindOf(2).slot, 4u);
  EXPECT_EQ(PhoneVerifyDialog::kindOf(3).slot, 4u);
  EXPECT_EQ(PhoneVerifyDialog::kindOf(2).smsType, 4);
  EXPECT_EQ(PhoneVerifyDialog::kindOf(1).smsType, 5);
}

TEST_F(PhoneVerify, EntryLimitsAndTheLettersAndDigitsFilter) {
  auto code = open(PhoneVerifyDialog::phone);
  type(*code, "123456789");
  EXPECT_EQ(code->field()->getString(), "12345678") << "nine characters cannot be typed";
  code->closeDialog();

  auto idCard = open(PhoneVerifyDialog::id, "");
  // Exactly 20 characters, the limit of the ID entry, with a letter among the digits: nothing may
  // be cut or cleared.
  type(*idCard, "11010519491231002X12");
  EXPECT_EQ(idCard->field()->getString(), "11010519491231002X12");
  idCard->field()->detachWithIME();
  EXPECT_EQ(idCard->field()->getString(), "11010519491231002X12") << "letters and digits stay";

  // The space is set directly, so only the filter can remove it. Attaching and detaching again
  // raises the event on which the filter runs. The single toast also shows that the valid entry
  // before it raised none.
  idCard->field()->setString("1 2");
  idCard->field()->attachWithIME();
  idCard->field()->detachWithIME();
  EXPECT_EQ(idCard->field()->getString(), "");
  EXPECT_EQ(toasts(), std::vector<std::string>{"只能输入数字和字母"});
}

// On the manual clock: a kind-1 dialog opened 20 s after another kind-1
// request continues that count, down to the send title.
TEST_F(PhoneVerify, TheCoolDownOutlivesTheDialogThatStartedIt) {
  auto first = open(PhoneVerifyDialog::phone);
  EXPECT_TRUE(first->sendButton()->isEnabled()) << "no counters ran yet";
  first->onSend();
  EXPECT_FALSE(first->sendButton()->isEnabled());
  EXPECT_EQ(sendTitle(*first), "重新获取60");
  EXPECT_EQ(ctx->smsCoolTimeList->get(5), 60);
  first->closeDialog();
  // The first dialog is closed by now, so only the shared counter can carry the count from 60 down
  // to 40.
  driver.advance(20, 0.1);

  auto second = open(PhoneVerifyDialog::phone);
  driver.advance(0.01);
  EXPECT_FALSE(second->sendButton()->isEnabled());
  EXPECT_EQ(sendTitle(*second), "重新获取40");
  // Calls the handler directly, past the button: a restart would put the slot back to 60.
  second->onSend();
  EXPECT_EQ(ctx->smsCoolTimeList->get(5), 40) << "a disabled button requests nothing";
  auto otherSlot = open(PhoneVerifyDialog::phone_freeze);
  EXPECT_TRUE(otherSlot->sendButton()->isEnabled()) << "the unfreeze counts on slot 4";
  otherSlot->closeDialog();

  // About 51 seconds after the request. The title is compared with the counter itself, so the
  // check does not depend on which side of a second the clock stands.
  driver.advance(30, 0.1);
  EXPECT_EQ(sendTitle(*second), "重新获取" + std::to_string(ctx->smsCoolTimeList->get(5)));
  EXPECT_LT(ctx->smsCoolTimeList->get(5), 11);
  EXPECT_FALSE(second->sendButton()->isEnabled());
  // This takes the total past 60 seconds, so the count has run out and the button is free again.
  driver.advance(10, 0.1);
  EXPECT_EQ(sendTitle(*second), "发送验证码");
  EXPECT_TRUE(second->sendButton()->isEnabled());
}

TEST_F(PhoneVerify, ConfirmSendsOneAnswerAtATime) {
  auto d = open(PhoneVerifyDialog::phone);
  // An empty confirm must send nothing and must not take the lock, or the first tap below would be
  // blocked.
  d->onConfirm();
  EXPECT_EQ(toasts(), std::vector<std::string>{"输入错误，请重新输入"});
  EXPECT_EQ(answersSent(), 0u);

  type(*d, "246810");
  tapNode(d->node("btn_conf_pho"));
  tapNode(d->node("btn_conf_pho"));
  EXPECT_EQ(answersSent(), 1u) << "two quick confirms send one answer";
  // A failed answer with a further step: it clears the lock and leaves the entry in place, so the
  // next confirm sends the same text again.
  answer(-3, 1);
  EXPECT_FALSE(d->answerInFlight());
  d->onConfirm();
  EXPECT_EQ(answersSent(), 2u);
  // A lost answer blocks confirm for 10 s only.
  driver.advance(10.5, 0.5);
  d->onConfirm();
  EXPECT_EQ(answersSent(), 3u);
}

TEST_F(PhoneVerify, AFailedLastAnswerShowsTheFailedAlertAboveTheDialog) {
  auto d = open(PhoneVerifyDialog::phone);
  // The same error code is used twice, so only the next-step flag, 1 and then 0, decides whether
  // the alert appears.
  answer(-3, 1);
  driver.advance(0.5);
  EXPECT_FALSE(failedAlert()) << "a further step follows";
  answer(-3, 0);
  driver.advance(0.5);
  auto alert = failedAlert();
  ASSERT_TRUE(alert);
  EXPECT_FALSE(d->isClosed());
  EXPECT_FALSE(driver.director.isEnded());
}

// Steps to 2.9 and then 3.1 seconds, on both sides of the 3-second delay. The message must arrive
// although the dialog closed before it.
TEST_F(PhoneVerify, APassedIdNumberClosesAtOnceAndTellsTheHallThreeSecondsLater) {
  auto d = open(PhoneVerifyDialog::id, "");
  answer(0);
  EXPECT_EQ(toasts(), std::vector<std::string>{"验证通过！"});
  EXPECT_TRUE(d->isClosed());
  EXPECT_EQ(count(MSG_FREEZE_CLOSE), 1u);
  EXPECT_EQ(count(MSG_PHONE_BINGDING_TPIS), 0u);
  driver.advance(2.9, 0.1);
  EXPECT_EQ(count(MSG_PHONE_BINGDING_TPIS), 0u);
  driver.advance(0.2, 0.1);
  EXPECT_EQ(count(MSG_PHONE_BINGDING_TPIS), 1u);
}

// The reset must receive the phone number given to this dialog, so a number other than the
// fixture's default is used.
TEST_F(PhoneVerify, APassedUnfreezeOpensTheResetForThePhone) {
  auto d = open(PhoneVerifyDialog::phone_freeze, "13900000001");
  answer(0);
  EXPECT_TRUE(d->isClosed());
  auto resets = dialogs<ResetAccountDialog>();
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0]->account(), "13900000001");
  EXPECT_EQ(count(MSG_FREEZE_CLOSE), 1u);
  // Waits beyond the 3-second delay to show that the binding message belongs to the ID kind alone.
  driver.advance(3.5, 0.1);
  EXPECT_EQ(count(MSG_PHONE_BINGDING_TPIS), 0u);
}

TEST_F(PhoneVerify, SmsAnswersCountOnlyWhileItsOwnRequestIsPending) {
  auto d = open(PhoneVerifyDialog::phone);
  // Result 0 would raise the sent toast if the dialog took it, but it has requested nothing.
  ctx->bus.sendMsg(MSG_SEND_YZM_ASK, 0);
  driver.advance(0.1);
  EXPECT_TRUE(toasts().empty()) << "another screen's request";
}

TEST_F(PhoneVerify, TheCloseButtonClearsTheFlagAndEndsTheApplication) {
  // Opened through the scene's callback instead of open(), since the test needs the open-view flag
  // set. Verify type 1 leads to the phone kind.
  scene->accountUnnormalCallback(MSG_ACCOUNT_UNNORMAL, Value::record({{"m_nVerifyReason", 2},
                                                                       {"m_nVerifyType", 1},
                                                                       {"m_strPhone", "13800138000"}}));
  driver.advance(0.5);
  auto shown = dialogs<PhoneVerifyDialog>();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->kind(), PhoneVerifyDialog::phone);
  EXPECT_TRUE(verify().getOpenViewFlag());
  tapOutside();
  EXPECT_FALSE(shown[0]->isClosed()) << "a tap outside does not close it";
  tapNode(shown[0]->node("btn_close"));
  EXPECT_TRUE(shown[0]->isClosed());
  EXPECT_FALSE(verify().getOpenViewFlag());
  EXPECT_TRUE(driver.director.isEnded());
}

}  // namespace
}  // namespace hall
