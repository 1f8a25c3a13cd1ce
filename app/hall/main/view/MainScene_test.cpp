/*
 * Drives the hall scene through bus messages, taps and key presses, and checks the dialogs,
 * toasts, log lines and bridge calls that come out. HallStandIn walks the real startup path with
 * no UI context, while HallScene runs the scene over a loaded UI. Both use a manual clock, so
 * delayed dialogs appear only when a test advances time past their delay. An exit is recognised by
 * its log line, and pushing then popping a game scene stands for leaving the hall and entering it
 * again.
 */
#include "app/hall/main/view/MainScene.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/MyApp.h"
#include "app/MyAppConfig.h"
#include "app/StartupServices.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/ConnectionUtil.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/ui/LoadingView.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/TraceStackView.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/base/util/ToolKitServices.h"
#include "app/hall/login/FreezeVerifyController.h"
#include "app/hall/login/view/LoginScene.h"
#include "app/hall/main/view/HallScreenStandIn.h"
#include "app/hall/notice/control/NoticeController.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/testsupport/AppUiFixture.h"
#include "app/testsupport/StartupPackage.h"
#include "engine/audio/SilentAudio.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/event/EventListener.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/ScopedTimeZone.h"
#include "engine/nodes/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "native/HostApi.h"

namespace hall {
namespace {

class HallStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the startup calls, which receive nothing but ctx and have to reach the director
    // through it.
    ctx->director = &director;
    StartupServices::beforeStart(*ctx);
    ASSERT_TRUE(MyAppConfig::load(*ctx));
    MyApp::enterGame(*ctx);
    clock.advance(0.1);
  }
  void TearDown() override {
    // The director ends while ctx still exists, because the scenes it runs hold references to ctx.
    director.end();
    ctx.reset();
  }
  std::string running() const { return std::string(classNameOf(director.getRunningScene())); }

  engine::log::Capture log;
  testing::StartupPackage package;
  engine::ManualClock clock;
  // Declared after the clock it refers to, so that it is destroyed before it.
  engine::Director director{clock};
  std::unique_ptr<AppContext> ctx = package.context();
};

TEST_F(HallStandIn, OnlyARunningLoginSceneMovesOnToTheHall) {
  // This scene is created but never handed to the director, so its loginSuccess() must leave the
  // running login scene in place.
  auto waiting = LoginScene::create(*ctx);
  waiting->loginSuccess();
  clock.advance(0.1);
  EXPECT_EQ(running(), "LoginScene") << "a scene that is not running does not move on";
  auto* login = static_cast<LoginScene*>(director.getRunningScene());

  ctx->player.setNickName("牌友");
  // The amount is in hundredths: 12345 has to be shown as 123.45.
  ctx->player.setGoldCoinHundredths(12345);
  login->loginSuccess();
  clock.advance(0.1);
  ASSERT_EQ(running(), "TotalScene");
  auto* hall = static_cast<TotalScene*>(director.getRunningScene());
  EXPECT_EQ(hall->getSceneName(), "TotalScene");
  auto* screen = dynamic_cast<HallScreenStandIn*>(hall->hallScreen());
  ASSERT_TRUE(screen) << "without a UI context the hall screen cannot be made; the stand-in is shown";
  EXPECT_TRUE(log.contains(std::string(HallScreenStandIn::kLogLine) + " (no UI context to build it on)"));
  EXPECT_EQ(screen->getParent(), hall);
  EXPECT_EQ(screen->playerLine(), "牌友  金币 123.45");
  EXPECT_EQ(log.count("TotalScene:onEnter"), 1u);

  // A nickname from the server is shown at most twelve wide, Chinese
  // characters counting two.
  std::string huge;
  // Far longer than any real name, to show that the cut does not depend on the input's size.
  for (int i = 0; i < 20000; ++i) huge += "字";
  // Six Chinese characters make exactly 12. After abc, four of them give 3 + 8 = 11 and a fifth
  // would reach 13, so it is left out. Fourteen letters are cut to twelve, and player12字 measures
  // 8 + 2 = 10 and stays whole.
  struct Case {
    std::string nick, shown;
  } cases[] = {{huge, "字字字字字字"},
               {"abc字字字字字", "abc字字字字"},
               {"abcdefghijklmn", "abcdefghijkl"},
               {"player12字", "player12字"}};
  for (const Case& c : cases) {
    ctx->player.setNickName(c.nick);
    EXPECT_EQ(screen->playerLine(), c.shown + "  金币 123.45");
  }
}

// The hall scene running over the loaded hall core, on the manual clock.
class HallScene : public testing::AppUiTest {
 protected:
  void SetUp() override {
    AppUiTest::SetUp();
    hall = TotalScene::create(*ctx);
    driver.director.replaceScene(hall);
    driver.scene = hall;
    // One short step lets the director make the replacement, so the hall is running before the
    // test body begins.
    driver.advance(0.01);
  }
  void TearDown() override {
    // The scene refers to ctx, so the fixture gives up its own hold before the base class tears
    // the rest down.
    hall.reset();
    AppUiTest::TearDown();
  }

  // Lists the alerts still open on the running scene. Loading dialogs and other dialog types are
  // left out, so a count of one means one box of this kind and not one dialog overall.
  std::vector<std::shared_ptr<DlgAlert>> alerts() const {
    std::vector<std::shared_ptr<DlgAlert>> out;
    auto* running = dynamic_cast<SceneBase*>(driver.director.getRunningScene());
    if (!running) return out;
    for (auto& d : running->getDialogs())
      if (auto a = std::dynamic_pointer_cast<DlgAlert>(d); a && !a->isClosed()) out.push_back(a);
    return out;
  }
  // A missing node reads as an empty string, so a wrong layout fails the comparison instead of
  // crashing the test.
  static std::string textOf(DlgAlert& box, std::string_view name) {
    auto* t = dynamic_cast<engine::Text*>(box.node(name));
    return t ? t->getString() : std::string();
  }
  // The multi-line form draws its text in a label of its own.
  static std::string tipOf(DlgAlert& box) {
    if (auto* l = dynamic_cast<engine::Label*>(box.node("custom_tips"))) return l->getString();
    return textOf(box, "txt_tips");
  }
  // A hidden button reads as empty too, which lets the tests tell the one-button layout from the
  // two-button one.
  static std::string buttonOf(DlgAlert& box, std::string_view name) {
    auto* b = dynamic_cast<engine::Button*>(box.node(name));
    return b && b->isVisible() ? b->getTitleText() : std::string();
  }
  void tapButton(DlgAlert& box, std::string_view name) {
    // The node is dereferenced unchecked, so callers name a button the box is known to have.
    driver.tapAt(engine::testing::UiDriver::centreOf(*box.node(name)));
    driver.advance(0.01);
  }
  void tapOutside() {
    // A point in the very corner of the screen, away from the centred boxes.
    driver.tapAt({4, 4});
    driver.advance(0.2);
  }
  void back() {
    driver.pressKey(engine::KeyCode::Back);
    driver.advance(0.2);
  }
  // A sub-game's scene over the hall, and back.
  std::shared_ptr<testing::TestScene> pushGame() {
    // Pushing runs the hall's onExit, and popGame() below runs its onEnter again; many tests use
    // the pair just for that second entry.
    auto game = SceneBase::create<testing::TestScene>(fw(), "GameScene");
    driver.director.pushScene(game);
    driver.advance(0.01);
    return game;
  }
  void popGame() {
    driver.director.popScene();
    driver.advance(0.01);
  }
  // The log line stands in for the end of the process, which the test itself has to survive.
  bool exited() const { return log.count("TotalScene:exitGame()") > 0; }
  ConnectionUtil& watcher() { return ctx->network->connectionState(); }

  std::shared_ptr<TotalScene> hall;
};

// Every box of the hall's table: its texts and buttons, whether a tap
// outside and the back key close it, and what it leaves of the scene's
// back key.
TEST_F(HallScene, DialogTable) {
  // In this POSIX notation CST-8 means eight hours ahead of UTC. Fixing the zone keeps the
  // maintenance times below the same on every machine.
  engine::testing::ScopedTimeZone cst("CST-8");
  const std::string tail = "使用常用设备登录，如非本人操作，请及时修改密码或联系客服";
  struct Case {
    const char* what;
    std::function<void(MsgEvent&)> send;
    std::string title, text, button, leftButton;
    bool outsideCloses, backCloses, backKeyAfter;
  } cases[] = {
      {"kick from a PC",
       [](MsgEvent& b) { b.sendMsg(MSG_KICK_NOTIVICE, engine::Value::record({{"m_nOtherTerminalType", 1}})); },
       "异常提示", "您的账号已在其他电脑" + tail, "确认", "", false, false, false},
      {"kick from a phone",
       [](MsgEvent& b) {
         // The reason alone would mean a frozen account; expecting the phone text shows that the
         // terminal type wins.
         b.sendMsg(MSG_KICK_NOTIVICE, engine::Value::record({{"m_nOtherTerminalType", 2}, {"m_nReason", -305}}));
       },
       "异常提示", "您的账号已在其他手机" + tail, "确认", "", false, false, false},
      {"frozen",
       [](MsgEvent& b) {
         // The same reason with terminal type 0 now reaches the frozen branch.
         b.sendMsg(MSG_KICK_NOTIVICE, engine::Value::record({{"m_nOtherTerminalType", 0}, {"m_nReason", -305}}));
       },
       "异常提示", "账号已被冻结，请退出游戏，如有疑问，请联系客服", "确认", "", false, false, false},
      {"time-out", [](MsgEvent& b) { b.sendMsg(MSG_TIME_OUT_NOTICE); }, "提示", "操作超时！", "确定", "", false,
       false, false},
      {"other device, PC", [](MsgEvent& b) { b.sendMsg(MSG_KICK_OTHER_TIPS, 1); }, "提示",
       "您的账号刚才正在其他电脑登录，如非您本人操作，请及时修改密码或联系客服", "确定", "", true, true, true},
      {"maintenance period",
       [](MsgEvent& b) {
         // 1799078700 is 16:05 UTC and so 00:05 on the next day in the fixed zone. The end lies
         // 83040 seconds later, which is 23 hours and 4 minutes, hence 23:09 on the same date.
         b.sendMsg(MSG_MAINTANENCE_INFO,
                   engine::Value::record({{"m_nStart", 1799078700}, {"m_nFinish", 1799161740}}));
       },
       "提示", "服务器维护中，预计维护时间:\n01月05日00:05~01月05日23:09", "确定", "", false, false, true},
      {"maintenance kick",
       [](MsgEvent& b) { b.sendMsg(MSG_KICKPLAY_MAINTANENCE, engine::Value::record({{"m_type", 1}, {"m_gameId", 7}})); },
       "维护通知", "系统即将维护，请关闭游戏！", "确定", "", false, false, true},
      {"installer ready", [](MsgEvent& b) { b.sendMsg(UPDATE_APK_FINISHED, "/sdcard/PalvoGame.apk"); }, "提示",
       "我们在wifi环境下自动为您下载\n新版本安装包, 是否立即安装?", "安装", "取消", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier kick or time-out has turned the flag off, so each case starts with it on and the
    // later check sees only its own effect.
    hall->setBackEventFlag(true);
    c.send(ctx->bus);
    driver.advance(0.2);
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    DlgAlert& box = *shown[0];
    EXPECT_EQ(textOf(box, "label_title"), c.title);
    EXPECT_EQ(tipOf(box), c.text);
    // An empty leftButton in the table marks the layout with a single button, which has a node
    // name of its own.
    if (c.leftButton.empty()) {
      EXPECT_EQ(buttonOf(box, "btn_only_one"), c.button);
    } else {
      EXPECT_EQ(buttonOf(box, "btn_confirm"), c.button);
      EXPECT_EQ(buttonOf(box, "btn_cancle"), c.leftButton);
    }
    // Read before any tap or key press, so it shows what the message itself did to the scene's
    // flag.
    EXPECT_EQ(hall->getBackEventFlag(), c.backKeyAfter);
    tapOutside();
    EXPECT_EQ(box.isClosed(), c.outsideCloses) << "a tap outside";
    if (!box.isClosed()) {
      hall->setBackEventFlag(true);  // the box's own rule, apart from the scene's
      back();
      EXPECT_EQ(box.isClosed(), c.backCloses) << "the back key";
      EXPECT_TRUE(alerts().size() <= 1u) << "the back key opened nothing over it";
    }
    // Boxes that refuse both the tap and the key are closed here; otherwise the next case would
    // count two alerts.
    hall->closeAllDialog();
    driver.advance(0.1);
  }
  EXPECT_FALSE(exited()) << "no box ends the application by itself";
}

TEST_F(HallScene, KicksEndTheSessionAndOnlyTheirButtonExits) {
  // The heartbeat is started first, since otherwise the later check that it has stopped would pass
  // without proving anything.
  ctx->network->dispatcher().beginToSendHallPing();
  ctx->bus.sendMsg(MSG_KICK_NOTIVICE, engine::Value::record({{"m_nOtherTerminalType", 2}}));
  driver.advance(0.2);
  EXPECT_FALSE(ctx->network->dispatcher().isPinging());
  // The watcher no longer reaches the hall: no reconnect dialog follows.
  watcher().onDisconnected();
  // Well past the 0.1 second delay of the reconnect dialog, so its absence is not just a matter of
  // timing.
  driver.advance(0.5);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_FALSE(hall->reconnectDlg());
  EXPECT_FALSE(exited());
  tapButton(*alerts()[0], "btn_only_one");
  EXPECT_TRUE(exited());
}

TEST_F(HallScene, NoticesThatShowNothingOrOnlyATip) {
  // A reason other than a login elsewhere or a frozen account: its tip
  // alone; the session goes on.
  ctx->network->dispatcher().beginToSendHallPing();
  // With terminal type 0 and a reason other than -305, the handler reaches its last branch and
  // returns before ending the session.
  ctx->bus.sendMsg(MSG_KICK_NOTIVICE, engine::Value::record({{"m_nOtherTerminalType", 0}, {"m_nReason", -77777}}));
  ctx->bus.sendMsg(MSG_KICKPLAY_MAINTANENCE, engine::Value::record({{"m_type", 2}}));
  // 0 and 3 lie just outside the two accepted terminal types, 1 and 2.
  ctx->bus.sendMsg(MSG_KICK_OTHER_TIPS, 0);
  ctx->bus.sendMsg(MSG_KICK_OTHER_TIPS, 3);
  driver.advance(0.2);
  EXPECT_TRUE(alerts().empty());
  // The whole list is compared, so this also shows that the other three messages produced no
  // toast.
  EXPECT_EQ(toasts(), std::vector<std::string>{"错误码: -77777"});
  EXPECT_TRUE(hall->getBackEventFlag());
  EXPECT_TRUE(ctx->network->dispatcher().isPinging());
}

TEST_F(HallScene, MaintenanceKickExitsAndItsPeriodBoxOnlyCloses) {
  ctx->network->dispatcher().beginToSendHallPing();
  // The times do not matter here; the test looks only at what the box's button does.
  ctx->bus.sendMsg(MSG_MAINTANENCE_INFO, engine::Value::record({{"m_nStart", 0}, {"m_nFinish", 60}}));
  driver.advance(0.2);
  ASSERT_EQ(alerts().size(), 1u);
  tapButton(*alerts()[0], "btn_only_one");
  EXPECT_TRUE(alerts().empty()) << "its 确定 closes the box";
  EXPECT_FALSE(exited());
  // Announcing a period leaves the heartbeat running; only the maintenance kick sent next stops
  // it.
  EXPECT_TRUE(ctx->network->dispatcher().isPinging());

  ctx->bus.sendMsg(MSG_KICKPLAY_MAINTANENCE, engine::Value::record({{"m_type", 1}}));
  driver.advance(0.2);
  EXPECT_FALSE(ctx->network->dispatcher().isPinging());
  EXPECT_TRUE(hall->getBackEventFlag()) << "the scene's back key stays on";
  // The loss is reported after the kick has silenced the watcher, so the hall must not answer it.
  watcher().onDisconnected();
  driver.advance(0.5);
  EXPECT_FALSE(hall->reconnectDlg());
  tapButton(*alerts()[0], "btn_only_one");
  EXPECT_TRUE(exited());
}

// The only-one names: a sub-game's own listener takes the notice over, so
// the player sees one box, and the hall's hears again once it is gone.
TEST_F(HallScene, ASubGamesOwnKickListenerIsNotDoubled) {
  // Held by pointer so that the test can end the game's subscription halfway through with reset().
  auto game = std::make_unique<MsgOwner>();
  int heard = 0;
  ctx->bus.addMsgCallBack(*game, MSG_KICK_NOTIVICE, [&](std::string_view, const MsgArgs&) { ++heard; });
  ctx->bus.sendMsg(MSG_KICK_NOTIVICE, engine::Value::record({{"m_nOtherTerminalType", 1}}));
  driver.advance(0.2);
  EXPECT_EQ(heard, 1);
  EXPECT_TRUE(alerts().empty());
  game.reset();
  // The same message as before, now with the game's listener gone, has to come back to the hall's
  // own handler.
  ctx->bus.sendMsg(MSG_KICK_NOTIVICE, engine::Value::record({{"m_nOtherTerminalType", 1}}));
  driver.advance(0.2);
  EXPECT_EQ(alerts().size(), 1u);
}

TEST_F(HallScene, ANewHallAfterALogoutIsTheOnlyOneThatAnswers) {
  auto second = TotalScene::create(*ctx);
  driver.director.replaceScene(second);
  driver.scene = second;
  // Lets go of the test's hold on the old hall, so that its destructor can take its subscriptions
  // off the bus.
  hall.reset();
  driver.advance(0.01);
  ctx->bus.sendMsg(MSG_MAINTANENCE_INFO, engine::Value::record({{"m_nStart", 0}, {"m_nFinish", 60}}));
  ctx->bus.sendMsg(UPDATE_APK_FINISHED, "/sdcard/PalvoGame.apk");
  driver.advance(0.2);
  // Two messages give two boxes; an old hall that still listened could add to them.
  EXPECT_EQ(alerts().size(), 2u);
}

TEST_F(HallScene, InstallerOfferOnAndroid) {
  // The installer call goes to the Android activity, so the bridge has to report that platform
  // before the button is tapped.
  bridge->setTargetPlatform(native::TargetPlatform::Android);
  ctx->bus.sendMsg(UPDATE_APK_FINISHED, "/sdcard/PalvoGame.apk");
  driver.advance(0.2);
  ASSERT_EQ(alerts().size(), 1u);
  tapButton(*alerts()[0], "btn_confirm");
  const auto* call = bridge->lastCall(native::host::android::AppActivity, native::host::method::installApk);
  ASSERT_TRUE(call);
  EXPECT_TRUE(alerts().empty());

  // Without a path only 安装 closes it, and nothing is installed.
  ctx->bus.sendMsg(UPDATE_APK_FINISHED);
  driver.advance(0.2);
  ASSERT_EQ(alerts().size(), 1u);
  // Comparing the number of bridge calls before and after the tap shows that no native call of any
  // kind was made.
  const std::size_t calls = bridge->calls().size();
  tapButton(*alerts()[0], "btn_confirm");
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(bridge->calls().size(), calls);
}

TEST_F(HallScene, AnInstallerReadyBeforeTheHallIsOfferedOnItsNextEntryOnce) {
  ctx->showInstallDlg = true;
  // The hall is already running, so the flag is not looked at until the pop brings it in again.
  pushGame();
  popGame();
  EXPECT_EQ(alerts().size(), 1u);
  EXPECT_FALSE(ctx->showInstallDlg);
  hall->closeAllDialog();
  pushGame();
  popGame();
  // The first entry cleared the flag, so a second return has nothing left to offer.
  EXPECT_TRUE(alerts().empty());
}

TEST_F(HallScene, ReturningFromASubGameRestoresTheHallsMusicDialogsAndWatcher) {
  // Creates the verify controller that the next line dereferences, and that onEnter skips when it
  // is absent.
  ctx->globals.createMissing(*ctx);
  FreezeVerifyController& verify = *ctx->globals.GlobalVerifyController;
  auto game = pushGame();
  // Stands for what a sub-game changes while it is on top: the music here and the verification
  // dialog's path on the next line.
  fw().standInAudio().playMusic("audio/game_bg.mp3", true);
  verify.setFreezeVerifyPath("app.game.sample.FreezeTips");
  popGame();
  EXPECT_EQ(fw().standInAudio().currentMusic(), "audio/hall_bg.mp3");
  EXPECT_TRUE(fw().standInAudio().musicLoops());
  EXPECT_EQ(verify.getFreePath(), FreezeVerifyController::kFreezeTipsPath);

  game = pushGame();
  // The game claims the watcher as a real sub-game may, so the first loss reaches the game scene.
  game->takeNetworkCallback();
  watcher().onDisconnected();
  driver.advance(0.2);
  EXPECT_EQ(game->network, std::vector<std::string>{"NETWORK_DISCONNECTED_EVENT"});
  // Back to connected before the pop, so the call after it reports a fresh loss, this time to the
  // hall.
  watcher().onConnected();
  popGame();
  watcher().onDisconnected();
  driver.advance(0.2);
  EXPECT_TRUE(hall->reconnectDlg());
}

TEST_F(HallScene, APortraitScreenIsWarnedOfOnEveryEntry) {
  // The frame is taller than wide, the condition onEnter checks after asking for the window size.
  driver.director.setFrameSize({720, 1280});
  // Two rounds show that the warning belongs to each entry and is not given just once.
  for (int entry = 0; entry < 2; ++entry) {
    pushGame();
    popGame();
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u) << "entry " << entry;
    EXPECT_EQ(textOf(*shown[0], "txt_tips"), "系统不允许设置横屏，请检查系统设置");
    hall->closeAllDialog();
    driver.advance(0.1);
  }
  driver.director.setFrameSize({1280, 720});
  pushGame();
  popGame();
  EXPECT_TRUE(alerts().empty());
}

TEST_F(HallScene, BulletinPopUpsGoOnTheHallSceneOverItsTopPage) {
  engine::Value seen;
  fw().registry().registerView(TotalScene::kBulletinModule, [&](const engine::Value& bulletin) {
    seen = bulletin;
    return ZxrDialog::create(fw());
  });
  ctx->bus.sendMsg(MSG_SHOW_LOBBY_BULLETIN_DLG);
  // A message without arguments and one with a number both fail the record check before the
  // registry is asked for a view.
  ctx->bus.sendMsg(MSG_SHOW_LOBBY_BULLETIN_DLG, 7);
  EXPECT_TRUE(hall->getDialogs().empty()) << "only a bulletin record opens one";

  auto page = std::make_shared<StackLayer>(fw());
  (void)hall->getStackLayerManager().pushStackLayer(page);
  // Gives the page's push animation time to finish before the game covers the hall.
  driver.advance(1);
  pushGame();
  // Sent while the game runs, so a dialog put on the running scene would be missing from the
  // hall's list.
  ctx->bus.sendMsg(MSG_SHOW_LOBBY_BULLETIN_DLG, engine::Value::record({{"m_strTitle", "春节活动"}}));
  EXPECT_EQ(seen.getString("m_strTitle"), "春节活动");
  auto dialogs = hall->getDialogs();
  ASSERT_EQ(dialogs.size(), 1u) << "on the hall scene, seen on the return";
  EXPECT_EQ(dialogs[0]->getParentStacklayer(), page);
  EXPECT_EQ(dialogs[0]->getParent(), page.get()) << "it goes with its page";
}

TEST_F(HallScene, MatchStartNoticesOnlyWhileTheHallRuns) {
  // Replaces the notice service with one that counts the notices, keeps the last duration and only
  // notes that it was started.
  struct Counting : RollNoticeService {
    int notices = 0;
    std::optional<double> seconds;
    bool on = false;
    void addGameNotice(std::shared_ptr<engine::Node>, std::optional<double> s) override {
      ++notices;
      seconds = s;
    }
    void start() override { on = true; }
    bool started() const override { return on; }
  };
  auto owned = std::make_unique<Counting>();
  // Moving the unique_ptr into ctx moves the ownership and not the object, so this reference stays
  // valid for the checks.
  Counting& notices = *owned;
  ctx->rollNotices = std::move(owned);
  // Builds a valid tip and lays the extra fields over it, so each message below differs from the
  // accepted one in a single field.
  auto tip = [](engine::Value extra) {
    engine::Value t = engine::Value::record({{"message", "百人牛牛即将开赛"}, {"type", 1}});
    for (auto& [k, v] : extra.asRecord()) t[k] = v;
    return t;
  };
  // The tip is the second argument; the first one is not read by the hall's handler.
  ctx->bus.sendMsg(MSG_GAME_SHOW_MESSAGE, 100001, tip(engine::Value::record()));
  EXPECT_EQ(notices.notices, 1);
  EXPECT_EQ(notices.seconds, 5.0);
  ctx->bus.sendMsg(MSG_GAME_SHOW_MESSAGE, 100001, tip(engine::Value::record({{"signUpId", 3}})));
  ctx->bus.sendMsg(MSG_GAME_SHOW_MESSAGE, 100001, tip(engine::Value::record({{"cancelSignUpId", 3}})));
  ctx->bus.sendMsg(MSG_GAME_SHOW_MESSAGE, 100001, tip(engine::Value::record({{"enterGameId", 3}})));
  // With the second argument missing, the handler sees a null value instead of a record and shows
  // nothing.
  ctx->bus.sendMsg(MSG_GAME_SHOW_MESSAGE, 100001);
  EXPECT_EQ(notices.notices, 1);
  pushGame();
  ctx->bus.sendMsg(MSG_GAME_SHOW_MESSAGE, 100001, tip(engine::Value::record()));
  popGame();
  EXPECT_EQ(notices.notices, 1) << "a tip during a game is not shown, then or later";

  EXPECT_TRUE(notices.on) << "a match-start notice starts the scheduler";

  // The marquee starts on an entry once notices wait.
  notices.on = false;
  pushGame();
  popGame();
  EXPECT_FALSE(notices.on);
  ctx->globals.createMissing(*ctx);
  // One waiting notice is enough. It is added straight to the controller's list, and the next
  // entry finds it there.
  ctx->globals.GlobalBulletinController->getRollNoticeList().push_back(Bulletin::create(engine::Value::record({{"content", "x"}})));
  pushGame();
  popGame();
  EXPECT_TRUE(notices.on);
}

TEST_F(HallScene, RunTimeErrorsShowOutsideProductionAndAreAlwaysReported) {
  const auto record = engine::Value::record({{"title", "attempt to call a nil value"}, {"content", "traceback"}});
  ctx->conf.CurServerType = GlobalConf::WW;
  ctx->bus.sendMsg(MSG_RUNTIME_ERROR, record);
  driver.advance(0.2);
  EXPECT_TRUE(hall->getDialogs().empty());
  // The report gives the title and the length of the content; traceback has nine characters.
  EXPECT_EQ(log.count("BuglyUtil:reportException\tattempt to call a nil value\t9 characters"), 1u);

  ctx->conf.CurServerType = GlobalConf::WC;
  ctx->bus.sendMsg(MSG_RUNTIME_ERROR, record);
  driver.advance(0.2);
  auto dialogs = hall->getDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<ErrorDialog>(dialogs[0]));
  EXPECT_EQ(dialogs[0]->getLocalZOrder(), 0x00ffffff);
  // The log is never reset, so the count covers both reports: the one without a dialog and the one
  // with it.
  EXPECT_EQ(log.count("BuglyUtil:reportException\tattempt to call a nil value\t9 characters"), 2u);
}

TEST_F(HallScene, LoadingBroadcasts) {
  // Without arguments the dialog takes the scene's default duration and text, which the next
  // checks compare.
  ctx->bus.sendMsg(MSG_ADD_LOADING);
  driver.advance(0.5);
  auto* loading = dynamic_cast<ZxrLoadingDialog*>(fw().loadingDialog().get());
  ASSERT_TRUE(loading);
  EXPECT_EQ(loading->duration(), 15);
  EXPECT_EQ(loading->text(), "加载中...");
  // A number together with a text replaces the loading dialog that is still showing, so the
  // pointer has to be fetched again.
  ctx->bus.sendMsg(MSG_ADD_LOADING, 3, "正在领取");
  driver.advance(0.5);
  loading = dynamic_cast<ZxrLoadingDialog*>(fw().loadingDialog().get());
  ASSERT_TRUE(loading);
  EXPECT_EQ(loading->text(), "正在领取");
  ctx->bus.sendMsg(MSG_SHOW_ERROR_TIPS, -77777);
  EXPECT_FALSE(fw().hasLoadingDialog()) << "a tip takes the loading dialog away";
  ctx->bus.sendMsg(MSG_ADD_LOADING);
  ctx->bus.sendMsg(MSG_ROMOVE_LOADING);
  EXPECT_FALSE(fw().hasLoadingDialog());
  // Leaving the hall takes a loading dialog with it.
  ctx->bus.sendMsg(MSG_ADD_LOADING);
  // Pushing a scene runs the hall's onExit, which removes the dialog.
  pushGame();
  EXPECT_FALSE(fw().hasLoadingDialog());
}

TEST_F(HallScene, RegularAccountReminder) {
  // A regular account is turned away at the first check, so neither a box nor a timer comes of it.
  ctx->player.setIsRegularAccount(1);
  hall->showRegularTipsDlg();
  EXPECT_TRUE(alerts().empty());
  ctx->player.setIsRegularAccount(0);
  hall->showRegularTipsDlg();
  driver.advance(0.2);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(textOf(*alerts()[0], "txt_tips"), "您的账号还未转正，转正后将自动保留所有财产和账户信息");
  tapOutside();
  ASSERT_EQ(alerts().size(), 1u) << "a tap outside does not close it";
  // Declining also sets the timer again, which the rest of the test waits for.
  tapButton(*alerts()[0], "btn_cancle");
  EXPECT_TRUE(alerts().empty());
  // The gap is 600 seconds: after 599 nothing may show, and the next step brings the total to
  // 600.5.
  driver.advance(599);
  EXPECT_TRUE(alerts().empty());
  driver.advance(1.5);
  EXPECT_EQ(alerts().size(), 1u) << "armed again for ten minutes";
}

// ---- reconnection ---------------------------------------------------------------

TEST_F(HallScene, ReconnectStates) {
  MsgOwner listener;
  int stops = 0;
  // A listener of the test's own counts the requests to stop downloads, which the hall sends once
  // for each accepted start.
  ctx->bus.addMsgCallBack(listener, MSG_STOP_DOWNLOAD, [&](std::string_view, const MsgArgs&) { ++stops; });
  auto state = [&](const char* s) { ctx->bus.sendMsg(MSG_RECONNECT_LOBBY_SERVER, s); };
  auto loadingText = [&]() -> std::string {
    auto* l = dynamic_cast<ZxrLoadingDialog*>(fw().loadingDialog().get());
    return l ? l->text() : "";
  };

  state("start");
  EXPECT_EQ(stops, 1) << "at once";
  EXPECT_EQ(loadingText(), "");
  // The loading dialog is due after 0.1 seconds, so it is absent right after the message and
  // present at 0.15.
  driver.advance(0.15);
  EXPECT_EQ(loadingText(), "正在连接服务器, 请稍后");
  auto first = fw().loadingDialog();
  state("start");
  driver.advance(0.15);
  EXPECT_EQ(stops, 1) << "a repeated state is ignored";
  // The same pointer shows that the dialog was left alone, not replaced by one that looks alike.
  EXPECT_EQ(fw().loadingDialog(), first);

  state("fail");
  // Half of the 0.1 second delay: too early for the dialog. The next step brings the total to
  // 0.15.
  driver.advance(0.05);
  EXPECT_FALSE(hall->reconnectDlg());
  driver.advance(0.1);
  auto dlg = hall->reconnectDlg();
  ASSERT_TRUE(dlg);
  EXPECT_FALSE(fw().hasLoadingDialog());
  EXPECT_EQ(textOf(*dlg, "txt_tips"), "与服务器断开，请检查网络后进行重连");
  EXPECT_EQ(buttonOf(*dlg, "btn_confirm"), "重连");
  EXPECT_EQ(buttonOf(*dlg, "btn_cancle"), "退出");
  state("fail");
  // The repeated fail is ignored, so waiting beyond the delay must not bring a second dialog.
  driver.advance(0.2);
  EXPECT_EQ(alerts().size(), 1u);
  // The device's own loss replaces it: still one.
  watcher().onDisconnected();
  driver.advance(0.2);
  EXPECT_EQ(alerts().size(), 1u);
  // The device's loss came through the watcher, so the remembered state is still the one from the
  // bus.
  EXPECT_EQ(hall->lobbyReconnectStatue(), "fail");
  // Neither a tap outside nor the back key closes it.
  tapOutside();
  back();
  EXPECT_EQ(alerts().size(), 1u);

  state("success");
  // Success closes the dialog within the handler itself, so the clock need not advance before this
  // check.
  EXPECT_TRUE(alerts().empty());
  EXPECT_FALSE(hall->reconnectDlg());
  EXPECT_EQ(toasts(), std::vector<std::string>{"连接服务器成功"});
  state("start");
  EXPECT_EQ(stops, 2) << "start after success counts again";
  state("weird");
  // An unknown state does nothing visible, but it is remembered and so counts as a change.
  EXPECT_EQ(hall->lobbyReconnectStatue(), "weird");
}

TEST_F(HallScene, ReconnectStatesAreHeardOnlyWhileTheHallRuns) {
  auto state_ = [&](const char* s) { ctx->bus.sendMsg(MSG_RECONNECT_LOBBY_SERVER, s); };
  pushGame();
  state_("fail");
  driver.advance(0.3);
  EXPECT_FALSE(hall->reconnectDlg());
  // Still empty, because the message found no listener of the hall and was not recorded.
  EXPECT_EQ(hall->lobbyReconnectStatue(), "");
  popGame();
  driver.advance(0.3);
  EXPECT_FALSE(hall->reconnectDlg());
  // Since the first fail was never recorded, this one counts as a change and opens the dialog.
  state_("fail");
  driver.advance(0.3);
  EXPECT_TRUE(hall->reconnectDlg());
}

TEST_F(HallScene, ReconnectDialogButtons) {
  ctx->bus.sendMsg(MSG_RECONNECT_LOBBY_SERVER, "fail");
  driver.advance(0.2);
  ASSERT_TRUE(hall->reconnectDlg());
  // The left button runs the dialog's exit callback, where the other one would reconnect.
  tapButton(*hall->reconnectDlg(), "btn_cancle");
  EXPECT_TRUE(exited());
}

// ---- the back key -------------------------------------------------------------------

TEST_F(HallScene, BackKeyAtTheRootOpensTheExitConfirmationAndASecondPressClosesIt) {
  back();
  auto shown = alerts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(textOf(*shown[0], "txt_tips"), "要退出游戏吗？");
  // The layout's names and the labels run crosswise here: btn_confirm keeps the player in the game
  // and btn_cancle leaves it, which is why the last tap uses btn_cancle.
  EXPECT_EQ(buttonOf(*shown[0], "btn_confirm"), "取消");
  EXPECT_EQ(buttonOf(*shown[0], "btn_cancle"), "退出");
  back();
  EXPECT_TRUE(alerts().empty());
  back();
  ASSERT_EQ(alerts().size(), 1u);
  tapButton(*alerts()[0], "btn_cancle");
  EXPECT_TRUE(exited());
}

TEST_F(HallScene, BackKeyOverTheRoomListOpensTheConfirmationAboveIt) {
  auto roomList = engine::Node::create();
  // A plain child at order 1000 stands for the room list; the confirmation has to be drawn above
  // it.
  hall->addChild(roomList, 1000);
  back();
  auto shown = alerts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->getParent(), hall.get());
  EXPECT_GT(shown[0]->getLocalZOrder(), 1000);
  EXPECT_EQ(roomList->getParent(), hall.get()) << "the room list stays";
}

TEST_F(HallScene, BackKeyDoesNothingUnderAKickOrTimeOutOrReconnectDialog) {
  // Each entry opens a box that the player must answer with its buttons, by way of a kick, a
  // time-out and a failed reconnection.
  const std::function<void()> under[] = {
      [&] { ctx->bus.sendMsg(MSG_KICK_NOTIVICE, engine::Value::record({{"m_nOtherTerminalType", 1}})); },
      [&] { ctx->bus.sendMsg(MSG_TIME_OUT_NOTICE); },
      [&] { ctx->bus.sendMsg(MSG_RECONNECT_LOBBY_SERVER, "fail"); },
  };
  for (const auto& open : under) {
    // The kick and the time-out turn the scene's back key off, so it is switched on again before
    // the next case.
    hall->setBackEventFlag(true);
    open();
    driver.advance(0.2);
    ASSERT_EQ(alerts().size(), 1u);
    back();
    // Pressed twice, because at the root a first press opens the exit confirmation and a second
    // closes it.
    back();
    EXPECT_EQ(alerts().size(), 1u) << "no exit confirmation, nothing closed";
    hall->closeAllDialog();
    // Closes a reconnect dialog through the hall's own handler and moves the remembered state away
    // from fail.
    ctx->bus.sendMsg(MSG_RECONNECT_LOBBY_SERVER, "success");
    driver.advance(0.1);
  }
}

TEST_F(HallScene, BackKeyWithTwoPagesPopsTheTopOne) {
  auto& stack = hall->getStackLayerManager();
  (void)stack.pushStackLayer(std::make_shared<StackLayer>(fw()));
  (void)stack.pushStackLayer(std::make_shared<StackLayer>(fw()));
  // The pages must have settled, because a back press during their animation is ignored.
  driver.advance(1);
  ASSERT_EQ(stack.size(), 2u);
  back();
  driver.advance(1);
  EXPECT_EQ(stack.size(), 1u);
  EXPECT_TRUE(alerts().empty());
}

TEST_F(HallScene, PartnerChannelExits) {
  // This channel id leads the back key into the partner flow instead of the hall's own
  // confirmation.
  ctx->conf.CHANNEL_ID = "1020002001";
  bridge->setTargetPlatform(native::TargetPlatform::Android);
  namespace host = native::host;
  // Kind 2: straight to the SDK, whose callback exits.
  bridge->answerValue(host::android::AppActivity, host::method::getThirdExitType, engine::Value(2));
  // The exit call is accepted without a result, so that the test can send the SDK's callback
  // later, by hand.
  bridge->answerValue(host::android::AppActivity, host::method::ExitGame, engine::Value());
  back();
  EXPECT_TRUE(alerts().empty());
  ASSERT_TRUE(bridge->called(host::android::AppActivity, host::method::ExitGame));
  // Asking the SDK is not yet the exit; the log line appears only after the callback below has
  // been answered.
  EXPECT_FALSE(exited());
  EXPECT_TRUE(bridge->answerCallback(host::android::AppActivity, host::method::ExitGame, engine::Value()));
  driver.advance(0.3);
  EXPECT_TRUE(exited());
}

TEST_F(HallScene, PartnerChannelOfExitKindOneAsksFirst) {
  // On the desktop the kind is 1 and the SDK request exits at once.
  ctx->conf.CHANNEL_ID = "1020002001";
  back();
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(textOf(*alerts()[0], "txt_tips"), "您要退出游戏吗？");
  // As in the hall's own confirmation, btn_cancle is the button that leaves the game.
  tapButton(*alerts()[0], "btn_cancle");
  EXPECT_TRUE(exited());
}

}  // namespace
}  // namespace hall
