// The safe box of the real client against the bank world: the hall's
// safe-box button opens the window, the keypad keys an amount under the
// digit rule, confirm sends the request, and the server's acknowledgement
// and sync push reach the window.
#include <gtest/gtest.h>

#include "app/hall/base/toolkit/ToolKitProduct.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/newHall/childLayer/BankLayer.h"
#include "app/newHall/message/BankController.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/newHall/message/LoginController.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "engine/platform/FileUtils.h"
#include "tools/devserver/testsupport/WalletLoopback.h"

namespace hall {
namespace {

using engine::Value;

// Fixture for the safe-box tests. Balances given to fund() and read from the wallet are
// hundredths, while the window shows and keys whole gold, so the expected values differ by a
// factor of 100.
class BankLoopback : public testing::WalletLoopback {
 protected:
  // Opens the window through the hall's own button and returns its layer, which is the parent of
  // the node named SafeBoxView. The result is null when that node isn't found or its parent is
  // another class, so callers assert it before going on.
  childLayer::BankLayer* openBank() {
    tap("button_safeBtn");
    pumpFor(0.3);
    return dynamic_cast<childLayer::BankLayer*>(driver.find("SafeBoxView") ? driver.find("SafeBoxView")->getParent()
                                                                              : nullptr);
  }
};

TEST_F(BankLoopback, AWithdrawalSendsTheKeyedGoldAndThePushMovesBothBalances) {
  // Every message is printed, so the password's secrecy is the catalogue's.
  testing::DebugLog debug;
  ASSERT_TRUE(enterHall());
  // Hand first, then box: 12345 and 25050 hundredths show as 123.45 and 250.5, the trailing zero
  // dropped.
  fund(12345, 25050);
  auto* window = openBank();
  ASSERT_TRUE(window);
  EXPECT_EQ(text("text_goldInHand"), "123.45");
  EXPECT_EQ(text("text_goldInBox"), "250.5");
  keys("250");
  EXPECT_EQ(text("textField_shuru"), "250");
  // A digit that would take the amount to the balance or over it is dropped and the text keyed so
  // far stays.
  keys("0");
  EXPECT_EQ(text("textField_shuru"), "250") << "2500 is not below 250.5";

  tap("ok");
  auto req = server.hall().waitFor("CS_C2H_OperateBank_Req");
  ASSERT_TRUE(req);
  EXPECT_EQ(req->msgs["m_optType"], Value(0));
  // 250 gold times 100.
  EXPECT_EQ(req->msgs["m_nGold"], Value(25000));
  EXPECT_EQ(req->msgs["m_nDiamond"], Value(0));
  // Has to equal BankWorld::kPassword, or operate() would answer kWrongPassword and move nothing.
  EXPECT_EQ(req->msgs["m_passwd"], Value("000000"));
  EXPECT_EQ(req->msgs["m_syn"], Value(0));
  ASSERT_TRUE(pumpUntil([&] { return toasted("取款成功！"); }));
  // The balances come in a sync push behind the acknowledgement, so the toast alone doesn't prove
  // they have changed. Box: 25050 - 25000 = 50, shown as 0.5; hand: 12345 + 25000 = 37345, shown
  // as 373.45.
  ASSERT_TRUE(pumpUntil([&] { return text("text_goldInBox") == "0.5"; }));
  EXPECT_EQ(text("text_goldInHand"), "373.45");
  EXPECT_EQ(text("textField_shuru"), "250") << "the result leaves the field";
  expectLogWithout({"000000"});
}

TEST_F(BankLoopback, ADepositStopsBelowTheHandGoldAndGoesOutInHundredths) {
  ASSERT_TRUE(enterHall());
  fund(30000, 0);
  ASSERT_TRUE(openBank());
  tap("panel_tab2");
  // 30000 hundredths are 300 gold. The keys 3 and 0 are taken, but the last 0 would make 300,
  // which equals the balance, and the limit is strict.
  keys("300");
  EXPECT_EQ(text("textField_shuru"), "30") << "300 is not below 300";
  // Two presses remove the 3 and the 0 left in the field, so the next amount starts from empty.
  tap("back");
  tap("back");
  keys("299");
  EXPECT_EQ(text("textField_shuru"), "299");
  tap("ok");
  auto req = server.hall().waitFor("CS_C2H_OperateBank_Req");
  ASSERT_TRUE(req);
  EXPECT_EQ(req->msgs["m_optType"], Value(1));
  EXPECT_EQ(req->msgs["m_nGold"], Value(29900));
  // A deposit carries no password; the server compares it for type 0 only.
  EXPECT_EQ(req->msgs["m_passwd"], Value(""));
  ASSERT_TRUE(pumpUntil([&] { return toasted("存款成功"); }));
  // 0 + 29900 gives 299 in the box, and 30000 - 29900 leaves 100 hundredths, shown as 1.
  ASSERT_TRUE(pumpUntil([&] { return text("text_goldInBox") == "299"; }));
  EXPECT_EQ(text("text_goldInHand"), "1");
}

TEST_F(BankLoopback, AWrongPasswordShowsItsTipAndTheTabsClearTheField) {
  // The deployment's password is not the server's.
  ASSERT_TRUE(engine::FileUtils::createDirectories(overDir() + "app/config/"));
  // Written before the hall is entered. The client then sends 123456 where BankWorld expects
  // 000000, which leads operate() to its wrong-password answer.
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(overDir() + "app/config/bank.json",
                                                 R"({"BANK_WITHDRAW_PASSWORD": "123456"})"));
  ASSERT_TRUE(enterHall());
  fund(100, 90000);
  ASSERT_TRUE(openBank());
  keys("12");
  tap("ok");
  ASSERT_TRUE(server.hall().waitFor("CS_C2H_OperateBank_Req"));
  // The expected text is looked up by the server's code in the client's own error table, so a
  // reworded tip doesn't break the test.
  ASSERT_TRUE(pumpUntil([&] { return toasted(ctx->design->getErrorTipById(devserver::BankWorld::kWrongPassword)->tip); }));
  // Read from the server's wallet, because the window's text alone couldn't show that the refusal
  // came before the transfer.
  EXPECT_EQ(bank->wallet(ctx->player.getAccountID())->box, 90000) << "nothing moved";
  EXPECT_EQ(text("textField_shuru"), "12");
  tap("panel_tab2");
  EXPECT_EQ(text("textField_shuru"), "");
  keys("5");
  EXPECT_EQ(text("textField_shuru"), "") << "the deposit's balance is the hand's 1 gold";
  tap("panel_tab1");
  // Back on the withdrawal tab the limit is the box again, 90000 hundredths or 900 gold, so the
  // same 5 is accepted.
  keys("5");
  EXPECT_EQ(text("textField_shuru"), "5");
  expectLogWithout({"123456"});
}

TEST_F(BankLoopback, RefusalsOnTheWindowSendNothing) {
  ASSERT_TRUE(enterHall());
  fund(50000, 50000);
  ASSERT_TRUE(openBank());
  tap("ok");
  EXPECT_TRUE(toasted("取款不能为空"));
  tap("panel_tab2");
  tap("ok");
  EXPECT_TRUE(toasted("存款不能为空"));
  // A leading 0 is keyed but refused, in both modes.
  keys("05");
  EXPECT_EQ(text("textField_shuru"), "05");
  // The same text again only once the first toast has gone.
  pumpFor(4);
  // Forgets the toasts seen so far; otherwise the earlier identical text would satisfy the next
  // check.
  shownToasts.clear();
  tap("ok");
  EXPECT_TRUE(toasted("存款不能为空"));
  tap("panel_tab1");
  keys("07");
  pumpFor(4);
  shownToasts.clear();
  tap("ok");
  EXPECT_TRUE(toasted("存款不能为空"));
  // Leaves a wrongly sent request time to reach the server before the count is taken.
  pumpFor(0.3);
  EXPECT_EQ(received("CS_C2H_OperateBank_Req"), 0u);
}

TEST_F(BankLoopback, AfterALogoutTheSameControllerBroadcastsEachAcknowledgementOnce) {
  ASSERT_TRUE(enterHall());
  // Kept as a plain pointer only to compare identity after the second login: the controller has to
  // survive the return to the login scene.
  BankController* first = ctx->globals.GlobalBankController.get();
  ASSERT_TRUE(first);
  ToolKitProduct::returnToLoginScene(*ctx);
  ASSERT_TRUE(pumpUntil([&] { return classNameOf(driver.director.getRunningScene()) == "LoginScene"; }));
  ASSERT_TRUE(ctx->loginController);
  ctx->loginController->login();
  ASSERT_TRUE(pumpUntil([&] { return classNameOf(driver.director.getRunningScene()) == "TotalScene"; }));
  EXPECT_EQ(ctx->globals.GlobalBankController.get(), first);

  MsgOwner owner;
  int acks = 0, pwd = 0;
  // Counting starts after the second login. Had that login registered the controller's network
  // handlers again, one acknowledgement would be broadcast twice and the counter would reach 2.
  ctx->bus.addMsgCallBack(owner, MSG_BANK_UPDATE_SUCCESS, [&](std::string_view, const MsgArgs&) { ++acks; });
  ctx->bus.addMsgCallBack(owner, MSG_SETBANK_PWD_SUCCESS, [&](std::string_view, const MsgArgs&) { ++pwd; });
  // 1000 hundredths in hand cover the deposit of 500 below, so the server accepts it.
  fund(1000, 0);
  ASSERT_TRUE(first->saveMoneyToBank(500, 0));
  first->setBankPassWd("654321");
  ASSERT_TRUE(pumpUntil([&] { return acks > 0 && pwd > 0; }));
  // The wait above ends at the first broadcast of each kind; the extra half second lets a
  // duplicate show up before the counts are compared.
  pumpFor(0.5);
  EXPECT_EQ(acks, 1);
  EXPECT_EQ(pwd, 1);
}

}  // namespace
}  // namespace hall
