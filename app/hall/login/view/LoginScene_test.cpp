/*
 * Runs a LoginScene frame by frame against closed ports and checks what reaches its screen, its
 * dialogs and the login controller. The fixture first rewrites the endpoint files, then enter()
 * builds a scene around a FakeScreen and lets frames pass. From there a test calls the scene's
 * steps itself or sends messages on the bus, and reads the recorded calls, the alerts and the
 * toasts. The members login and screen refer to the scene entered last, so a pointer taken before
 * another enter() belongs to an older scene. Settings that creating a scene rereads have to be set
 * after create().
 */
#include "app/hall/login/view/LoginScene.h"

#include <gtest/gtest.h>

#include <ctime>

#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/ui/LoadingView.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/TextTips.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/login/view/LoginAlerts.h"
#include "app/hall/login/view/SelectServerDlg.h"
#include "app/newHall/rootLayer/LoginLayer.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/nodes/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

// Records what the scene asks of its screen, in order.
class FakeScreen final : public LoginScreen {
 public:
  std::shared_ptr<engine::Node> node() override { return node_; }
  // Flags are written as 1 or 0 into the recorded text, so one string comparison covers both the
  // call and its argument.
  void showPakcageInfo(bool show) override { calls.push_back(std::string("showPakcageInfo ") + (show ? "1" : "0")); }
  void setMsgListener() override { calls.push_back("setMsgListener"); }
  void setBottomVisible(bool v) override { calls.push_back(std::string("setBottomVisible ") + (v ? "1" : "0")); }
  void setProgressLayoutVisible(bool v) override {
    calls.push_back(std::string("setProgressLayoutVisible ") + (v ? "1" : "0"));
  }
  void showProgress(std::string_view p) override { calls.push_back("showProgress " + std::string(p)); }
  // The text is appended as it comes. An empty tip is therefore recorded as "showBigTipsStr " with
  // the trailing space, which the expectations have to repeat.
  void showBigTipsStr(std::string_view t) override { calls.push_back("showBigTipsStr " + std::string(t)); }
  void showLoginWayView() override { calls.push_back("showLoginWayView"); }
  void setWxLoginBtn() override { calls.push_back("setWxLoginBtn"); }

  std::vector<std::string> calls;
  std::shared_ptr<engine::Node> node_ = engine::Node::create();
};

// Formats in the time zone of the machine, so the expected alert texts are not tied to one zone.
// The buffer holds 64 bytes; strftime leaves its content undefined when a result does not fit, so
// a longer format needs a larger one.
std::string local(std::time_t t, const char* format) {
  char out[64];
  std::tm tm{};
  localtime_r(&t, &tm);
  std::strftime(out, sizeof out, format, &tm);
  return out;
}

class LoginSceneTest : public testing::AppUiTest {
 protected:
  void SetUp() override {
    AppUiTest::SetUp();
    makeLoginServices();
  }
  void configure() override {
    // Nothing answers: the login and web ports are closed ones.
    std::string dir = overDir() + "app/config/";
    ASSERT_TRUE(engine::FileUtils::createDirectories(dir));
    std::string endpoints = engine::FileUtils::readFile(std::string(HALL_PACKAGE_DIR) + "/res/app/config/endpoints.json").value();
    // The quotes belong to the pattern: just a complete "9000" string is replaced, not the same
    // digits inside a longer value. The packaged file is read and the changed copy goes to the
    // override directory.
    replaceAll(endpoints, "\"9000\"", "\"1\"");
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir + "endpoints.json", endpoints));
    std::string web = engine::FileUtils::readFile(std::string(HALL_PACKAGE_DIR) + "/res/app/config/HttpEndpoints.json").value();
    replaceAll(web, "127.0.0.1:9080", "127.0.0.1:1");
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir + "HttpEndpoints.json", web));
  }
  static void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the pattern is
    // not replaced again. The pattern must not be empty, since an empty one matches at every
    // position and the loop would not end.
    for (auto p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size())) text.replace(p, from.size(), to);
  }

  // A login scene with a fake screen, entered; preload not yet complete
  // unless frames pass.
  std::shared_ptr<LoginScene> enter(bool settle = true) {
    LoginScreens screens;
    // The factory also stores the new screen in the fixture, which is how a test gets at the calls
    // of a screen the scene asked for itself.
    screens.screen = [this](LoginScene&) {
      screen = std::make_shared<FakeScreen>();
      return screen;
    };
    screens.openServerPicker = [this](LoginScene&) { ++pickers; };
    login = LoginScene::create(*ctx, screens);
    driver.director.replaceScene(login);
    driver.scene = login;
    // The short advance enters the scene while the preload is still under way, and tests that need
    // this state pass false for settle. The further second lets the preload complete, and with it
    // the automatic login starts.
    driver.advance(0.02, 0.01);
    if (settle) driver.advance(1.0);
    return login;
  }
  // Tells that a connection object for the login server exists, not that it is connected. With the
  // port closed, this is the sign of an attempt to log in.
  bool loginConnecting() { return ctx->network->connections().connection(ConnectionId("LOGIN_SERVER")) != nullptr; }
  void setStoredType(int type) {
    ToolKit::setLoginType(*ctx->userDefault, type);
  }
  std::vector<std::shared_ptr<DlgAlert>> alerts() const {
    // The list is collected anew at each call from the dialogs the scene holds at that moment. It
    // is empty before the first enter(), and dialogs of other types are passed over.
    std::vector<std::shared_ptr<DlgAlert>> out;
    if (login)
      for (auto& d : login->getDialogs())
        if (auto a = std::dynamic_pointer_cast<DlgAlert>(d)) out.push_back(a);
    return out;
  }
  static std::string tipOf(const DlgAlert& a) {
    // An alert with content of its own may have no standard tip, which gives an empty string here;
    // the frozen account test reads its label by name for that reason.
    if (auto* t = DlgAlert::tipText(a.getContentLayout())) return t->getString();
    return {};
  }
  static std::string titleOf(const DlgAlert& a) {
    auto* t = dynamic_cast<engine::Text*>(a.node("label_title"));
    return t ? t->getString() : "";
  }
  static std::string buttonOf(const DlgAlert& a) {
    auto* b = dynamic_cast<engine::Button*>(a.node("btn_only_one"));
    // A hidden button counts as having no caption, so comparing the caption also proves that the
    // button is visible.
    return b && b->isVisible() ? b->getTitleText() : "";
  }
  std::vector<std::string> loginToasts() const {
    // Toasts are direct children of the scene and not among its dialogs, so alerts() does not see
    // them. Unlike alerts(), this needs a scene in login.
    std::vector<std::string> out;
    for (auto& c : login->getChildren())
      if (auto* t = dynamic_cast<SmallTipsDialog*>(c.get())) out.push_back(t->text());
    return out;
  }
  // An exit-only alert: its button ends the main loop, and neither the
  // backdrop nor the back key closes it.
  void expectExitOnly(const std::shared_ptr<DlgAlert>& a) {
    ASSERT_TRUE(a);
    driver.advance(0.5);
    driver.tapAt({8, 8});
    driver.advance(0.1);
    EXPECT_FALSE(a->isClosed()) << "a tap outside closes it";
    driver.pressKey(engine::KeyCode::Back);
    driver.advance(0.1);
    EXPECT_FALSE(a->isClosed()) << "the back key closes it";
    auto* button = dynamic_cast<engine::Widget*>(a->node("btn_only_one"));
    ASSERT_TRUE(button);
    // The director must still be running at this point, otherwise the check after the press could
    // not tell that the button ended it.
    EXPECT_FALSE(driver.director.isEnded());
    // The handler is called directly, so the result does not depend on where the button lies. The
    // director has ended afterwards, which is why tests call this helper as their last step.
    a->onTouchEvent(*button);
    EXPECT_TRUE(driver.director.isEnded()) << "its button does not exit";
  }

  std::shared_ptr<LoginScene> login;
  std::shared_ptr<FakeScreen> screen;
  int pickers = 0;
};

TEST_F(LoginSceneTest, EnteringShowsTheScreenPreloadsAndThenLogsInAutomatically) {
  enter(false);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->node_->getParent(), login.get());
  EXPECT_EQ(screen->node_->getLocalZOrder(), LoginScene::kScreenZOrder);
  // Guards the begin() + 4 below. More calls are allowed, because progress may already have been
  // reported during the first frames.
  ASSERT_GE(screen->calls.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(screen->calls.begin(), screen->calls.begin() + 4),
            (std::vector<std::string>{"showPakcageInfo 1", "setMsgListener", "setBottomVisible 1",
                                      "setProgressLayoutVisible 0"}));
  EXPECT_FALSE(login->isLoadResCompleted());
  EXPECT_FALSE(loginConnecting()) << "the login waits for the preload";
  EXPECT_EQ(ctx->loginController.get(), login->logonController());

  driver.advance(1.0);
  ASSERT_TRUE(login->isLoadResCompleted());
  // Ten sheets: nine progress steps, then completion at 100.
  std::vector<std::string> progress;
  for (auto& c : screen->calls)
    if (c.rfind("showProgress", 0) == 0) progress.push_back(c);
  ASSERT_EQ(progress.size(), 10u);
  // One sheet of ten gives 10, the ninth gives 90 at index 8, and the tenth entry comes from the
  // completion.
  EXPECT_EQ(progress.front(), "showProgress 10");
  EXPECT_EQ(progress[8], "showProgress 90");
  EXPECT_EQ(progress.back(), "showProgress 100");
  // Completion clears the big tip with an empty text. That this stays the last call shows that the
  // guest login asks nothing further of the screen.
  EXPECT_EQ(screen->calls.back(), "showBigTipsStr ");
  EXPECT_TRUE(loginConnecting()) << "no stored type: the controller connects for a guest";
  EXPECT_EQ(pickers, 0);
}

TEST_F(LoginSceneTest, ProgressIsTwoWideAndRoundsDown) {
  enter();
  screen->calls.clear();
  // 1 of 3 is 33.3 and becomes 33; 9 of 200 is 4.5 and becomes 4, padded with a space to two
  // places. Hence the two spaces in the second expected string.
  login->onLoading(3, 1, "a.plist");
  login->onLoading(200, 9, "b.plist");
  EXPECT_EQ(screen->calls, (std::vector<std::string>{"showProgress 33", "showProgress  4"}));
}

TEST_F(LoginSceneTest, TheMaintenanceCheckOutcomes) {
  const std::time_t start = 1700000000, end = 1700003600;
  struct Case {
    std::string what;
    engine::Value reply;
    std::optional<bool> before;  // webConnectFailed before
    // The state has three values, and unset is not the same as false. Where after equals before,
    // the scene must leave the state alone: a status of -1 may not turn unset into false, nor true
    // into anything else. The normal case starts from true so that the change to false can be
    // seen.
    std::optional<bool> after;
    std::string toast;
    bool maintenanceAlert;
  };
  const std::vector<Case> cases = {
      {"no reply", engine::Value(), std::nullopt, false, "获取服务器信息失败！", false},
      {"maintenance, digit strings",
       engine::Value::record({{"CurrentStatus", 1}, {"StartMaintainingTime", "1700000000"},
                              {"EndMaintainingTime", "1700003600"}}),
       false, true, "", true},
      {"maintenance, numbers",
       engine::Value::record({{"CurrentStatus", 1}, {"StartMaintainingTime", 1700000000},
                              {"EndMaintainingTime", 1700003600}}),
       std::nullopt, true, "", true},
      {"not configured", engine::Value::record({{"CurrentStatus", -1}}), std::nullopt, std::nullopt, "维护配置错误",
       false},
      {"not configured keeps an earlier failure", engine::Value::record({{"CurrentStatus", -1}}), true, true,
       "维护配置错误", false},
      {"normal", engine::Value::record({{"CurrentStatus", 0}}), true, false, "", false},
      {"unknown status", engine::Value::record({{"CurrentStatus", 7}}), true, true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter();
    // The scene's own check (to a closed port) has toasted by now.
    for (auto& child : std::vector<std::shared_ptr<engine::Node>>(login->getChildren()))
      if (dynamic_cast<SmallTipsDialog*>(child.get())) child->removeFromParent();
    // The scene's own check has already run, so the starting state of the case is set by hand
    // instead of relying on what that check left behind.
    login->logonController()->setWebConnectFailed(c.before);
    // A recorded connection failure would make status 0 raise the failure alert, and the count of
    // alerts below would be wrong.
    ASSERT_FALSE(login->logonController()->serverConnectFailed());
    // Puts up a loading dialog so that its removal by the status handler can be observed.
    ToolKit::addLoadingDialog(fw(), 10);
    login->onCheckServerStatus(c.reply);
    driver.advance(0.05);
    EXPECT_FALSE(ToolKit::hasLoadingDialog(fw())) << "the loading dialog goes first";
    EXPECT_EQ(login->logonController()->webConnectFailed(), c.after);
    auto toasts = loginToasts();
    if (c.toast.empty()) {
      EXPECT_TRUE(toasts.empty());
    } else {
      EXPECT_EQ(toasts, std::vector<std::string>{c.toast});
    }
    auto shown = alerts();
    // The count has to be asserted before shown[0] is read, and it also catches an alert in the
    // cases that expect none.
    ASSERT_EQ(shown.size(), c.maintenanceAlert ? 1u : 0u);
    if (c.maintenanceAlert) {
      EXPECT_EQ(titleOf(*shown[0]), "维护通知");
      // The times are one hour apart and appear as hours and minutes, in UTC for example
      // 22:13-23:13. Both maintenance cases expect the same text, so digit strings and numbers
      // must be read alike.
      EXPECT_EQ(tipOf(*shown[0]),
                "游戏正在更新维护，预计维护时间：" + local(start, "%H:%M") + "-" + local(end, "%H:%M"));
      EXPECT_EQ(buttonOf(*shown[0]), "确定");
      EXPECT_TRUE(login->isLoadResCompleted()) << "the preload goes on";
    }
  }
}

TEST_F(LoginSceneTest, TheMaintenanceAlertOnlyExits) {
  enter();
  // The record carries no times, so this also shows that the alert comes up without them.
  login->onCheckServerStatus(engine::Value::record({{"CurrentStatus", 1}}));
  ASSERT_EQ(alerts().size(), 1u);
  expectExitOnly(alerts()[0]);
}

TEST_F(LoginSceneTest, TheFailureAlertComesOnceAndANormalStatusShowsARecordedFailure) {
  enter();
  LoginController& ctl = *login->logonController();
  ctl.setWebConnectFailed(true);
  // A failed login connect before the maintenance answer is only recorded.
  ctx->bus.sendMsg(MSG_SOCKET_CONNECTION_EVENT, "LOGIN_SERVER", "SOCKET_TCP_CONNECT_FAILURE");
  ASSERT_TRUE(ctl.serverConnectFailed());
  ASSERT_TRUE(alerts().empty());
  // Status 0 sets webConnectFailed to false and, as the connection failure is already recorded,
  // shows the alert within the same call. No frame passes between this line and the check.
  login->onCheckServerStatus(engine::Value::record({{"CurrentStatus", 0}}));
  ASSERT_EQ(alerts().size(), 1u) << "status 0 turns the recorded failure into the alert";
  EXPECT_EQ(alerts()[0], login->failDlg());
  EXPECT_EQ(tipOf(*alerts()[0]), "登录服务器失败，请检查您的网络");
  EXPECT_EQ(titleOf(*alerts()[0]), "提示");
  EXPECT_EQ(buttonOf(*alerts()[0]), "确定");
  // Tries both roads to the alert again, the direct call and another status 0.
  login->onLoginFail();
  login->onCheckServerStatus(engine::Value::record({{"CurrentStatus", 0}}));
  EXPECT_EQ(alerts().size(), 1u) << "a second failure shows none";
  expectExitOnly(alerts()[0]);
}

TEST_F(LoginSceneTest, ARefusedLoginPortShowsTheFailureAlertWhenTheWebCheckWasFine) {
  enter();
  login->onCheckServerStatus(engine::Value::record({{"CurrentStatus", 0}}));
  // The closed port refuses; the socket reports it on a later frame.
  for (int i = 0; i < 200 && alerts().empty(); ++i) driver.advance(0.1);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(tipOf(*alerts()[0]), "登录服务器失败，请检查您的网络");
  // A second attempt at the same closed port gets 5 seconds to fail; the number of alerts must
  // stay at one.
  login->logonController()->login();
  for (int i = 0; i < 50; ++i) driver.advance(0.1);
  EXPECT_EQ(alerts().size(), 1u);
}

// A failed check is no maintenance: it holds the failure alert back
// neither when it comes first nor when the failure was recorded before it.
TEST_F(LoginSceneTest, AFailedCheckDoesNotHoldBackTheFailureAlert) {
  enter();
  login->onCheckServerStatus(engine::Value());
  for (int i = 0; i < 200 && alerts().empty(); ++i) driver.advance(0.1);
  ASSERT_EQ(alerts().size(), 1u) << "the refused port after the failed check";
  EXPECT_EQ(tipOf(*alerts()[0]), "登录服务器失败，请检查您的网络");

  // A new scene is needed for the opposite order, because the first one has already shown its
  // single failure alert.
  enter();
  // With this state set to true the following connection failure is just recorded, so the alert
  // can come from nothing but the failed check below.
  login->logonController()->setWebConnectFailed(true);
  ctx->bus.sendMsg(MSG_SOCKET_CONNECTION_EVENT, "LOGIN_SERVER", "SOCKET_TCP_CONNECT_FAILURE");
  ASSERT_TRUE(login->logonController()->serverConnectFailed());
  login->onCheckServerStatus(engine::Value());
  ASSERT_EQ(alerts().size(), 1u) << "the failure recorded before the failed check";
  EXPECT_EQ(alerts()[0], login->failDlg());
}

TEST_F(LoginSceneTest, AFrozenAccountAlertSwitchesTheBackKeyOff) {
  enter();
  // Checked beforehand, so that the false below is known to come from the frozen account message.
  ASSERT_TRUE(login->getBackEventFlag());
  ctx->bus.sendMsg(MSG_ACCOUNT_FROZEN, engine::Value::record({{"m_nResult", -305}}));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_FALSE(login->getBackEventFlag());
  auto a = alerts()[0];
  EXPECT_EQ(titleOf(*a), "异常提示");
  // The text sits in a label of the alert's own content, outside the standard tip that tipOf()
  // reads.
  auto* text = dynamic_cast<engine::Label*>(a->getContentLayout()->findDescendant("custom_tips"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->getString(), "账号已被冻结，请退出游戏，如有疑问，请联系客服");
  // The caption here is 确认, while the other exit alerts in these tests use 确定.
  EXPECT_EQ(buttonOf(*a), "确认");
  expectExitOnly(a);
}

TEST_F(LoginSceneTest, AServerMaintenanceNoticeStopsTheHeartbeatAndTheNetworkCallback) {
  enter();
  // The heartbeat is started by hand, since without a running one the check that the notice stops
  // it would prove nothing.
  ctx->network->dispatcher().beginToSendHallPing();
  ASSERT_TRUE(ctx->network->dispatcher().isPinging());
  ctx->bus.sendMsg(MSG_MAINTANENCE_INFO,
                   engine::Value::record({{"m_nStart", 1700000000}, {"m_nFinish", 1700086400}}));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(titleOf(*alerts()[0]), "提示");
  // This text carries month and day, unlike the one from the web check. The two times lie 86400
  // seconds apart, a full day, so hours and minutes alone could read the same on both sides.
  EXPECT_EQ(tipOf(*alerts()[0]), "服务器维护中，预计维护时间:\n" + local(1700000000, "%m月%d日%H:%M") + "~" +
                                     local(1700086400, "%m月%d日%H:%M"));
  EXPECT_FALSE(ctx->network->dispatcher().isPinging());
  expectExitOnly(alerts()[0]);
}

TEST_F(LoginSceneTest, AutomaticLoginByStoredTypeAndChannel) {
  struct Case {
    std::string what;
    int type;
    std::string channel;
    bool debugServer;
    bool connects;
    bool wechat;
  };
  const std::vector<Case> cases = {
      {"none", GlobalDefine::LoginType::none, "1020001001", false, true, false},
      {"zxr", GlobalDefine::LoginType::zxr, "1020001001", false, true, false},
      {"wx", GlobalDefine::LoginType::wx, "1020001001", false, false, true},
      {"oldPlat", GlobalDefine::LoginType::oldPlat, "1020001001", false, false, false},
      {"zxr with the picker", GlobalDefine::LoginType::zxr, "1020001001", true, false, false},
      {"none on an external channel", GlobalDefine::LoginType::none, "1020002001", false, false, false},
      {"zxr on an external channel", GlobalDefine::LoginType::zxr, "1020002001", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter();
    // The automatic login inside enter() may have opened a connection already. Without closing it,
    // a case that must not connect would find that one and fail.
    ctx->network->connections().closeConnect("LOGIN_SERVER");
    screen->calls.clear();
    // Type, channel and switch are set after enter(), whose own login ran with the earlier values;
    // the direct call of beginLogin() then uses those of the case.
    setStoredType(c.type);
    ctx->conf.CHANNEL_ID = c.channel;
    ctx->conf.SHOW_DEBUG_SERVER = c.debugServer;
    login->beginLogin();
    EXPECT_EQ(loginConnecting(), c.connects);
    // The whole list is compared: in the wx case setWxLoginBtn must be the one and only call,
    // while the other cases merely must not produce exactly that list.
    EXPECT_EQ(screen->calls == std::vector<std::string>{"setWxLoginBtn"}, c.wechat);
  }
}

TEST_F(LoginSceneTest, AfterALogoutThePreloadCompletesWithoutALogin) {
  // Has to be set before enter(), because the preload completes in there and the decision whether
  // to log in falls with it.
  ctx->isLogout = true;
  enter();
  EXPECT_TRUE(login->isLoadResCompleted());
  EXPECT_FALSE(loginConnecting());
}

TEST_F(LoginSceneTest, TheReviewBuildWithNoStoredTypeShowsTheLoginWays) {
  enter(false);
  // Set after the scene's hall configuration ran.
  ctx->conf.IS_IOS_TS = true;
  // The preload completes during this second and finds the switch set, so the login ways are the
  // last call in place of the connection for a guest.
  driver.advance(1.0);
  EXPECT_EQ(screen->calls.back(), "showLoginWayView");
  EXPECT_FALSE(loginConnecting());
}

TEST_F(LoginSceneTest, ASuccessBeforeThePreloadCompletedMovesOnAtCompletion) {
  enter(false);
  // The preload is still open, so the success is kept in successPending_. The change of scene must
  // follow at completion without a second call.
  login->loginSuccess();
  driver.advance(0.1);
  EXPECT_EQ(classNameOf(driver.director.getRunningScene()), "LoginScene");
  driver.advance(1.0);
  EXPECT_EQ(classNameOf(driver.director.getRunningScene()), "TotalScene");
}

TEST_F(LoginSceneTest, ASuccessWhileAnotherSceneRunsDoesNothing) {
  enter();
  auto other = SceneBase::create<testing::TestScene>(fw(), "Other");
  // Pushing leaves the login scene on the stack below the other one, so a late success reaches a
  // scene that still exists but is not the running one.
  driver.director.pushScene(other);
  driver.advance(0.1);
  login->loginSuccess();
  driver.advance(0.1);
  EXPECT_EQ(driver.director.getRunningScene(), other.get());
}

TEST_F(LoginSceneTest, ErrorTipsAndLoadingBroadcastsReachTheScreen) {
  enter();
  ctx->bus.sendMsg(MSG_SHOW_ERROR_TIPS, -300);
  driver.advance(0.1);
  // The sum accepts an alert or a toast, so the test does not fix which of the two the code -300
  // leads to, just that there is exactly one.
  EXPECT_EQ(alerts().size() + loginToasts().size(), 1u) << "the tip of -300 is shown";

  // Sent without arguments, the message must fall back to kDefaultLoadingSeconds, which is 15.
  ctx->bus.sendMsg(MSG_ADD_LOADING);
  auto loading = std::dynamic_pointer_cast<ZxrLoadingDialog>(fw().loadingDialog());
  ASSERT_TRUE(loading);
  EXPECT_DOUBLE_EQ(loading->duration(), 15);
  ctx->bus.sendMsg(MSG_ADD_LOADING, 30, "登录中...");
  // The dialog is fetched again after the second message, because the pointer from before need not
  // be the dialog now shown.
  loading = std::dynamic_pointer_cast<ZxrLoadingDialog>(fw().loadingDialog());
  ASSERT_TRUE(loading);
  EXPECT_DOUBLE_EQ(loading->duration(), 30);
  EXPECT_EQ(loading->text(), "登录中...");
  ctx->bus.sendMsg(MSG_ROMOVE_LOADING);
  EXPECT_FALSE(ToolKit::hasLoadingDialog(fw()));
}

TEST_F(LoginSceneTest, LeavingTheSceneDropsItsListeners) {
  enter();
  auto hall = SceneBase::create<testing::TestScene>(fw(), "Other");
  // The fixture's login pointer keeps the old scene alive, so the silence below must come from
  // leaving the scene and not from its destruction.
  driver.director.replaceScene(hall);
  driver.scene = hall;
  driver.advance(0.1);
  ctx->bus.sendMsg(MSG_ACCOUNT_FROZEN, engine::Value::record({}));
  ctx->bus.sendMsg(MSG_CHECK_SERVER_STATUS, engine::Value());
  EXPECT_TRUE(login->getDialogs().empty());
  // A handled frozen account message would have switched this flag off, which makes it a second
  // sign beside the empty dialog list.
  EXPECT_TRUE(login->getBackEventFlag());
}

TEST_F(LoginSceneTest, ThePickerOpensOnlyWithTheSwitchOutsideOfficialWeChatPackages) {
  struct Case {
    bool on;
    std::string channel;
    int pickers;
  };
  // Version 401 and later of the official channel log in through WeChat.
  for (const Case& c : {Case{false, "1020001001", 0}, Case{true, "1020001001", 1}, Case{true, "1020001401", 0}}) {
    SCOPED_TRACE(c.channel + (c.on ? " on" : " off"));
    // The counter belongs to the fixture and would otherwise carry the count of the case before.
    pickers = 0;
    ctx->conf.SHOW_DEBUG_SERVER = c.on;
    ctx->conf.CHANNEL_ID = c.channel;
    // The scene's hall configuration rereads the switch; the test sets it after.
    LoginScreens screens;
    screens.screen = [this](LoginScene&) { return screen = std::make_shared<FakeScreen>(); };
    screens.openServerPicker = [this](LoginScene&) { ++pickers; };
    login = LoginScene::create(*ctx, screens);
    // The picker is decided on when the scene is entered, so the values have to be restored
    // between create() and replaceScene().
    ctx->conf.SHOW_DEBUG_SERVER = c.on;
    ctx->conf.CHANNEL_ID = c.channel;
    driver.director.replaceScene(login);
    driver.scene = login;
    driver.advance(0.1);
    EXPECT_EQ(pickers, c.pickers);
  }
}

// The scene's own screen: the picture on a normal start, the ways in after
// a logout, each at z 100; with the switch on, the picker on the scene.
TEST_F(LoginSceneTest, TheBuiltInScreensAreTheLoginLayerAndThePicker) {
  for (bool logout : {false, true}) {
    SCOPED_TRACE(logout ? "after a logout" : "normal start");
    ctx->isLogout = logout;
    // Without a screens argument create() takes builtInLoginScreens(), so this test runs without
    // the FakeScreen and the member screen stays null.
    login = LoginScene::create(*ctx);
    // One flag drives both settings: the first round has neither logout nor picker, the second has
    // both.
    ctx->conf.SHOW_DEBUG_SERVER = logout;
    driver.director.replaceScene(login);
    driver.scene = login;
    driver.advance(0.5);
    ASSERT_TRUE(login->loginLayer());
    auto* layer = dynamic_cast<rootLayer::LoginLayer*>(login->loginLayer()->node().get());
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->getParent(), login.get());
    EXPECT_EQ(layer->getLocalZOrder(), LoginScene::kScreenZOrder);
    // Picture and login ways exclude each other: a normal start has the picture alone, a start
    // after a logout the ways alone.
    EXPECT_EQ(layer->picture() != nullptr, !logout);
    EXPECT_EQ(layer->ways() != nullptr, logout);
    if (logout) {
      auto* guest = driver.find("button_loginYouke");
      ASSERT_TRUE(guest);
      EXPECT_TRUE(guest->isVisible());
    }
    std::size_t shown = 0;
    // Each comparison adds 0 or 1, so shown ends as the number of server pickers among the
    // dialogs.
    for (auto& d : login->getDialogs()) shown += std::dynamic_pointer_cast<SelectServerDlg>(d) != nullptr;
    EXPECT_EQ(shown, logout ? 1u : 0u);
  }
}

TEST_F(LoginSceneTest, IsRegisteredUnderItsModulePath) {
  EXPECT_TRUE(fw().registry().hasScene(LoginScene::kModule));
  // The scene is built by the registry from its path, not by the test. The member login stays null
  // here, so the running scene is taken from the director.
  fw().adapter().replaceScene(LoginScene::kModule);
  driver.advance(0.1);
  auto* running = dynamic_cast<LoginScene*>(driver.director.getRunningScene());
  ASSERT_TRUE(running);
  EXPECT_TRUE(running->isLoginScene());
  EXPECT_TRUE(running->entered());
}

}  // namespace
}  // namespace hall
