// The login scene of the real client against the local servers, driven
// through the UI on the manual clock: the automatic logins reach the hall
// stand-in, and each outcome of the login road shows what the player needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/ui/LoadingView.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/TextTips.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/login/view/LoginAlerts.h"
#include "app/hall/login/view/LoginScene.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/ui/Text.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/LoginWorld.h"
#include "tools/devserver/testsupport/LocalEndpoints.h"
#include "tools/devserver/testsupport/LoginFixture.h"

namespace hall {
namespace {

// Runs the client's own login scene against a login server and a web server that live inside the
// fixture, with no real time involved. A test prepares the servers or the context, enters the
// scene through start() or again(), and steps frames with pumpUntil() or pumpFor(), which let the
// servers settle after each frame. Outcomes are read from the running scene's class name, its open
// alerts, the collected toasts and the requests the login server recorded. That record and the
// world's accounts outlive a return to the login scene, so counts after again() include the first
// run.
class LoginSceneLoopback : public testing::AppUiTest {
 protected:
  // The servers start here because configure() needs the ports they listen on.
  LoginSceneLoopback() {
    EXPECT_TRUE(server.start()) << server.error();
    EXPECT_TRUE(web.start()) << web.error();
    world = std::make_unique<devserver::LoginWorld>(server, devserver::LoginWorld::Options{dir / "login-state.json"});
  }
  void SetUp() override {
    AppUiTest::SetUp();
    makeLoginServices();
  }
  void TearDown() override {
    AppUiTest::TearDown();
    // The client's kept-alive web connection goes first, or the web server
    // waits it out.
    ctx.reset();
    server.stop();
    web.stop();
  }

  void configure() override {
    // A loginPort of 0 stands for the running server's own port; a derived fixture sets another
    // value before this line to send the client elsewhere.
    ASSERT_TRUE(devserver::testing::pointAtLocalServers(overDir(), loginPort ? loginPort : server.login().port(), web.port()));
    // Toasts raised through the context land in the same list as those found on the scene, so
    // toasted() covers both ways.
    ctx->toast = [this](std::string_view text) { toasts.emplace_back(text); };
  }

  // The login scene as the application starts it.
  LoginScene& start() {
    fw().adapter().replaceScene(LoginScene::kModule);
    // Two frames of 0.01 s let the director carry out the replacement; only then is the new scene
    // the running one.
    driver.advance(0.02, 0.01);
    auto* running = dynamic_cast<LoginScene*>(driver.director.getRunningScene());
    EXPECT_TRUE(running);
    driver.scene = std::static_pointer_cast<engine::Scene>(running->shared_from_this());
    return *running;
  }
  // Frames of 0.1 s, the servers and web client settling between them;
  // toasts are collected as they appear.
  bool pumpUntil(const std::function<bool()>& done, int frames = 1500) {
    for (int i = 0; i < frames && !done(); ++i) {
      driver.advance(0.1, 0.1);
      collectToasts();
      (void)devserver::testing::Peers::of(server, *ctx, web).settle();
    }
    return done();
  }
  // The condition never holds, so every frame runs: pumpFor(3) is 30 frames. Tests use it to show
  // that something does not happen.
  void pumpFor(double seconds) {
    pumpUntil([] { return false; }, static_cast<int>(seconds * 10));
  }
  // Looks only at the direct children of the running scene. A toast stays up for several frames,
  // so its address is remembered in seen and its text is added once.
  void collectToasts() {
    if (auto* now = driver.director.getRunningScene())
      for (auto& c : now->getChildren())
        if (auto* t = dynamic_cast<SmallTipsDialog*>(c.get()))
          if (seen.insert(t).second) toasts.push_back(t->text());
  }
  bool toasted(std::string_view text) const { return std::find(toasts.begin(), toasts.end(), text) != toasts.end(); }
  std::string running() const { return std::string(classNameOf(driver.director.getRunningScene())); }
  bool inHall() { return pumpUntil([&] { return running() == "TotalScene"; }); }
  // Gives the alerts in the order of the scene's dialog list, and an empty list when the running
  // scene is not a SceneBase. The shared pointers keep an alert readable after the scene lets it
  // go.
  std::vector<std::shared_ptr<DlgAlert>> alerts() const {
    std::vector<std::shared_ptr<DlgAlert>> out;
    if (auto* s = dynamic_cast<SceneBase*>(driver.director.getRunningScene()))
      for (auto& d : s->getDialogs())
        if (auto a = std::dynamic_pointer_cast<DlgAlert>(d)) out.push_back(a);
    return out;
  }
  // An alert without a tip text gives an empty string, so a comparison fails instead of
  // dereferencing null.
  static std::string tipOf(const DlgAlert& a) {
    auto* t = DlgAlert::tipText(a.getContentLayout());
    return t ? t->getString() : "";
  }
  // Counts from the server's start, not from the latest scene: one SRP-6 login in each of two runs
  // gives 2.
  std::size_t loginRequests(std::string_view name) {
    std::size_t n = 0;
    for (const auto& r : server.login().received()) n += r.name == name;
    return n;
  }
  // Back on a new login scene, as the user centre's logout does without
  // setting the logout flag.
  LoginScene& again() {
    ToolKitProduct::returnToLoginScene(*ctx);
    driver.advance(0.02, 0.01);
    auto* running = dynamic_cast<LoginScene*>(driver.director.getRunningScene());
    EXPECT_TRUE(running);
    driver.scene = std::static_pointer_cast<engine::Scene>(running->shared_from_this());
    return *running;
  }

  // Declared before world, so the directory is destroyed after the object whose state file lies in
  // it.
  engine::testing::TempDir dir;
  testing::CatalogueProtocol catalogue;
  // Built from the catalogue's protocol, so catalogue has to be declared first.
  devserver::DevServer server{catalogue.protocol()};
  devserver::HttpDevServer web;
  std::unique_ptr<devserver::LoginWorld> world;
  std::uint16_t loginPort = 0;
  std::vector<std::string> toasts;
  // Addresses serve as identities only and are never dereferenced.
  std::set<const void*> seen;
};

TEST_F(LoginSceneLoopback, AFirstStartLogsInAGuestAndASecondLogsThatGuestInAgain) {
  start();
  ASSERT_TRUE(inHall());
  EXPECT_EQ(loginRequests("CS_C2L_CreateVisitorAccountReq"), 1u);
  EXPECT_EQ(ToolKit::getLoginType(*ctx->userDefault), GlobalDefine::LoginType::zxr);
  // The count is kept for comparison, so the test does not depend on how many accounts the world
  // starts with.
  const std::size_t accounts = world->accountCount();
  auto guest = ctx->loginController->gameDataCtl().getLastAccountData();
  ASSERT_TRUE(guest);
  EXPECT_TRUE(alerts().empty());

  again();
  ASSERT_TRUE(inHall());
  EXPECT_EQ(world->accountCount(), accounts) << "no second guest";
  EXPECT_EQ(loginRequests("CS_C2L_CreateVisitorAccountReq"), 1u);
  // One login for each start: the newly created guest also logs in this way, and the second start
  // adds the other.
  EXPECT_EQ(loginRequests("CS_C2L_SRP6_2_Req"), 2u) << "the stored guest logs in over SRP-6";
  EXPECT_EQ(ctx->player.getAccountName(), guest->account);

  // What passed on the way: the guest's stored digest, the login key and
  // the application token the servers handed out.
  const std::int64_t id = ctx->player.getAccountID();
  std::vector<std::string> secrets = {guest->password, std::to_string(world->issuedKey(id).value_or(-1)),
                                      world->issuedToken(id).value_or("?")};
  for (const std::string& secret : secrets) {
    // Catches a missing value before the log is searched: the fallbacks "-1" and "?" are shorter
    // than four characters, and their absence from the log would prove nothing.
    ASSERT_GE(secret.size(), 4u);
    EXPECT_FALSE(log.contains(secret)) << "the log holds a secret";
  }
}

TEST_F(LoginSceneLoopback, MaintenanceShowsTheExitOnlyNoticeWhileTheLoginGoesOn) {
  web.setMaintenance(0, 1, "1700000000", "1700003600");
  start();
  ASSERT_TRUE(pumpUntil([&] { return !alerts().empty(); }));
  auto notice = alerts()[0];
  // Only the fixed beginning is compared, which leaves the format of the times after it open.
  EXPECT_NE(tipOf(*notice).find("游戏正在更新维护，预计维护时间："), std::string::npos);
  EXPECT_EQ(ctx->loginController->webConnectFailed(), true);
  // Nothing closes the notice here; the frames alone carry the login on to the hall.
  ASSERT_TRUE(inHall()) << "the login goes on under the notice";
}

TEST_F(LoginSceneLoopback, AnUnconfiguredOrFailedCheckToastsAndTheLoginGoesOn) {
  struct Case {
    std::string what;
    std::function<void()> plant;
    std::string toast;
  };
  const std::vector<Case> cases = {
      {"not configured", [&] { web.setMaintenance(0, -1); }, "维护配置错误"},
      {"server error",
       [&] { web.answer("GET", "/api/NoticeMaintenance/GetMaintainingStateByGameId", 500, "{}"); },
       "获取服务器信息失败！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both are cleared together: otherwise the first case's toast could satisfy the second, or a
    // new dialog at a reused address would be passed over as already seen.
    toasts.clear();
    seen.clear();
    c.plant();
    // The first case enters from the fixture's initial scene, the second from the hall where the
    // first one ended.
    if (running() == "TotalScene") again(); else start();
    ASSERT_TRUE(inHall());
    EXPECT_TRUE(toasted(c.toast));
  }
}

TEST_F(LoginSceneLoopback, ARefusedGuestCreationShowsItsTip) {
  world->setGuestResult(-10);
  start();
  ASSERT_TRUE(pumpUntil([&] { return toasted("用户不存在"); }));
  // The refusal is lifted only once the tip has been seen; earlier, a creation could succeed
  // without showing it. No button is tapped afterwards, so the client repeats the request by
  // itself.
  world->setGuestResult(std::nullopt);
  ASSERT_TRUE(inHall()) << "the creation is asked again";
}

TEST_F(LoginSceneLoopback, AFrozenAccountSwitchesTheBackKeyOff) {
  // A first complete login is needed to leave a stored account that can then be frozen.
  start();
  ASSERT_TRUE(inHall());
  world->freeze(ctx->loginController->gameDataCtl().getLastAccountData()->account);
  LoginScene& login = again();
  ASSERT_TRUE(pumpUntil([&] { return !login.getBackEventFlag(); }));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(running(), "LoginScene");
  // Three more seconds show that the login does not carry on to the hall behind the alert.
  pumpFor(3);
  EXPECT_EQ(running(), "LoginScene");
}

TEST_F(LoginSceneLoopback, AfterALogoutNoLoginStarts) {
  // Set before the scene is created, so the scene finds the flag when it decides whether to log
  // in.
  ctx->isLogout = true;
  LoginScene& login = start();
  pumpFor(3);
  // The preload has finished, so the empty request list is not just a login still waiting for
  // resources.
  EXPECT_TRUE(login.isLoadResCompleted());
  EXPECT_TRUE(server.login().received().empty());
  EXPECT_EQ(running(), "LoginScene");
}

// ---- through the login screen ----

TEST_F(LoginSceneLoopback, AfterALogoutTheGuestButtonLogsTheStoredAccountInOverSrp6) {
  start();
  ASSERT_TRUE(inHall());
  ASSERT_EQ(ToolKit::getLoginType(*ctx->userDefault), GlobalDefine::LoginType::zxr);
  const std::string guest = ctx->loginController->gameDataCtl().getLastAccountData()->account;
  // Without the flag the new scene would log in by itself, and the count could not be put down to
  // the button.
  ctx->isLogout = true;
  again();
  pumpFor(2);
  EXPECT_EQ(running(), "LoginScene");
  EXPECT_EQ(loginRequests("CS_C2L_SRP6_2_Req"), 1u) << "no login starts by itself after a logout";
  ASSERT_TRUE(driver.find("button_loginYouke"));
  ASSERT_TRUE(driver.tap("button_loginYouke"));
  ASSERT_TRUE(inHall());
  EXPECT_EQ(loginRequests("CS_C2L_SRP6_2_Req"), 2u);
  EXPECT_EQ(loginRequests("CS_C2L_CreateVisitorAccountReq"), 1u);
  EXPECT_EQ(ctx->player.getAccountName(), guest);
}

TEST_F(LoginSceneLoopback, AnUnknownStoredAccountShowsThePasswordErrorAlert) {
  // The newest stored record names an account the server does not know.
  start();
  ASSERT_TRUE(inHall());
  GameDataController& store = ctx->loginController->gameDataCtl();
  // The record is filled in first and stored by addAccData() afterwards; the next login scene then
  // picks it as the latest account.
  AccountPtr record = store.getNewAccount();
  record->account = "nobody42";
  record->password = "0123456789abcdef0123456789abcdef";
  store.addAccData();
  again();
  // Searches all open alerts, so the expected one need not be the first.
  ASSERT_TRUE(pumpUntil([&] {
    for (auto& a : alerts())
      if (tipOf(*a) == "密码验证错误，请联系客服") return true;
    return false;
  }));
  EXPECT_EQ(running(), "LoginScene");
}

TEST_F(LoginSceneLoopback, TheWeChatButtonBeforeThePreloadOnlyShowsTheShortLoadingDialog) {
  // Keeps the automatic login from sending requests of its own, which the last check would count.
  ctx->isLogout = true;
  // The maintenance answer would take the loading dialog away with it.
  web.setSilent(true);
  LoginScene& login = start();
  // The ways in have opened; the preload takes a sheet a frame.
  driver.advance(0.3, 0.1);
  // The precondition of the test: three frames have opened the buttons but not finished the
  // preload. With fewer resources to load, this line fails first.
  ASSERT_FALSE(login.isLoadResCompleted());
  ASSERT_TRUE(driver.tap("button_loginWeixin"));
  auto loading = std::dynamic_pointer_cast<ZxrLoadingDialog>(fw().loadingDialog());
  ASSERT_TRUE(loading);
  EXPECT_DOUBLE_EQ(loading->duration(), 1.5);
  EXPECT_EQ(loading->text(), "加载中，请稍候......");
  // Twice the dialog's 1.5 s, so an action merely delayed until the dialog closes would show up
  // too.
  pumpFor(3);
  EXPECT_FALSE(log.contains("WechatAuthorize: asking WeChat"));
  EXPECT_TRUE(server.login().received().empty());
}

class RefusedLoginPort : public LoginSceneLoopback {
 protected:
  // The port has to be set before the base configure(), which reads it when it writes the client's
  // server settings.
  void configure() override {
    loginPort = testing::closedPort();
    LoginSceneLoopback::configure();
  }
};

TEST_F(RefusedLoginPort, ShowsOneFailureAlertAndASecondFailureShowsNone) {
  LoginScene& login = start();
  ASSERT_TRUE(pumpUntil([&] { return !alerts().empty(); }));
  EXPECT_EQ(tipOf(*alerts()[0]), "登录服务器失败，请检查您的网络");
  // The alert on screen is the very object the scene keeps as its failure dialog.
  EXPECT_EQ(alerts()[0], login.failDlg());
  // Asks for a second login while the first alert is still open; five seconds leave time for it to
  // fail as well.
  login.logonController()->login();
  pumpFor(5);
  EXPECT_EQ(alerts().size(), 1u);
}

}  // namespace
}  // namespace hall
