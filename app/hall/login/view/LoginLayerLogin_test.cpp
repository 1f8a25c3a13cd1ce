// The login part of the start-up layout with the hall core loaded: the
// buttons and their guards, the WeChat paths, the re-login alerts.
#include <gtest/gtest.h>

#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/ui/LoadingView.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/ToolKitChannel.h"
#include "app/hall/base/util/WechatAuthorizeGate.h"
#include "app/hall/login/view/LoginLayer.h"
#include "app/hall/login/view/LoginLayerScene.h"
#include "app/hall/userinfo/view/UserProtoLayer.h"
#include "app/newHall/message/LoginController.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace hall::login {
namespace {

// A login is recognised by this log line, which has to match the controller's text exactly; if the
// wording changes, logins() stays at 0.
constexpr std::string_view kLoginStarted = "LoginController: connecting the login server";

// Being both an engine scene and a LoginLayerScene, it lets the layer's dynamic_cast succeed, so
// the preload guard really runs. loaded starts true so that tests not concerned with the preload
// pass it. The null controller does no harm, because the login part takes its controller from the
// context.
struct HostScene : engine::Scene, LoginLayerScene {
  bool loaded = true;
  LoginController* logonController() const override { return nullptr; }
  bool isLoadResCompleted() const override { return loaded; }
};

// Runs the layer against a real login controller, while the WeChat answer and the screen requests
// are captured. A test drives the layer by taps or direct calls, then reads opened,
// authorisations, the log and the dialogs to see what came of it.
class LoginLayerLoginTest : public hall::testing::AppUiTest {
 protected:
  void SetUp() override {
    AppUiTest::SetUp();
    makeLoginServices();
    // The login server is set to the loopback host, so a started login doesn't leave the machine.
    ctx->conf.LOGIN_SERVER_IP = "127.0.0.1";
    ctx->conf.LOGIN_SERVER_PORT = "1";
    // An empty weak pointer stands for the scene hooks: the controller has no scene to report to
    // here.
    ctx->loginController = std::make_shared<LoginController>(*ctx, std::weak_ptr<LoginSceneHooks>());
    // WeChat answers when the test says so.
    ctx->wechatAuthorize = std::make_unique<WechatAuthorizeGate>(
        driver.director.scheduler(), [this](std::function<void(bool)> done) {
          // Counts the requests the gate lets through, not the calls made on the layer.
          ++authorisations;
          // Keeping the callback lets a test choose the moment of the answer, even after the layer
          // has been destroyed.
          answer = std::move(done);
        });
    bus.emplace();
    // The listener records the request's first argument, so a button can be judged by its message
    // without opening the screen.
    ctx->bus.addMsgCallBack(*bus, MSG_GOTO_STACK_LAYER,
                            [this](std::string_view, const MsgArgs& a) { opened.push_back(a.at(0)); });
    // The host goes in as the scene, which makes host.loaded the switch for the preload guard.
    layer = LoginLayer::create(*ctx->ui, {1280, 720}, ctx->conf, &host, ctx.get());
    ASSERT_TRUE(layer);
    scene->addChild(layer);
  }
  void TearDown() override {
    // The layer refers to the context and the listener captures this fixture, so both are released
    // before the base fixture takes its own parts down.
    layer.reset();
    bus.reset();
    AppUiTest::TearDown();
  }
  // The count runs over the whole test, so a test with several rounds has to compare it with an
  // earlier value.
  std::size_t logins() const { return log.count(kLoginStarted); }
  int loginType() const { return ToolKitChannel::getLoginType(*ctx->userDefault); }
  // addAccData takes no argument, so the new record has to be filled in before the call.
  void storeAccount(const char* name, const char* password, const char* type) {
    auto& store = ctx->loginController->gameDataCtl();
    AccountPtr acc = store.getNewAccount();
    acc->account = name;
    acc->password = password;
    acc->loginType = type;
    store.addAccData();
  }
  std::vector<std::string> alertTexts() const {
    std::vector<std::string> out;
    // Alerts without a tip text node are left out, so the result can be shorter than the list of
    // open dialogs.
    for (auto& box : dialogs<DlgAlert>())
      if (engine::Text* t = DlgAlert::tipText(box->getContentLayout())) out.push_back(t->getString());
    return out;
  }
  bool shown(std::string_view name) const { return layer->node(name)->isVisible(); }

  HostScene host;
  std::shared_ptr<LoginLayer> layer;
  std::optional<MsgOwner> bus;
  std::vector<engine::Value> opened;
  int authorisations = 0;
  std::function<void(bool)> answer;
};

TEST_F(LoginLayerLoginTest, LoginTypeShowsTheGuestButtonOnDesktopsAndWechatOnPhones) {
  struct Case {
    int target;
    bool guest;
  } cases[] = {{native::TargetPlatform::Linux, true},
               {native::TargetPlatform::Windows, true},
               {native::TargetPlatform::Android, false},
               {native::TargetPlatform::IPhone, false}};
  // Each platform gets a fresh layer, because showLoginType shows a button but hides none: a
  // reused layer would still carry the button of the previous row.
  for (const auto& c : cases) {
    bridge->setTargetPlatform(c.target);
    auto fresh = LoginLayer::create(*ctx->ui, {1280, 720}, ctx->conf, nullptr, ctx.get());
    fresh->showLoginType();
    EXPECT_TRUE(fresh->node("protol_layout")->isVisible());
    EXPECT_TRUE(fresh->node("bg_layout")->isVisible());
    EXPECT_EQ(fresh->node("touristBtn")->isVisible(), c.guest) << c.target;
    EXPECT_EQ(fresh->node("weChatBtn")->isVisible(), !c.guest) << c.target;
    // The account login stays hidden after showLoginType on each platform; it takes the separate
    // call below to show it.
    EXPECT_FALSE(fresh->node("logon_node")->isVisible());
    fresh->showLoginWayView();
    EXPECT_TRUE(fresh->node("logon_node")->isVisible());
  }
}

TEST_F(LoginLayerLoginTest, GuestButtonLogsInOnlyPastBothGuards) {
  layer->showLoginType();
  // The first guard: with the preload unfinished, the tap must bring the short waiting dialog and
  // no login.
  host.loaded = false;
  ASSERT_TRUE(driver.tap("touristBtn"));
  ASSERT_TRUE(fw().hasLoadingDialog());
  auto* wait = dynamic_cast<ZxrLoadingDialog*>(fw().loadingDialog().get());
  ASSERT_TRUE(wait);
  EXPECT_EQ(wait->text(), LoginLayer::kStillLoading);
  EXPECT_DOUBLE_EQ(wait->duration(), 1.5);
  EXPECT_EQ(logins(), 0u);

  // The second guard: loading is done, so now the withdrawn agreement alone has to stop the tap
  // and raise the toast.
  host.loaded = true;
  fw().removeLoadingDialog();
  driver.tap("check");  // the agreement withdrawn
  ASSERT_FALSE(layer->checkSelect());
  driver.tap("touristBtn");
  EXPECT_EQ(toasts(), std::vector<std::string>{std::string(LoginLayer::kNoAgreement)});
  EXPECT_EQ(logins(), 0u);

  driver.tap("check");
  driver.tap("touristBtn");
  // Exactly one login after three taps, which means the two earlier ones were stopped and not
  // merely postponed.
  EXPECT_EQ(logins(), 1u);
  EXPECT_FALSE(layer->isClickLogin());  // only the WeChat button marks it
}

TEST_F(LoginLayerLoginTest, AccountServiceAndAgreementButtons) {
  layer->showLoginWayView();
  driver.tap("account_login_btn");
  driver.tap("service_btn");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0]["layer"].asString(), LoginLayer::kAccountLoginLayer);
  EXPECT_EQ(opened[0]["dataTable"]["name"].asString(), "登录账号");
  EXPECT_EQ(opened[1]["layer"].asString(), LoginLayer::kCustomerServiceLayer);
  // The service screen gets no data, but the table must still be a record and not a null value.
  EXPECT_TRUE(opened[1]["dataTable"].isRecord());
  for (const auto& o : opened) EXPECT_EQ(o["direction"].asInt(), DIRECTION::HORIZONTAL);

  layer->node("protol_layout")->setVisible(true);
  driver.tap("userProto_layout");
  EXPECT_EQ(dialogs<UserProtoLayer>().size(), 1u);
}

TEST_F(LoginLayerLoginTest, BeforeTheHallCoreLoadsTheButtonsDoNothing) {
  // Clearing this one flag is enough to make appLoaded() false, although the context and the UI
  // framework are still there.
  ctx->busLoaded = false;
  layer->showLoginWayView();
  layer->showLoginType();
  driver.tap("service_btn");
  driver.tap("account_login_btn");
  driver.tap("touristBtn");
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(logins(), 0u);
  driver.tap("check");
  EXPECT_FALSE(layer->checkSelect());  // still recorded
  // Put back so that the tear-down finds the context as SetUp left it.
  ctx->busLoaded = true;
}

// Each row gives the stored login type and the latest account record, then the expected type,
// authorisations and logins. The row with account "o" has one byte, below the minimum of two, so
// it expects one authorisation and no login; "oWx123" passes and expects the reverse.
TEST_F(LoginLayerLoginTest, WechatButtonByStoredLoginType) {
  struct Case {
    const char* what;
    int storedType;
    const char *account, *password, *recordType;
    int typeAfter, authorisations;
    std::size_t logins;
  } cases[] = {
      {"first WeChat login", GlobalDefine::LoginType::none, nullptr, nullptr, nullptr, GlobalDefine::LoginType::wx, 1, 0},
      {"stored session", GlobalDefine::LoginType::wx, "oWx123", "token-1", AccountRecord::kWx, GlobalDefine::LoginType::wx, 0, 1},
      {"session too short", GlobalDefine::LoginType::wx, "o", "token-1", AccountRecord::kWx, GlobalDefine::LoginType::wx, 1, 0},
      {"last record not WeChat", GlobalDefine::LoginType::wx, "dev01", "abc", AccountRecord::kZxr, GlobalDefine::LoginType::wx, 1, 0},
      {"account login type", GlobalDefine::LoginType::zxr, nullptr, nullptr, nullptr, GlobalDefine::LoginType::zxr, 0, 0},
  };
  // The rows share one account store and their order matters: a record added by one row is still
  // there for the next. The last row adds none, and its zxr type ends the tap before the records
  // are looked at.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    authorisations = 0;
    // Logins are counted from the log, which keeps the lines of earlier rows, so each row measures
    // the difference.
    const std::size_t before = logins();
    // Cleared so that the session found at the end of a row can't be one left by an earlier row.
    ctx->wxUserInfor.reset();
    ctx->userDefault->setInteger(ToolKitChannel::kLoginTypeKey, c.storedType);
    if (c.account) storeAccount(c.account, c.password, c.recordType);
    // A fresh gate each time: the cool-down would drop a second tap.
    ctx->wechatAuthorize = std::make_unique<WechatAuthorizeGate>(
        driver.director.scheduler(), [this](std::function<void(bool)> done) {
          ++authorisations;
          answer = std::move(done);
        });
    // No row calls answer, so a login counted here can come only from the stored session.
    layer->setWxLoginBtn();
    EXPECT_TRUE(layer->isClickLogin());
    EXPECT_EQ(loginType(), c.typeAfter);
    EXPECT_EQ(authorisations, c.authorisations);
    EXPECT_EQ(logins() - before, c.logins);
    if (c.logins) {
      ASSERT_TRUE(ctx->wxUserInfor);
      EXPECT_EQ(ctx->wxUserInfor->wx_loginType, GlobalDefine::wxLoginType::localToken);
      EXPECT_EQ(ctx->wxUserInfor->openid, c.account);
      EXPECT_EQ(ctx->wxUserInfor->token, c.password);
    }
  }
}

TEST_F(LoginLayerLoginTest, AuthorisationSuccessWaitsAndLogsInFailureOffersAccountsOnReviewBuilds) {
  layer->wxAuthorizelogin();
  ASSERT_TRUE(answer);
  // The success path puts up the 30-second waiting dialog and starts the login within this same
  // call.
  answer(true);
  EXPECT_EQ(logins(), 1u);
  auto* wait = dynamic_cast<ZxrLoadingDialog*>(fw().loadingDialog().get());
  ASSERT_TRUE(wait);
  EXPECT_DOUBLE_EQ(wait->duration(), 30);
  EXPECT_EQ(wait->text(), "加载中，请稍等…");

  // The gate drops requests during its cool-down. Without this step the next call would not
  // replace answer, and the test would call the old callback again.
  driver.advance(WechatAuthorizeGate::kCoolDownSeconds + 0.1);
  layer->wxAuthorizelogin();
  answer(false);
  // A failed authorisation on an ordinary build must leave the account login hidden.
  EXPECT_FALSE(shown("logon_node"));

  ctx->conf.IS_IOS_TS = true;
  driver.advance(WechatAuthorizeGate::kCoolDownSeconds + 0.1);
  layer->wxAuthorizelogin();
  answer(false);
  EXPECT_TRUE(shown("logon_node"));
  // Still the one login from the success: neither failure may add another.
  EXPECT_EQ(logins(), 1u);
}

TEST_F(LoginLayerLoginTest, AnAnswerAfterTheLayerWentDoesNothing) {
  layer->wxAuthorizelogin();
  // Both owners must let go, the scene and the fixture's own pointer. With either left, the weak
  // pointer in the callback would still lock and a login would follow.
  layer->removeFromParent();
  layer.reset();
  answer(true);
  EXPECT_EQ(logins(), 0u);
}

TEST_F(LoginLayerLoginTest, ReloginAlertsComeByBroadcastUntilTheLayerIsCleanedUp) {
  layer->setMsgListener();
  layer->setMsgListener();  // once is enough
  ctx->bus.sendMsg(MSG_RE_BIND_WX);
  driver.advance(0.5);  // grown in
  // One text although the listeners were set twice, which shows that the second call replaced the
  // first set.
  ASSERT_EQ(alertTexts(), std::vector<std::string>{"您的微信号已解绑，您需要用微信重新登录！"});
  // Set to another type first, so that the change to wx below can only come from the alert's
  // button.
  ctx->userDefault->setInteger(ToolKitChannel::kLoginTypeKey, GlobalDefine::LoginType::zxr);
  driver.tap("btn_confirm");  // "重新登录"
  EXPECT_EQ(loginType(), GlobalDefine::LoginType::wx);
  EXPECT_EQ(authorisations, 1);
  // Gives the closed alert time to disappear before the list is read.
  driver.advance(0.5);
  EXPECT_TRUE(alertTexts().empty());

  ctx->bus.sendMsg(MSG_RE_CREATE_VISITOR);
  ctx->bus.sendMsg(MSG_LOGIN_ERROR_CLOSE_GAME);
  EXPECT_EQ(alertTexts(), (std::vector<std::string>{"密码验证错误，请联系客服",
                                                    "登录出错，请联系客服或者关闭游戏重新登录！"}));

  // The fixture's pointer keeps the layer alive after the removal. That the next broadcast adds no
  // third alert is therefore due to the dropped listeners and not to the layer's destruction.
  layer->removeFromParent();  // the clean-up drops the listeners
  ctx->bus.sendMsg(MSG_RE_BIND_WX);
  EXPECT_EQ(alertTexts().size(), 2u);
}

TEST_F(LoginLayerLoginTest, ExitAlertsCloseOnlyByTheirButtonWhichEndsTheApplication) {
  // Pointers to members let one loop put both alerts through the same checks.
  struct Case {
    void (LoginLayer::*show)();
    const char* title;
    const char* button;
  } cases[] = {{&LoginLayer::onCreateVisitorAccount, "提示", "退出"}, {&LoginLayer::onCloseGame, "出错提示", "关闭"}};
  for (const auto& c : cases) {
    // Closes the alert of the previous round; otherwise the count of 1 below would fail in the
    // second round.
    for (auto& d : dialogs<DlgAlert>()) d->closeDialog();
    driver.advance(0.5);
    ((*layer).*c.show)();
    driver.advance(0.5);
    auto boxes = dialogs<DlgAlert>();
    ASSERT_EQ(boxes.size(), 1u);
    auto* title = dynamic_cast<engine::Text*>(boxes[0]->node("label_title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->getString(), c.title);
    auto* only = dynamic_cast<engine::Button*>(boxes[0]->node("btn_only_one"));
    ASSERT_TRUE(only && only->isVisible());
    EXPECT_EQ(only->getTitleText(), c.button);
    // A tap outside must neither close the alert nor end the application, so the box count and the
    // director are both checked afterwards.
    driver.tapAt({5, 5});  // beside the box
    driver.advance(0.5);
    EXPECT_EQ(dialogs<DlgAlert>().size(), 1u);
    EXPECT_FALSE(driver.director.isEnded());
  }
  // Pressed once, after the loop, on the alert that onCloseGame left open: it ends the director,
  // which the rounds above still needed.
  driver.tap("btn_only_one");
  EXPECT_TRUE(driver.director.isEnded());
}

}  // namespace
}  // namespace hall::login
