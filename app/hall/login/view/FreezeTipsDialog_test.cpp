/*
 * Drives the notice both directly and through the scene's abnormal-account callback. Direct
 * creation is enough to check the arrangement. The scene route is needed where the protection flag
 * matters, because the scene sets it and closing the notice must clear it. Taps and bus messages
 * then stand for the player and for a finished unfreeze.
 */
#include "app/hall/login/view/FreezeTipsDialog.h"

#include <gtest/gtest.h>

#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/view/PhoneVerifyDialog.h"
#include "app/hall/login/view/testsupport/ProtectionUiTest.h"

namespace hall {
namespace {

using engine::Value;

class FreezeTips : public testing::ProtectionUiTest {
 protected:
  // Takes the scene's own route: reason 1 opens this notice. The clock is advanced before the
  // dialogs are listed; the newest one is returned, or null if none opened.
  std::shared_ptr<FreezeTipsDialog> openByScene(const std::string& phone) {
    scene->accountUnnormalCallback(MSG_ACCOUNT_UNNORMAL,
                                   Value::record({{"m_nVerifyReason", 1}, {"m_strPhone", phone}}));
    driver.advance(0.5);
    auto shown = dialogs<FreezeTipsDialog>();
    return shown.empty() ? nullptr : shown.back();
  }
};

TEST_F(FreezeTips, ThePhoneDecidesTheItemsAndTheirNumbers) {
  struct Row {
    const char* phone;
    bool phoneItem;
    // The item number follows from what is visible: hiding the phone item makes the call number 2
    // instead of 3.
    const char* callText;
    float callY;
  } rows[] = {{"", false, "2.致电客服：", 155}, {"13800138000", true, "3.致电客服：", 108}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.phone);
    auto d = FreezeTipsDialog::create(*ctx, row.phone);
    d->showDialog();
    EXPECT_EQ(d->node("phone_ver")->isVisible(), row.phoneItem);
    engine::Node* call = d->node("phone_call");
    EXPECT_FLOAT_EQ(call->getPosition().y, row.callY);
    EXPECT_EQ(textOf(call->findDescendant("txt_3")), row.callText);
    auto* number = call->findDescendant("txt_2");
    EXPECT_EQ(textOf(number), "400-000-0000") << "the shipped service number";
    auto* item = call->findDescendant("txt_3");
    // Half a unit of slack absorbs rounding in the measured width.
    EXPECT_GE(number->getPosition().x, item->getPosition().x + item->getContentSize().width - 0.5f)
        << "the number follows its item's text";
    d->closeDialog();
  }
}

TEST_F(FreezeTips, ThePhoneItemOpensTheUnfreezeAboveTheNotice) {
  auto notice = openByScene("13800138000");
  ASSERT_TRUE(notice);
  tapNode(notice->node("phone_ver")->findDescendant("txt_btn"));
  driver.advance(0.5);
  auto verify = dialogs<PhoneVerifyDialog>();
  ASSERT_EQ(verify.size(), 1u);
  EXPECT_EQ(verify[0]->kind(), PhoneVerifyDialog::phone_freeze);
  EXPECT_EQ(textOf(verify[0]->node("txt_number")), "13800138000");
  EXPECT_FALSE(notice->isClosed());

  // A passed unfreeze closes the notice, which clears the protection flag.
  verify[0]->closeDialog();
  // this-> is required, because the local vector verify hides the fixture's method of that name.
  EXPECT_TRUE(this->verify().getOpenViewFlag()) << "the inner dialog does not touch the flag";
  ctx->bus.sendMsg(MSG_FREEZE_CLOSE);
  EXPECT_TRUE(notice->isClosed());
  EXPECT_FALSE(this->verify().getOpenViewFlag());
  // The closed notice must have dropped its subscription; a second message may neither reach it
  // nor end the application.
  ctx->bus.sendMsg(MSG_FREEZE_CLOSE);  // with no notice open: nothing
  EXPECT_FALSE(driver.director.isEnded());
}

TEST_F(FreezeTips, TapsOutsideStayAndTheCloseButtonEndsTheApplication) {
  auto notice = openByScene("");
  ASSERT_TRUE(notice);
  tapOutside();
  EXPECT_FALSE(notice->isClosed());
  // Unlike the close message, which leaves the application running in the test above, this button
  // also ends the director.
  tapNode(notice->node("btn_close"));
  EXPECT_TRUE(notice->isClosed());
  EXPECT_FALSE(verify().getOpenViewFlag());
  EXPECT_TRUE(driver.director.isEnded());
}

}  // namespace
}  // namespace hall
