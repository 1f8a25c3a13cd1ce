/*
 * Opens each alert in turn on a themed driver and checks it from three sides: the node texts, the
 * rendered pixels and the effect of a tap. One table supplies the opening call and the expected
 * wording, so a new alert needs a row and a higher final count. The exit callback is shared by the
 * rows and merely counts.
 */
#include "app/hall/login/view/LoginAlerts.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/hall/base/ui/MessageBox.h"
#include "app/look/Theme.h"
#include "app/testsupport/ThemedDriver.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/nodes/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

class LoginAlertsTest : public testing::UiFrameworkTest {
 protected:
  // The base fixture comes first because it provides the driver. The theme is applied for drawing
  // and loaded a second time for its colours, which the pixel checks compare against. A fatal
  // failure here skips the test body.
  void SetUp() override {
    UiFrameworkTest::SetUp();
    ASSERT_TRUE(testing::applyPackagedTheme(driver));
    std::string why;
    theme = Theme::load(driver.files, &why);
    ASSERT_TRUE(theme) << why;
  }
  // Adds up the three channel differences and ignores alpha. Differences of 20, 20 and 19 give 59
  // and pass; three times 20 gives 60 and fails.
  static bool near(engine::Color4B a, engine::Color4B b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 60;
  }
  std::optional<Theme> theme;
};

// Each alert of the login road drawn with the theme: its text, one button
// in the confirm skin, the tips sheet in the light panel skin, the scene
// darkened behind it.
TEST_F(LoginAlertsTest, EachAlertShowsItsTextOneConfirmButtonAndTheSkins) {
  struct Case {
    const char* png;
    std::function<std::shared_ptr<DlgAlert>()> show;
    std::string title, text, button;
  };
  int exits = 0;
  auto exit = [&] { ++exits; };
  const std::vector<Case> cases = {
      {"login_alert_maintenance", [&] { return loginAlerts::showWebMaintenance(fw, "22:00", "23:30", exit); },
       "维护通知", "游戏正在更新维护，预计维护时间：22:00-23:30", "确定"},
      {"login_alert_server_maintenance",
       [&] { return loginAlerts::showServerMaintenance(fw, "12月26日22:00", "12月27日02:00", exit); }, "提示",
       "服务器维护中，预计维护时间:\n12月26日22:00~12月27日02:00", "确定"},
      {"login_alert_frozen", [&] { return loginAlerts::showFrozen(fw, exit); }, "异常提示",
       "账号已被冻结，请退出游戏，如有疑问，请联系客服", "确认"},
      {"login_alert_failure", [&] { return loginAlerts::showLoginFail(fw, exit); }, "提示",
       "登录服务器失败，请检查您的网络", "确定"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png);
    auto box = c.show();
    driver.advance(0.5);
    ASSERT_FALSE(driver.renderPNG(c.png, {1280, 720}, {255, 255, 255, 255}).empty());
    EXPECT_EQ(dynamic_cast<engine::Text*>(box->node("label_title"))->getString(), c.title);
    std::string text;
    // The frozen-account alert uses the custom box, whose text is a label named "custom_tips"; the
    // others keep theirs in the node tipText finds.
    if (auto* custom = dynamic_cast<engine::Label*>(box->getContentLayout()->findDescendant("custom_tips")))
      text = custom->getString();
    else
      text = DlgAlert::tipText(box->getContentLayout())->getString();
    EXPECT_EQ(text, c.text);
    auto* only = dynamic_cast<engine::Button*>(box->node("btn_only_one"));
    ASSERT_TRUE(only && only->isVisible());
    EXPECT_EQ(only->getTitleText(), c.button);
    EXPECT_FALSE(box->node("btn_confirm")->isVisible());
    EXPECT_FALSE(box->node("btn_cancle")->isVisible());

    // Off the title text: the button's left end, the sheet's lower-left corner.
    const engine::Vec2 button = only->convertToWorldSpace({18, only->getContentSize().height / 2});
    EXPECT_TRUE(near(driver.readPixel(button), theme->color("confirm"))) << "button skin";
    engine::Node* sheet = box->node("img_content");
    const engine::Vec2 inSheet = sheet->convertToWorldSpace({40, 40});
    EXPECT_TRUE(near(driver.readPixel(inSheet), theme->color("panelLight"))) << "tips sheet skin";
    // The frame is rendered on white, so a red value under 200 near the corner shows that
    // something dark lies over it.
    EXPECT_LT(driver.readPixel({20, 20}).r, 200) << "the backdrop darkens the scene";

    driver.tapAt(engine::testing::UiDriver::centreOf(*only));
    EXPECT_FALSE(box->isClosed()) << "the button only exits";
    // The button leaves the box open, so it is closed by hand before the next alert is opened and
    // rendered.
    box->closeDialog();
    driver.advance(0.1);
  }
  // One tap on each of four boxes; a button wired to nothing, or firing twice, would change the
  // sum.
  EXPECT_EQ(exits, 4);
}

}  // namespace
}  // namespace hall
