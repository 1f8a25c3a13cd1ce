/*
 * Drives the form with simulated taps and typing, and collects its toasts and error tips to
 * compare with what each input should produce. The fixture opens a form on its own player, bus and
 * counters, and sets no user center, so the tests watch the checks, the countdown and the dialog
 * rather than a request. The counters run on the driver's scheduler, so advancing the driver moves
 * them together with the form's own timer.
 */
#include "app/newHall/childLayer/PhoneRegisterLayer.h"

#include <gtest/gtest.h>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/main/model/MsgBurialData.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace hall {
namespace {

using Type = PhoneRegisterLayer::OpenType;

class PhoneForm : public testing::ThemedAppUiTest {
 protected:
  void SetUp() override {
    ThemedAppUiTest::SetUp();
    fw().toast = [this](std::string_view t) { toasts.emplace_back(t); };
    ctx->bus.addMsgCallBack(owner, MSG_SHOW_ERROR_TIPS,
                            [this](std::string_view, const MsgArgs& a) { tips.push_back(a[0].asInt()); });
    cool.init();
  }
  void TearDown() override {
    if (form) form->removeFromParent();
    // The form's destructor may still reach the framework's scheduler, so the form has to go
    // before the base fixture is torn down.
    form.reset();
    ThemedAppUiTest::TearDown();
  }
  // Replaces any form still open, while the counters carry over. That lets a test open two forms
  // against the same running count.
  PhoneRegisterLayer& open(std::optional<Type> type = Type::Register) {
    if (form) form->removeFromParent();
    UserCenterServices s{player, ctx->bus};
    s.cool = &cool;
    form = PhoneRegisterLayer::create(fw(), s, type);
    EXPECT_TRUE(form);
    scene->addChild(form);
    return *form;
  }
  void type(std::string_view field, std::string_view text) {
    dynamic_cast<engine::TextField*>(form->node(field))->setString(std::string(text));
  }
  // The hundredth of a second stays far below the one-second tick, so a tap does not move a
  // countdown.
  void press(std::string_view name) {
    driver.tapAt(engine::testing::UiDriver::centreOf(*form->node(name)));
    driver.advance(0.01);
  }
  engine::Button* codeButton() { return dynamic_cast<engine::Button*>(form->node("button_getVerificatBtn")); }

  Player player;
  SmsCoolTimeList cool{driver.director.scheduler()};
  MsgOwner owner;
  std::shared_ptr<PhoneRegisterLayer> form;
  std::vector<std::string> toasts;
  std::vector<std::int64_t> tips;
};

TEST_F(PhoneForm, TheNumberIsCheckedBeforeACodeIsAskedAndARefusalStartsNoCountdown) {
  struct Case {
    std::string phone;
    std::optional<std::string> toast;
    std::optional<std::int64_t> tip;
  };
  // Nine digits lack 2 and one digit lacks 10, each told by toast. The eleven-character number is
  // past the length toast, and the empty field skips it, so those get tip 228 from the full check,
  // as does the number starting with 0.
  for (const Case& c : {Case{"139123456", "你输入的号码缺少2位数字", {}}, Case{"1", "你输入的号码缺少10位数字", {}},
                        Case{"12912345678", {}, 228}, Case{"0391234567", {}, 228}, Case{"", {}, 228}}) {
    toasts.clear();
    tips.clear();
    open();
    type("textField_phoneField", c.phone);
    press("button_getVerificatBtn");
    EXPECT_EQ(toasts, c.toast ? std::vector<std::string>{*c.toast} : std::vector<std::string>{}) << c.phone;
    EXPECT_EQ(tips, c.tip ? std::vector<std::int64_t>{*c.tip} : std::vector<std::int64_t>{}) << c.phone;
    // Slot 1 is the registration counter; it must stay at 0 when no request went out.
    EXPECT_EQ(cool.get(1), 0) << c.phone;
    EXPECT_TRUE(codeButton()->isEnabled()) << c.phone;
  }
}

TEST_F(PhoneForm, TheSubmissionTestsTheCodeThenThePasswordThenTheRepeat) {
  struct Case {
    std::string code, password, again;
    std::optional<std::string> toast;
    std::optional<std::int64_t> tip;
  };
  // Each case also breaks nothing before the check it aims at. The first has a four-byte code
  // along with a bad password and repeat, and the code's toast must win. The second has digits
  // alone as password, and the third differs in the last character.
  for (const Case& c : {Case{"1234", "12", "34", "请输入验证码！", {}},
                        Case{"12345", "38276154", "38276154", {}, 1108},
                        Case{"12345", "abc12345", "abc12346", "两次密码输入不同！", {}}}) {
    toasts.clear();
    tips.clear();
    open();
    type("textField_phoneField", "13912345678");
    type("textField_verificatField", c.code);
    type("textField_passwordField", c.password);
    type("textField_rePasswordField", c.again);
    press("button_registerBtn");
    if (c.toast) {
      EXPECT_EQ(toasts, std::vector<std::string>{*c.toast}) << c.code << " " << c.password;
    }
    if (c.tip) {
      EXPECT_EQ(tips, std::vector<std::int64_t>{*c.tip}) << c.password;
    }
    EXPECT_FALSE(fw().hasLoadingDialog()) << "nothing was sent";
  }
  // A good form waits for its answer.
  open();
  type("textField_verificatField", "246810");
  type("textField_passwordField", "abc12345");
  type("textField_rePasswordField", "abc12345");
  press("button_registerBtn");
  // submit raises the dialog before it looks for a center, so this holds with the fixture's
  // services too.
  EXPECT_TRUE(fw().hasLoadingDialog());
}

TEST_F(PhoneForm, AFormOpenedMidCountShowsTheRestAndFreesTheButtonAtZero) {
  // The count is set before the form opens: after one second the label must read 3 - 1 = 2.
  cool.setSmsCoolTimeList(3, 1);
  open();
  EXPECT_FALSE(codeButton()->isEnabled());
  driver.advance(1.0, 1.0);
  auto* left = dynamic_cast<engine::Text*>(form->node("text_missTimeLable"));
  EXPECT_TRUE(left->isVisible());
  EXPECT_FALSE(form->node("image_showGet")->isVisible());
  EXPECT_EQ(left->getString(), "2");
  // Two seconds bring the count from 2 to 0; the third is spare, so the form's tick has surely
  // seen the 0.
  for (int i = 0; i < 3; ++i) driver.advance(1.0, 1.0);
  EXPECT_TRUE(codeButton()->isEnabled());
  EXPECT_FALSE(left->isVisible());
  EXPECT_TRUE(form->node("image_showGet")->isVisible());
  EXPECT_FALSE(form->ticking());
}

TEST_F(PhoneForm, TheResetModeUsesTheFindPasswordCodeAndItsOwnCounter) {
  // Slot 1 is kept busy for both forms: the reset form reads another slot and starts enabled, the
  // registration form reads this one and starts disabled.
  cool.setSmsCoolTimeList(30, 1);
  open(Type::Reset);
  EXPECT_EQ(form->noticeType(), 3);
  EXPECT_TRUE(codeButton()->isEnabled()) << "counter 1 is the registration's";
  open(Type::Register);
  EXPECT_EQ(form->noticeType(), 2);
  EXPECT_FALSE(codeButton()->isEnabled());
}

}  // namespace
}  // namespace hall
