/*
 * Starts the application object on a manual clock and a fake native bridge, then checks its wiring
 * from outside through log lines, recorded calls and the running scene. The first fixture prepares
 * a context as start-up would and leaves `enterGame` to each test. The second builds on the shared
 * UI fixture and feeds server messages straight into the dispatcher, to see how the hall core's
 * room entry affects dialogs and game controllers.
 */
#include "app/MyApp.h"

#include <gtest/gtest.h>

#include "app/MyAppConfig.h"
#include "app/StartupServices.h"
#include "app/assetmgr/UpdateController.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/AppStateHandler.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/PacketBuffer.h"
#include "app/hall/base/network/Protocol.h"
#include "app/hall/base/network/testsupport/FakeSubGame.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/main/control/RoomTotalController.h"
#include "app/testsupport/AppUiFixture.h"
#include "app/testsupport/StartupPackage.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "native/FakeBridge.h"

namespace hall {
namespace {

// Stands in for the network's dispatcher and keeps the order of the events, not just their number.
struct RecordingDispatcher : AppStateHandler {
  std::vector<std::string> calls;
  void onEnterBackground() override { calls.push_back("background"); }
  void onEnterForeground() override { calls.push_back("foreground"); }
};

class MyAppTest : public ::testing::Test {
 protected:
  testing::StartupPackage package;
  engine::ManualClock clock;
  // Holds the clock declared above it, so the clock has to be constructed first and destroyed
  // last.
  engine::Director director{clock};
  std::unique_ptr<AppContext> ctx = package.context();
  engine::log::Capture log;

  // The director is set before anything else because the later stages reach it through the
  // context. The configuration is loaded here too, since `enterGame` does not load it.
  void SetUp() override {
    ctx->director = &director;
    StartupServices::beforeStart(*ctx);
    ASSERT_TRUE(MyAppConfig::load(*ctx));
  }
  // The context goes while the director still exists: it holds the application object, whose
  // destructor removes its listeners from the director's dispatcher.
  void TearDown() override {
    director.end();
    ctx.reset();
  }
};

TEST_F(MyAppTest, BackgroundAndForegroundPrintAndReachTheDispatcher) {
  RecordingDispatcher dispatcher;
  MyApp::enterGame(*ctx);
  // Set after `enterGame`, because loading the hall core points `appState` at the network's
  // dispatcher and would overwrite an earlier value.
  ctx->appState = &dispatcher;
  director.applicationDidEnterBackground();
  director.applicationWillEnterForeground();
  EXPECT_EQ(dispatcher.calls, (std::vector<std::string>{"background", "foreground"}));
  EXPECT_EQ(log.count("---------------MyApp:onEnterBackground-------------"), 1u);
  EXPECT_EQ(log.count("************MyApp:onEnterForeground*************"), 1u);
  // Gone with the application object.
  ctx->app.reset();
  director.applicationDidEnterBackground();
  // Still the two calls from before: with its listeners removed, the third event reaches nobody.
  EXPECT_EQ(dispatcher.calls.size(), 2u);
}

TEST_F(MyAppTest, TheHallsVersionCheckStartsAnInAppUpdateRunOnTheProgramsClient) {
  MyApp::enterGame(*ctx);
  // Compares addresses, so an equal but separate client would fail.
  EXPECT_EQ(&ctx->network->http(), &ctx->http);
  // Handing the message to the dispatcher directly replaces a server connection.
  ctx->network->dispatcher().onLogonSvrData(ConnectionId("LOBBY_SERVER"), "CS_H2C_SendCheckVersion_Nty",
                                            engine::Value::record());
  ASSERT_EQ(ctx->updateRuns.size(), 1u);
  EXPECT_TRUE(ctx->updateRuns[0]->isIntime());
  EXPECT_TRUE(log.contains("UpdateController: lobby run,\tin-app"));
}

TEST_F(MyAppTest, TheHostsAccountIdEntryHandsThePlayersIdToTheActivity) {
  MyApp::enterGame(*ctx);
  auto& phone = static_cast<native::FakeBridge&>(*ctx->bridge);
  phone.setTargetPlatform(native::TargetPlatform::Android);
  // Set after the entry was installed, which shows that the id is read when the host asks and not
  // when the hall core loads.
  ctx->player.setAccountID(10042);
  ASSERT_TRUE(phone.callEntry("g_GetUserId"));
  ASSERT_FALSE(phone.calls().empty());
  EXPECT_EQ(phone.calls().back().method, "setGameId");
  // The number 10042 arrives as text, since the entry converts it before the native call.
  EXPECT_EQ(phone.calls().back().args, engine::Value::list({"10042"}));
  EXPECT_FALSE(log.contains("native entry not set"));
}

TEST_F(MyAppTest, RunInitialisesTheUtilityClassBeforeTheLoginScene) {
  // Three outcomes can be told apart: "unset" means the hook never ran, "none" that it ran without
  // a scene, and any other text names the scene that was already there.
  std::string sceneAtInit = "unset";
  ctx->toolKitInit = [&] {
    sceneAtInit = director.getRunningScene() ? std::string(classNameOf(director.getRunningScene())) : "none";
  };
  MyApp::enterGame(*ctx);
  EXPECT_EQ(sceneAtInit, "none");
  EXPECT_EQ(classNameOf(director.getRunningScene()), "LoginScene");
}

TEST_F(MyAppTest, OnlyOneApplicationObjectPerRun) {
  MyApp::enterGame(*ctx);
  MyApp* first = ctx->app.get();
  MyApp::enterGame(*ctx);
  EXPECT_EQ(ctx->app.get(), first);
  // Checking the pointer alone would miss a second `run` on the same object; a second login scene
  // would raise this count to 2.
  EXPECT_EQ(log.count("LoginScene:onEnter"), 1u);
  EXPECT_TRUE(log.contains("second start ignored"));
}

// The hall core's scene entry and last-game hook, as the app's root joins
// them to the connections, the screens and the room switch table.
class MyAppRoomEntryTest : public testing::AppUiTest {
 protected:
  NetMsgOwner hallOwner;
  // Registers a handler that does nothing: the tests need the registration on the lobby
  // connection, not the reply itself.
  void knowHall() {
    ctx->network->dispatcher().registerNetMsgCallback(hallOwner, ConnectionId(Protocol::LobbyServer),
                                                      "CS_H2C_LoginAck",
                                                      [](const std::string&, const engine::Value&, std::int64_t) {});
  }
  // Packs the inner message first and then delivers it as the `m_message` bytes of an outer lobby
  // message, so the dispatcher has to unpack both layers. A failed assertion here leaves only this
  // helper; the calling test goes on.
  void relay(std::int64_t room, std::string_view name, const engine::Value::List& values) {
    auto body = PacketBuffer(ctx->network->protocol()).makePacket(name, values, false);
    ASSERT_TRUE(body);
    ctx->network->dispatcher().onLogonSvrData(ConnectionId(Protocol::LobbyServer), "CS_H2C_HandleMsg_Ack",
                                              engine::Value::record({{"m_gameAtomTypeId", room},
                                                                     {"m_serviceType", 0},
                                                                     {"m_result", 0},
                                                                     {"m_message", std::move(*body)},
                                                                     {"m_protoType", 0}}));
  }
};

TEST_F(MyAppRoomEntryTest, AMaintenanceReplyRemovesTheLoadingDialog) {
  ASSERT_TRUE(ctx->roomTotal);
  knowHall();
  // The dialog is given 15 seconds and this test never advances the clock, so its removal below
  // comes from the reply and not from the time-out.
  ToolKitScreens::addLoadingDialog(fw(), 15.0, "加载中...");
  ASSERT_TRUE(ToolKitScreens::hasLoadingDialog(fw()));
  relay(151001, "CS_M2C_Enter_Ack", {151001, RoomTotalController::kMaintenance, ""});
  EXPECT_FALSE(ToolKitScreens::hasLoadingDialog(fw()));
  // The refused room 151001 must not remain as the current one; 0 is the value with no room
  // entered.
  EXPECT_EQ(ctx->roomTotal->getGameAtomTypeId(), 0);
}

TEST_F(MyAppRoomEntryTest, TheLastGameReleasesTheHeldControllerAndTakesTheRoomsOwn) {
  knowHall();
  testing::Journal journal;
  testing::FakeGameModule other("other", journal);
  ctx->gameController.replace(other.instance());
  // Drops what the journal recorded while the fake was being installed, so that only the steps of
  // its removal are compared below.
  journal.clear();
  ctx->network->dispatcher().onLogonSvrData(ConnectionId(Protocol::LobbyServer), "CS_H2C_LastGame_Nty",
                                            engine::Value::record({{"m_gameAtomTypeId", 151001}}));
  // The order counts: the old controller is cleared before it is released.
  EXPECT_EQ(journal, (testing::Journal{"other: clear", "other: release"}));
  // The room's own: the compiled-in sample's game controller.
  ASSERT_NE(ctx->gameController.get(), nullptr);
  // Loading the path again gives the same pointer, so the slot holds the registered controller
  // itself and not another instance.
  EXPECT_EQ(ctx->gameController.get(), ctx->gameControllers.load("src.app.game.common.DVTGameController"));
  // The enter request goes through the relay: without a hall connection it
  // is logged and nothing is sent.
  EXPECT_TRUE(log.contains("大厅断开了，场景服协议转发失败"));
  // Empties the slot before the fixture is taken down, so no game controller is still held at that
  // point.
  ctx->gameController.replace(nullptr);
}

}  // namespace
}  // namespace hall
