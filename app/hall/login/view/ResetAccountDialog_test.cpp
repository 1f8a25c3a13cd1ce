/*
 * Types into the password reset dialog and reads the results from three places: the log for
 * requests sent, the toasts, and the error tips heard on the bus. Refusals by the server are fed
 * in through the verification controller's message handler, so they take the same way to the
 * dialog as a real reply.
 */
#include "app/hall/login/view/ResetAccountDialog.h"

#include <gtest/gtest.h>

#include "app/hall/login/view/testsupport/ProtectionUiTest.h"

namespace hall {
namespace {

class ResetAccount : public testing::ProtectionUiTest {
 protected:
  std::shared_ptr<ResetAccountDialog> open() {
    auto d = ResetAccountDialog::create(*ctx, std::string("13900000001"));
    d->showDialog();
    driver.advance(0.5);
    return d;
  }
  std::size_t resetsSent() const { return log.count("send\tCS_C2L_ResetPassword_Req"); }
};

// The rows follow the order of the checks: unequal entries stop first with a toast, equal ones can
// still fail a password rule with a numbered tip, and only the last row is sent. A tip of 0 or a
// null toast means that the row does not check for one.
TEST_F(ResetAccount, OnlyTwoEqualValidPasswordsAreSent) {
  auto d = open();
  EXPECT_EQ(textOf(d->node("txt_number")), "13900000001");
  struct Row {
    const char* first;
    const char* second;
    bool sent;
    const char* toast;
    std::int64_t tip;
  } rows[] = {
      {"abc12345", "abc12346", false, "2次输入的密码不一致", 0},
      {"12345678", "12345678", false, nullptr, 1107},  // a run of digits
      {"80561234", "80561234", false, nullptr, 1108},  // digits only
      {"abc12345", "abc12345", true, nullptr, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.first);
    // The same dialog serves all rows, so the heard messages are cleared and the requests counted
    // from a fresh start each time.
    heard.clear();
    std::size_t before = resetsSent();
    d->field(1)->setString(row.first);
    d->field(2)->setString(row.second);
    tapNode(d->node("btn_conf_pho"));
    EXPECT_EQ(resetsSent(), before + (row.sent ? 1 : 0));
    if (row.toast) {
      ASSERT_FALSE(toasts().empty());
      EXPECT_EQ(toasts().back(), row.toast);
    }
    if (row.tip) {
      ASSERT_EQ(count(MSG_SHOW_ERROR_TIPS), 1u);
      EXPECT_EQ(heard.back().second, engine::Value(row.tip));
    }
    driver.advance(3);
  }
}

TEST_F(ResetAccount, FieldsHoldEighteenAndShowOrHideTogether) {
  auto d = open();
  // The text goes in through the input method, as typing does. Of its 20 characters the first 18
  // are kept, so the last two digits are missing.
  d->field(1)->attachWithIME();
  ctx->ui->textInput.insertText("abcdefghij0123456789");
  EXPECT_EQ(d->field(1)->getString(), "abcdefghij01234567");
  ASSERT_TRUE(d->field(1)->isPasswordEnabled());
  tapNode(d->node("btn_show"));
  EXPECT_TRUE(d->passwordsShown());
  EXPECT_FALSE(d->field(1)->isPasswordEnabled());
  EXPECT_FALSE(d->field(2)->isPasswordEnabled());
  EXPECT_EQ(d->field(1)->displayedText(), "abcdefghij01234567");
  EXPECT_EQ(dynamic_cast<engine::Button*>(d->node("btn_show"))->getTitleText(), "隐藏");
  tapNode(d->node("btn_show"));
  EXPECT_TRUE(d->field(1)->isPasswordEnabled());
  EXPECT_NE(d->field(1)->displayedText(), "abcdefghij01234567");
  EXPECT_EQ(dynamic_cast<engine::Button*>(d->node("btn_show"))->getTitleText(), "显示");
}

// Any code but 0 is a refusal; -14 stands for one here. The dialog must stay open so that the
// player can try again.
TEST_F(ResetAccount, ARefusedResetStaysOpenAndATapOutsideKeepsIt) {
  auto d = open();
  tapOutside();
  EXPECT_FALSE(d->isClosed());
  verify().netMsgHandler("CS_L2C_ResetPassword_Ack", engine::Value::record({{"m_nRetCode", -14}}));
  driver.advance(0.1);
  EXPECT_FALSE(d->isClosed());
  EXPECT_FALSE(toasts().empty()) << "the result's tip";
}

}  // namespace
}  // namespace hall
