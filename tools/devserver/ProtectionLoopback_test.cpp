// Account protection end to end: the local login server asks a protected
// account's login for verification, the login scene opens the dialog the
// answer names, and the player's answers, SMS requests and password reset
// go to the server and back; a passed abnormal-device check ends in the
// hall. Nothing the player typed reaches the log.
#include <gtest/gtest.h>

#include "tools/devserver/testsupport/ProtectionFlow.h"

namespace hall {
namespace {

using devserver::LoginWorld;
using engine::Value;

using testing::kAccount;
using testing::kPassword;
// Once the reset has passed, the account is keyed under this phone. The unfreeze test therefore
// compares it both with the SMS log and with the account name.
constexpr const char* kPhone = "13912345678";
constexpr const char* kIdNumber = "11010519491231002X";
constexpr const char* kNewPassword = "newpass77";
constexpr const char* kCode = LoginWorld::kDevSmsCode;

using ProtectionLoopback = testing::ProtectionFlow;

TEST_F(ProtectionLoopback, AnAbnormalLoginPassesBySmsCodeAndGoesOnToTheHall) {
  world->setPhone(kAccount, kPhone);
  // The first number is the verify reason and the second the verify type. Reason 2 opens the
  // verify dialog straight away, while reason 1 shows the freeze notice first. Type 1 asks for an
  // SMS code and type 2 for the ID number.
  world->protect(kAccount, LoginWorld::Protection{2, 1});
  enterLoginScene();
  ASSERT_TRUE(pumpUntil([&] { return !open<PhoneVerifyDialog>().empty(); }));
  driver.advance(0.5);  // grown in
  auto dlg = open<PhoneVerifyDialog>()[0];
  EXPECT_EQ(dlg->kind(), PhoneVerifyDialog::phone);
  EXPECT_TRUE(flag());
  expectDrawn(*dlg, PhoneVerifyDialog::kLayout, "protection-sms-code");
  EXPECT_FALSE(inHall());

  // The title is read before the test waits for the server, so the countdown from 60 has to start
  // with the tap and not with the SMS answer.
  tapNode(dlg->sendButton());
  EXPECT_EQ(dlg->sendButton()->getTitleText(), "重新获取60");
  ASSERT_TRUE(pumpUntil([&] { return !world->smsSent().empty(); }));
  // The request carries a number beside the phone that depends on the reason: 5 for this abnormal
  // login, 4 for the frozen account in the next test.
  EXPECT_EQ(world->smsSent()[0], (std::pair<std::string, std::int64_t>{kPhone, 5}));
  // The toast marks the arrival of the SMS answer. The loading dialog is checked only after it,
  // because it stays up while the request is open.
  ASSERT_TRUE(pumpUntil([&] {
    auto t = toasts();
    return std::find(t.begin(), t.end(), "发送成功") != t.end();
  }));
  EXPECT_FALSE(fw().hasLoadingDialog());
  EXPECT_FALSE(dlg->sendButton()->isEnabled()) << "the cool-down runs";

  typeInto(dlg->field(), kCode);
  tapNode(dlg->node("btn_conf_pho"));
  tapNode(dlg->node("btn_conf_pho"));
  // The requests are counted only once the hall is up. By then the whole exchange has run, so a
  // second answer from the second tap would have had time to reach the server.
  ASSERT_TRUE(pumpUntil([&] { return inHall(); }));
  EXPECT_EQ(received("CS_C2L_ExceptionVerifyReq"), 1u) << "two quick confirms send one answer";
  EXPECT_TRUE(dlg->isClosed());
  EXPECT_FALSE(flag());
  EXPECT_FALSE(world->account(kAccount)->protect) << "the device is verified";
  expectNothingTypedInTheLog({kCode, kPassword});
}

// The path is longer than for an abnormal login: notice, phone dialog, code, reset dialog, then a
// second login. The right code alone does not lead to the hall, since the server wants a new
// password first. The flag is already down when the reset dialog opens.
TEST_F(ProtectionLoopback, AFrozenAccountUnfreezesByPhoneAndResetsItsPassword) {
  world->setPhone(kAccount, kPhone);
  world->protect(kAccount, LoginWorld::Protection{1, 1});
  enterLoginScene();
  ASSERT_TRUE(pumpUntil([&] { return !open<FreezeTipsDialog>().empty(); }));
  driver.advance(0.5);
  auto notice = open<FreezeTipsDialog>()[0];
  EXPECT_TRUE(notice->node("phone_ver")->isVisible());
  expectDrawn(*notice, FreezeTipsDialog::kLayout, "protection-freeze-notice");
  tapNode(notice->node("phone_ver")->findDescendant("txt_btn"));
  driver.advance(0.5);
  ASSERT_EQ(open<PhoneVerifyDialog>().size(), 1u);
  driver.advance(0.5);  // grown in
  auto dlg = open<PhoneVerifyDialog>()[0];
  EXPECT_EQ(dlg->kind(), PhoneVerifyDialog::phone_freeze);
  tapNode(dlg->sendButton());
  ASSERT_TRUE(pumpUntil([&] { return !world->smsSent().empty(); }));
  EXPECT_EQ(world->smsSent()[0].second, 4);
  // The loading dialog covers the screen until the request is answered.
  ASSERT_TRUE(pumpUntil([&] { return !fw().hasLoadingDialog(); }));

  // The code is typed only after the loading dialog has gone, because until then that dialog would
  // take the taps meant for the verify dialog.
  typeInto(dlg->field(), kCode);
  tapNode(dlg->node("btn_conf_pho"));
  ASSERT_TRUE(pumpUntil([&] { return !open<ResetAccountDialog>().empty(); }));
  EXPECT_TRUE(dlg->isClosed());
  EXPECT_TRUE(notice->isClosed()) << "MSG_FREEZE_CLOSE closed the notice";
  EXPECT_FALSE(flag());
  driver.advance(0.5);
  auto reset = open<ResetAccountDialog>()[0];
  EXPECT_EQ(reset->account(), kPhone);
  expectDrawn(*reset, ResetAccountDialog::kLayout, "protection-reset");

  reset->field(1)->setString(kNewPassword);
  reset->field(2)->setString(kNewPassword);
  tapNode(reset->node("btn_conf_pho"));
  ASSERT_TRUE(pumpUntil([&] { return reset->isClosed(); }));
  // The client's own record has to follow the server's new key. It must hold the phone as account
  // name and the digest of the new password, not the typed text, or the login that follows would
  // use the old name.
  AccountPtr newest = ctx->loginController->gameDataCtl().getLastAccountData();
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->account, kPhone);
  EXPECT_EQ(newest->password, GameDataController::loginDigest(kNewPassword));
  EXPECT_TRUE(world->account(kPhone)) << "the server re-keyed the account under its phone";

  // Nothing else is asked of the player: the new password logs in.
  ASSERT_TRUE(pumpUntil([&] { return inHall(); }));
  // The expected name is the phone, which tells this login from the one that ran into the
  // protection at the start.
  auto again = server.login().waitFor("CS_C2L_LoginReq", 3000, 1);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->msgs["m_strAccountName"].asString(), kPhone);
  expectNothingTypedInTheLog({kCode, kPassword, kNewPassword});
}

TEST_F(ProtectionLoopback, AnIdNumberPassesAndTheBindingTipFollowsThreeSecondsLater) {
  // The third member is the answer history, empty here, and the fourth is the ID number the server
  // compares the answer with.
  world->protect(kAccount, LoginWorld::Protection{2, 2, "", kIdNumber});
  enterLoginScene();
  ASSERT_TRUE(pumpUntil([&] { return !open<PhoneVerifyDialog>().empty(); }));
  driver.advance(0.5);  // grown in
  auto dlg = open<PhoneVerifyDialog>()[0];
  EXPECT_EQ(dlg->kind(), PhoneVerifyDialog::id);
  EXPECT_FALSE(dlg->sendButton()->isVisible());
  typeInto(dlg->field(), kIdNumber);
  tapNode(dlg->node("btn_conf_id"));
  ASSERT_TRUE(pumpUntil([&] { return dlg->isClosed(); }));
  // No tip may have been heard at the moment the dialog closes. The result of the wait that
  // follows is dropped on purpose: the count after it decides, and it also catches a tip sent
  // twice.
  EXPECT_EQ(heardCount(MSG_PHONE_BINGDING_TPIS), 0u);
  pumpUntil([&] { return heardCount(MSG_PHONE_BINGDING_TPIS) > 0; }, 40);
  EXPECT_EQ(heardCount(MSG_PHONE_BINGDING_TPIS), 1u);
  ASSERT_TRUE(pumpUntil([&] { return inHall(); }));
  expectNothingTypedInTheLog({kIdNumber, kPassword});
}

TEST_F(ProtectionLoopback, AWrongLastAnswerShowsTheFailedAlertWhoseButtonEndsTheApplication) {
  world->protect(kAccount, LoginWorld::Protection{2, 2, "", kIdNumber});
  enterLoginScene();
  ASSERT_TRUE(pumpUntil([&] { return !open<PhoneVerifyDialog>().empty(); }));
  driver.advance(0.5);  // grown in
  auto dlg = open<PhoneVerifyDialog>()[0];
  // This is as long as the right number and differs only in its last two characters. An ID check
  // has a single step, so one wrong answer is already the last.
  typeInto(dlg->field(), "110105194912310000");
  tapNode(dlg->node("btn_conf_id"));
  std::shared_ptr<DlgAlert> alert;
  // The alert is picked by its title, so another DlgAlert that happens to be open does not end the
  // wait.
  ASSERT_TRUE(pumpUntil([&] {
    for (auto& box : open<DlgAlert>())
      if (auto* t = dynamic_cast<engine::Text*>(box->node("label_title")); t && t->getString() == "验证失败") alert = box;
    return alert != nullptr;
  }));
  EXPECT_FALSE(dlg->isClosed());
  // A tap near the corner of the screen must leave the alert open, so the player can leave it only
  // through its button.
  driver.tapAt({12, 12});
  driver.advance(0.1);
  EXPECT_FALSE(alert->isClosed());
  tapNode(alert->node("btn_only_one"));
  EXPECT_TRUE(driver.director.isEnded());
}

// The flag: a second verification answer while a dialog is open opens
// none; once it closed the next one does; after a time-out answer none.
TEST_F(ProtectionLoopback, OneProtectionDialogAtATimeAndNoneAfterATimeOut) {
  world->protect(kAccount, LoginWorld::Protection{2, 2, "", kIdNumber});
  enterLoginScene();
  ASSERT_TRUE(pumpUntil([&] { return heardCount(MSG_ACCOUNT_UNNORMAL) == 1 && !open<PhoneVerifyDialog>().empty(); }));
  auto first = open<PhoneVerifyDialog>()[0];
  ctx->loginController->login();
  // A second proof at the server shows that this login got as far as the verification answer. The
  // extra second gives that answer time to arrive, so that finding no new message afterwards means
  // something.
  ASSERT_TRUE(pumpUntil([&] { return received("CS_C2L_SRP6_2_Req") == 2; }));
  pumpFor(1);
  EXPECT_EQ(heardCount(MSG_ACCOUNT_UNNORMAL), 1u);
  EXPECT_EQ(open<PhoneVerifyDialog>().size(), 1u);

  // Closing the dialog is what lowers the flag. The login after it then gets a dialog of its own,
  // which is checked to be a different object from the first.
  first->closeDialog();
  EXPECT_FALSE(flag());
  ctx->loginController->login();
  ASSERT_TRUE(pumpUntil([&] { return open<PhoneVerifyDialog>().size() == 1; }));
  auto second = open<PhoneVerifyDialog>()[0];
  EXPECT_NE(second, first);
  second->closeDialog();

  // The login server's time-out answer after the proof.
  server.login().on("CS_C2L_SRP6_2_Req").once().answer([](const devserver::Received&) {
    // This answer replaces the world's verification answer for one proof only, so the login after
    // it is asked for verification again.
    return devserver::Answer{{{"CS_L2C_LoginAck", Value::record({{"m_nResult", -2}})}}};
  });
  ctx->loginController->login();
  // The time-out answer raises the flag without opening a dialog, so there is nothing whose
  // closing would lower it again.
  ASSERT_TRUE(pumpUntil([&] { return flag(); }));
  // The wait is relative to the proofs sent so far. With one proof for each login that is four by
  // now, and the wait is for the fifth.
  std::size_t proofs = received("CS_C2L_SRP6_2_Req");
  ctx->loginController->login();
  ASSERT_TRUE(pumpUntil([&] { return received("CS_C2L_SRP6_2_Req") == proofs + 1; }));
  pumpFor(1);
  EXPECT_TRUE(open<PhoneVerifyDialog>().empty());
}

}  // namespace
}  // namespace hall
