#include "app/AppEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <filesystem>
#include <cstdio>
#include <memory>

#include "app/MyApp.h"
#include "app/assetmgr/AppStarter.h"
#include "app/assetmgr/UpdateController.h"
#include "app/assetmgr/main/view/UpdateScene.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/AppStateHandler.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/third/AliYunUtil.h"
#include "app/hall/base/third/OutsideIPUtil.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/toolkit/ToolKitInit.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/GameMusicUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/WechatAuthorizeGate.h"
#include "app/hall/config/code/ConsoleMirror.h"
#include "app/hall/login/view/LoginScene.h"
#include "app/look/Theme.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/newHall/message/UserCenterController.h"
#include "app/testsupport/StartupPackage.h"
#include "engine/platform/Preferences.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/LocalHttpServer.h"

namespace hall {
namespace {

std::string runningClass(engine::Director& director) { return std::string(classNameOf(director.getRunningScene())); }

class AppEntryTest : public ::testing::Test {
 protected:
  // The update check answers "nothing for you": the run starts the application.
  engine::testing::LocalHttpServer check{[](httplib::Server& s) {
    s.Post("/api/ConfigManage/Find",
           [](const httplib::Request&, httplib::Response& res) { res.set_content(R"({"ret": 1})", "application/json"); });
  }};
  testing::StartupPackage package;
  engine::ManualClock clock;
  engine::Director director{clock};
  std::unique_ptr<AppContext> ctx;

  void SetUp() override {
    std::string endpoints = testing::kFixtureEndpoints;
    const std::string host = "a3-update:8000";
    endpoints.replace(endpoints.find(host), host.size(), "127.0.0.1:" + std::to_string(check.port()));
    package.write("res/app/config/endpoints.json", endpoints);
  }
  void TearDown() override {
    director.end();
    ctx.reset();
  }
  // Frames until the running scene is the login scene (the check's answer
  // comes over loopback); false after a few seconds.
  bool framesUntilLogin() {
    for (int i = 0; i < 500 && runningClass(director) != "LoginScene"; ++i) {
      clock.advance(1.0 / 60);
      ctx->http.wait(std::chrono::milliseconds(5));
    }
    return runningClass(director) == "LoginScene";
  }
  bool start(int target = native::TargetPlatform::Linux) {
    ctx = package.context(target, /*searchPaths=*/false);
    ctx->director = &director;
    entry = std::make_unique<AppEntry>(*ctx);
    return entry->start();
  }
  std::unique_ptr<AppEntry> entry;
};

TEST_F(AppEntryTest, TotalUpdateGoesThroughTheUpdateSceneToTheLoginScene) {
  engine::log::Capture log;
  ASSERT_TRUE(start());
  EXPECT_TRUE(log.contains("GlobalConf:"));
  EXPECT_TRUE(log.contains("  CHANNEL_ID = \"1020001001\""));
  EXPECT_TRUE(log.contains("  LOGIN_SERVER_IP = \"a3-login\""));
  EXPECT_EQ(runningClass(director), "UpdateScene");
  EXPECT_FALSE(ctx->app);
  // Errors while the update scene runs are printed, not broadcast.
  EXPECT_FALSE(ctx->busLoaded);
  // The run reads the preferences and the product's design rows; the hall
  // core and the login's services wait for the application.
  EXPECT_TRUE(ctx->userDefault);
  EXPECT_EQ(ctx->design->productId(), 102);
  EXPECT_FALSE(ctx->uiFramework || ctx->platform || ctx->gameMusicUtil || ctx->aliYun || ctx->smsCoolTimeList);
  EXPECT_TRUE(ctx->bugly.started());  // after the start function returned

  ASSERT_TRUE(framesUntilLogin());
  EXPECT_TRUE(log.contains("UpdateController: run ended: no update offered"));
  EXPECT_TRUE(static_cast<LoginScene*>(director.getRunningScene())->entered());
  EXPECT_TRUE(ctx->app);
  EXPECT_TRUE(ctx->busLoaded);
  EXPECT_EQ(director.getSceneStackDepth(), 1u);
  // The scene made the login controller; once the preload (nothing to load
  // headless) completes, the automatic login connects the login server.
  ASSERT_TRUE(ctx->loginController);
  clock.advance(1.0 / 60);
  EXPECT_TRUE(ctx->network->connections().connection(ConnectionId("LOGIN_SERVER")));
  EXPECT_EQ(ctx->globals.filled(*ctx), 10u);
  // The clipboard's slot is the context's controller, not a stand-in.
  EXPECT_TRUE(ctx->clipboardText);
  EXPECT_FALSE(log.contains("g_ClipboardTextController"));
  // The outside services come with it: the store (counting down again when
  // a logged-in player comes back to the foreground) and WeChat, which a
  // desktop does not have.
  ASSERT_TRUE(ctx->aliYun);
  EXPECT_FALSE(ctx->aliYun->timerRunning());
  ctx->player.setAccountID(10001);
  ctx->appState->onEnterForeground();
  EXPECT_TRUE(ctx->aliYun->timerRunning());
  ASSERT_TRUE(ctx->wechatAuthorize);
  std::optional<bool> wechat;
  ctx->wechatAuthorize->getWechatAuthorizeCode([&](bool ok) { wechat = ok; });
  EXPECT_EQ(wechat, false);
  EXPECT_EQ(ctx->wxUserInfor->wx_loginType, 1);

  // The update scene started the application once; more frames change nothing.
  clock.advance(1.0);
  EXPECT_EQ(log.count("LoginScene:onEnter"), 1u);
}

// The update scene can run the whole start sequence again: the settings
// are read anew, its own run is dropped, and only the new one goes on.
TEST_F(AppEntryTest, UpdateSelfStartsAgainWithOneRun) {
  engine::log::Capture log;
  ASSERT_TRUE(start());
  auto first = std::static_pointer_cast<UpdateScene>(director.getRunningScene()->shared_from_this());
  ASSERT_EQ(first->className(), "UpdateScene");
  ASSERT_TRUE(first->updateController());
  EXPECT_EQ(ctx->conf.LOGIN_SERVER_IP, "a3-login");
  const engine::Preferences* store = ctx->userDefault.get();
  const AppStarter* starter = ctx->enter_game.get();

  std::string endpoints = engine::FileUtils::readFile(package.path("res/app/config/endpoints.json")).value_or("");
  endpoints.replace(endpoints.find("a3-login"), 8, "a3-again");
  package.write("res/app/config/endpoints.json", endpoints);
  ASSERT_TRUE(first->UpdateSelf());
  EXPECT_EQ(ctx->conf.LOGIN_SERVER_IP, "a3-again");
  // A start again keeps what the entry made once.
  EXPECT_EQ(ctx->userDefault.get(), store);
  EXPECT_EQ(ctx->enter_game.get(), starter);
  EXPECT_NE(director.getRunningScene(), first.get());
  EXPECT_EQ(runningClass(director), "UpdateScene");
  // The first check was under way; its run is over and starts nothing.
  EXPECT_TRUE(first->updateController()->ended());
  EXPECT_TRUE(first->updateController()->outcome().starts_with("abandoned"));

  ASSERT_TRUE(framesUntilLogin());
  EXPECT_EQ(log.count("UpdateController: run ended: no update offered"), 1u);
  clock.advance(1.0);
  EXPECT_EQ(log.count("LoginScene:onEnter"), 1u);
  EXPECT_TRUE(ctx->updateRuns.empty());

  // Once the application runs, a new update scene could never hand over.
  auto late = UpdateScene::create(*ctx);
  EXPECT_FALSE(late->UpdateSelf());
  EXPECT_EQ(runningClass(director), "LoginScene");
}

TEST_F(AppEntryTest, UpdateSelfWithoutAnEntryDoesNothing) {
  engine::log::Capture log;
  ctx = package.context();
  ctx->director = &director;
  EXPECT_FALSE(UpdateScene::create(*ctx)->UpdateSelf());
  EXPECT_TRUE(log.contains("no start-up sequence to run again"));
  EXPECT_FALSE(ctx->app);
}

TEST_F(AppEntryTest, TotalUpdateOffRunsTheApplicationAtOnce) {
  package.write("res/app/MyAppConfig.json", R"({"TOTAL_UPDATE": false})");
  engine::log::Capture log;
  ASSERT_TRUE(start());
  EXPECT_EQ(runningClass(director), "LoginScene");
  EXPECT_FALSE(log.contains("UpdateScene"));
  EXPECT_TRUE(ctx->busLoaded);
  EXPECT_EQ(director.getDesignSize(), (engine::Size{1280, 720}));
}

// A headless start runs its steps in the order the entry gives them: the
// build and hall configuration, the public-IP lookup and the helper library
// before the start function; the hall core, the platform calls last in it,
// and then the sound and music before the utility init, which comes before
// the login's services and the login scene; the crash reporter last.
TEST_F(AppEntryTest, AHeadlessStartRunsItsStepsInOrder) {
  package.write("res/app/MyAppConfig.json", R"({"TOTAL_UPDATE": false})");
  package.write("res/app/config/HttpEndpoints.json", R"({"publicIp": "http://127.0.0.1:9", "connectTimeoutSeconds": 1})");
  engine::log::Capture log;
  ctx = package.context(native::TargetPlatform::Linux, false);
  ctx->director = &director;
  entry = std::make_unique<AppEntry>(*ctx);
  // Before the first start: what the update run reads, nothing of the hall.
  EXPECT_TRUE(ctx->userDefault && ctx->enter_game);
  EXPECT_FALSE(ctx->uiFramework || ctx->network || ctx->platform || ctx->audio || ctx->gameMusicUtil);
  struct AtInit {
    bool ran = false, configured = false, lookingUp = false, helperLoaded = false, hallCore = false;
    bool platform = false, music = false;
    std::int64_t designProduct = 0;
    bool loginServices = true, loginScene = true, reporter = true;
  } at;
  ctx->toolKitInit = [&, &c = *ctx] {
    at.ran = true;
    at.configured = c.conf.PRODUCT_ID.has_value() && !c.conf.CHANNEL_ID.empty();
    at.lookingUp = c.outsideIp && c.outsideIp->running();
    const auto& paths = c.files.searchPaths();
    at.helperLoaded = std::find(paths.begin(), paths.end(), c.files.writablePath()) != paths.end();
    at.hallCore = c.busLoaded && c.uiFramework && c.network && c.errorTips && c.appState;
    at.platform = c.platform != nullptr;
    at.designProduct = c.design->productId();
    at.music = c.audio && c.gameMusicUtil;
    at.loginServices = c.smsCoolTimeList || c.aliYun || c.wechatAuthorize || c.loginController;
    at.loginScene = runningClass(director) == "LoginScene";
    at.reporter = log.contains("BuglyUtil:initBugly");
    toolKitInit(c);
  };
  ASSERT_TRUE(entry->start());
  ASSERT_TRUE(at.ran);
  EXPECT_TRUE(at.configured);
  EXPECT_TRUE(at.lookingUp);
  EXPECT_TRUE(at.helperLoaded);
  EXPECT_TRUE(at.hallCore);
  EXPECT_TRUE(at.platform);
  EXPECT_EQ(at.designProduct, 102) << "the hall core reads the configured product's rows";
  EXPECT_TRUE(at.music) << "the utility init wires the sound of the music switches made before it";
  EXPECT_FALSE(at.loginServices) << "the login's services come after the utility init";
  EXPECT_FALSE(at.loginScene) << "the utility init runs before the login scene";
  EXPECT_FALSE(at.reporter) << "the crash reporter starts after the start function";
  // The login scene's controller found them made.
  EXPECT_TRUE(ctx->smsCoolTimeList && ctx->aliYun && ctx->wechatAuthorize && ctx->loginController);

  const auto lines = log.lines();
  auto first = [&](std::string_view fragment) {
    auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
    return it - lines.begin();
  };
  const auto end = static_cast<std::ptrdiff_t>(lines.size());
  EXPECT_LT(first("GlobalConf"), first("BuglyUtil:initBugly"));
  EXPECT_LT(first("BuglyUtil:initBugly"), first("BuglyUtil:setAppChannel"));
  EXPECT_LT(first("BuglyUtil:setAppChannel"), end);
  for (int i = 0; i < 10; ++i) clock.advance(0.1);
  EXPECT_EQ(runningClass(director), "LoginScene");
  // Sockets know the login host with its fallbacks and report to the crash reporter.
  auto& env = ctx->network->env();
  EXPECT_EQ(env.loginHost, ctx->conf.LOGIN_SERVER_IP.value_or(""));
  EXPECT_EQ(env.loginFallbackAddresses, ctx->conf.LOGIN_FALLBACK_ADDRESSES);
  env.reportException("DNS failed", "err:x");
  EXPECT_TRUE(log.contains("BuglyUtil:reportException\tDNS failed"));
}

// The channel entry points reach the running client's controllers.
TEST_F(AppEntryTest, WechatAndMaintenanceEntryPointsReachTheRunningClient) {
  package.write("res/app/MyAppConfig.json", R"({"TOTAL_UPDATE": false})");
  engine::log::Capture log;
  ASSERT_TRUE(start());
  clock.advance(0.1);
  ASSERT_TRUE(ctx->loginController);
  std::vector<std::string> statuses;
  MsgOwner owner;
  ctx->bus.addMsgCallBack(owner, MSG_CHECK_SERVER_STATUS, [&](std::string_view, const MsgArgs& a) {
    statuses.push_back(a.empty() ? "none" : a.at(0).dump());
  });
  ToolKit::checkServerStatus(*ctx, 0);
  // The binding goes through the user centre the login controller made; a
  // desktop has no WeChat, so the authorisation fails with its toast.
  ASSERT_TRUE(ctx->globals.g_UserCenterController);
  std::optional<int> bound, again;
  ToolKit::bindingWx(*ctx, [&](int result) { bound = result; });
  EXPECT_EQ(bound, 2);
  ToolKit::bindingWx(*ctx, [&](int result) { again = result; });
  clock.advance(0.1);
  EXPECT_TRUE(log.contains("TOAST\t您的手机没有安装微信，请下载安装后重试！"));
  EXPECT_FALSE(again) << "a second binding inside the cool-down authorises nothing";
  EXPECT_EQ(statuses, (std::vector<std::string>{"null"}));  // this build has no maintenance endpoint

  ctx->loginController.reset();
  ToolKit::loginByWx(*ctx, [](int) {});
  EXPECT_TRUE(log.contains("ToolKit: no login controller for the WeChat login"));
}

TEST_F(AppEntryTest, StartUpCreatesTheDeviceServicesAndLooksUpThePublicIp) {
  package.write("res/app/MyAppConfig.json", R"({"TOTAL_UPDATE": false})");
  package.write("res/app/config/HttpEndpoints.json", R"({"publicIp": "http://127.0.0.1:9", "connectTimeoutSeconds": 1})");
  ctx = package.context(native::TargetPlatform::Linux, false);
  ctx->director = &director;
  entry = std::make_unique<AppEntry>(*ctx);
  ASSERT_TRUE(entry->start());
  EXPECT_TRUE(ctx->platform);
  ASSERT_TRUE(ctx->outsideIp);
  EXPECT_TRUE(ctx->outsideIp->running());
  // The utility init made the store and the switch singletons over the sound.
  ASSERT_TRUE(ctx->userDefault);
  ASSERT_TRUE(ctx->gameMusicUtil);
  EXPECT_TRUE(ctx->gameMusicUtil->getMusicStatus());
  // The sockets ask the device table for the address.
  ASSERT_TRUE(ctx->network);
  EXPECT_EQ(ctx->network->env().getPhoneIP(), "");
  EXPECT_TRUE(ctx->g_aready_login_ip);
}

TEST_F(AppEntryTest, MissingBuildConfigurationStopsStartUpBeforeTheCrashReporter) {
  package.remove("res/app/MyAppConfig.json");
  engine::log::Capture log;
  EXPECT_FALSE(start());
  EXPECT_EQ(director.getRunningScene(), nullptr);
  EXPECT_FALSE(ctx->bugly.started());
  EXPECT_TRUE(log.contains("app/MyAppConfig"));
}

TEST_F(AppEntryTest, SearchPathsAreUpdatesThenResThenSrcThenTheWritablePath) {
  // A source-tree copy under src/ only counts when res/ has none.
  package.write("src/app/MyAppID.json", R"("2480001001")");
  engine::log::Capture quiet;
  ASSERT_TRUE(start());
  EXPECT_EQ(ctx->conf.CHANNEL_ID, "1020001001");
  const auto& paths = ctx->files.searchPaths();
  const std::string w = package.writablePath();
  ASSERT_EQ(paths.size(), 5u);
  EXPECT_EQ(paths[0], w + "upd/res/");
  EXPECT_EQ(paths[1], w + "upd/src/");
  EXPECT_NE(paths[2].find("res/"), std::string::npos);
  EXPECT_NE(paths[3].find("src/"), std::string::npos);
  EXPECT_EQ(paths[4], w);
}

TEST_F(AppEntryTest, TheFixedDescriptionAddressIsABuildSetting) {
  engine::log::Capture quiet;
  ASSERT_TRUE(start());
  EXPECT_FALSE(ctx->conf.fixedUpdateInfoUrl);
  TearDown();
  package.write("res/app/MyAppConfig.json", R"({"fixedUpdateInfoUrl": "http://fixed/mobile/UpdateInfo.json"})");
  ASSERT_TRUE(start());
  EXPECT_EQ(ctx->conf.fixedUpdateInfoUrl, "http://fixed/mobile/UpdateInfo.json");
}

TEST_F(AppEntryTest, ACommittedUpdateWinsOverThePackagedFile) {
  package.write("w/upd/res/app/MyAppID.json", R"("2480001001")");
  engine::log::Capture quiet;
  ASSERT_TRUE(start());
  EXPECT_EQ(ctx->conf.CHANNEL_ID, "2480001001");
}

TEST_F(AppEntryTest, AnInterruptedCommitIsFinishedBeforeTheFirstDataFileIsRead) {
  // A commit killed right after its intent record: the staged channel file
  // has not moved yet.
  package.write("w/upd/.stage/r1/res/app/MyAppID.json.upd", R"("2480001001")");
  package.write("w/upd/.journal",
                R"({"stage": "r1", "moves": [{"kind": "file", "from": ".stage/r1/res/app/MyAppID.json.upd",)"
                R"( "to": "res/app/MyAppID.json"}]})");
  package.write("w/upd/.stage/r2/res/app/x.json.upd", "{}");  // an unfinished run
  engine::log::Capture quiet;
  ASSERT_TRUE(start());
  EXPECT_EQ(ctx->conf.CHANNEL_ID, "2480001001");
  EXPECT_FALSE(engine::FileUtils::isFile(package.writablePath() + "upd/.journal"));
  EXPECT_FALSE(engine::FileUtils::isDirectory(package.writablePath() + "upd/.stage/r1"));
  EXPECT_FALSE(engine::FileUtils::isDirectory(package.writablePath() + "upd/.stage/r2"));
}

TEST_F(AppEntryTest, AWindowedRunGetsTheThemeAndItsSkins) {
  std::filesystem::copy(std::string(HALL_PACKAGE_DIR) + "/res/ui", package.path("res/ui"),
                        std::filesystem::copy_options::recursive);
  ctx = package.context(native::TargetPlatform::Linux, /*searchPaths=*/false);
  ctx->director = &director;
  ctx->ui = std::make_unique<engine::UiContext>(ctx->files);
  entry = std::make_unique<AppEntry>(*ctx);
  ASSERT_TRUE(entry->start());
  ASSERT_TRUE(ctx->theme);
  EXPECT_TRUE(ctx->ui->frames.contains("btn_confirm.png"));
  EXPECT_TRUE(ctx->ui->frames.contains("spinner_11.png"));
  EXPECT_EQ(ctx->ui->styles.colors.at("confirm"), ctx->theme->color("confirm"));
}

TEST_F(AppEntryTest, AMissingThemeIsLoggedAndStartUpGoesOn) {
  ctx = package.context(native::TargetPlatform::Linux, /*searchPaths=*/false);
  ctx->director = &director;
  ctx->ui = std::make_unique<engine::UiContext>(ctx->files);
  entry = std::make_unique<AppEntry>(*ctx);
  engine::log::Capture log;
  ASSERT_TRUE(entry->start());
  EXPECT_FALSE(ctx->theme);
  EXPECT_TRUE(log.contains("ui/theme.json not found"));
}

TEST_F(AppEntryTest, IpadMirrorsConsoleLinesPrintedAfterTheStartFunction) {
  engine::log::Capture quiet;
  engine::log::print("before the start function");
  ASSERT_TRUE(start(native::TargetPlatform::IPad));
  ASSERT_TRUE(ctx->logUtil);
  engine::log::print("after the start function");
  ctx->logUtil->flush();
  auto text = engine::FileUtils::readFile(ctx->logUtil->currentFilePath()).value_or("");
  EXPECT_EQ(text.find("before the start function"), std::string::npos);
  EXPECT_NE(text.find("after the start function\t\n"), std::string::npos);
  // The login scene runs the hall configuration again: still one record a line.
  ASSERT_TRUE(framesUntilLogin());
  engine::log::print("once only");
  ctx->logUtil->flush();
  text = engine::FileUtils::readFile(ctx->logUtil->currentFilePath()).value_or("");
  EXPECT_EQ(text.find("once only"), text.rfind("once only"));
}

TEST_F(AppEntryTest, AndroidPrintsToTheConsoleOnly) {
  engine::log::Capture quiet;
  ASSERT_TRUE(start(native::TargetPlatform::Android));
  EXPECT_TRUE(ctx->consoleMirror.installed());
  EXPECT_FALSE(ctx->consoleMirror.attached());
  EXPECT_FALSE(ctx->logUtil);
  EXPECT_FALSE(engine::FileUtils::isDirectory(package.writablePath() + "logs"));
}

}  // namespace
}  // namespace hall
