/*
 * Checks the controller from both ends: replies fed into the network dispatcher must come out as
 * bus broadcasts, and the failed-verification alert must react to taps as a player would make
 * them. The alert test is one sequence on one dialog: layout first, then the call prompt, a tap
 * outside, and last the button that ends the application.
 */
#include "app/hall/login/FreezeVerifyController.h"

#include <gtest/gtest.h>

#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/view/testsupport/ProtectionUiTest.h"

namespace hall {
namespace {

using engine::Value;

class FreezeVerify : public testing::ProtectionUiTest {};

TEST_F(FreezeVerify, AnswersComeBackAsBroadcastsForTheDialogs) {
  std::vector<std::pair<std::string, Value>> got;
  MsgOwner mine;
  for (std::string_view name : {MSG_VERIFY_NOTICE, MSG_RESET_PASSWD_NOTICE})
    ctx->bus.addMsgCallBack(mine, name, [&](std::string_view n, const MsgArgs& args) { got.emplace_back(n, args[0]); });
  Value verifyAck = Value::record({{"m_nRetCode", 0}, {"m_nHasNextVerify", 1}, {"m_nQuestID", 3}, {"m_strQuestPar", ""}});
  // A negative result code is passed on like any other: the controller logs it but does not act on
  // it, so judging it is left to the listeners.
  Value resetAck = Value::record({{"m_nRetCode", -14}});
  // Through the dispatcher, as the login connection delivers them.
  ctx->network->dispatcher().onLogonSvrData(ConnectionId("LOGIN_SERVER"), "CS_L2C_ExceptionVerifyAck", verifyAck);
  ctx->network->dispatcher().onLogonSvrData(ConnectionId("LOGIN_SERVER"), "CS_L2C_ResetPassword_Ack", resetAck);
  ctx->network->dispatcher().onLogonSvrData(ConnectionId("LOBBY_SERVER"), "CS_L2C_ResetPassword_Ack", resetAck);
  ASSERT_EQ(got.size(), 2u) << "the hall connection's is not ours";
  EXPECT_EQ(got[0], (std::pair<std::string, Value>{"MSG_VERIFY_NOTICE", verifyAck}));
  EXPECT_EQ(got[1], (std::pair<std::string, Value>{"MSG_RESET_PASSWD_NOTICE", resetAck}));
}

TEST_F(FreezeVerify, TheFailedAlertIgnoresTapsOutsideAndItsButtonEndsTheApplication) {
  auto box = FreezeVerifyController::showVerifyFailedAlert(*ctx);
  // The dialog grows in when it opens; the world positions compared below need it at its final
  // size.
  driver.advance(0.5);
  ASSERT_TRUE(box);
  EXPECT_EQ(textOf(box->node("label_title")), "验证失败");
  EXPECT_EQ(DlgAlert::tipText(box->getContentLayout())->getString(), "验证失败，请联系客服：");
  EXPECT_FLOAT_EQ(DlgAlert::tipText(box->getContentLayout())->getFontSize(), 28);
  engine::Node* number = box->getContentLayout()->getChildByName("btn_service_number");
  ASSERT_TRUE(number);
  EXPECT_EQ(textOf(number->findDescendant("text")), "400-000-0000") << "the shipped service number";
  {
    // The number is read on its own line under the tip, not over it.
    auto box2 = [](engine::Node& n) {
      engine::Vec2 lo = n.convertToWorldSpace({0, 0}), hi = n.convertToWorldSpace({n.getContentSize().width, n.getContentSize().height});
      return std::pair{lo, hi};
    };
    auto [tipLo, tipHi] = box2(*DlgAlert::tipText(box->getContentLayout()));
    auto [numLo, numHi] = box2(*number->findDescendant("text"));
    // The tip's box is taller than its one line, which sits in its middle.
    const float line = DlgAlert::tipText(box->getContentLayout())->getAutoRenderSize().height;
    EXPECT_LE(numHi.y, (tipLo.y + tipHi.y) / 2 - line / 2 + 0.5f);
    EXPECT_NEAR((numLo.x + numHi.x) / 2, (tipLo.x + tipHi.x) / 2, 1);
  }
  EXPECT_TRUE(box->node("btn_only_one")->isVisible());
  EXPECT_FALSE(box->node("btn_confirm")->isVisible());

  // The tap aims at the text child because the button itself is a bare node that holds the text
  // and its underline.
  tapNode(number->findDescendant("text"));
  driver.advance(0.5);
  EXPECT_EQ(dialogs<DlgAlert>().size(), 2u) << "the call prompt opens";
  // The prompt is closed first, so that the tap outside meets the failure alert and not the prompt
  // above it.
  dialogs<DlgAlert>().back()->closeDialog();

  tapOutside();
  EXPECT_FALSE(box->isClosed());
  EXPECT_FALSE(driver.director.isEnded());
  tapNode(box->node("btn_only_one"));
  EXPECT_TRUE(driver.director.isEnded());
}

}  // namespace
}  // namespace hall
