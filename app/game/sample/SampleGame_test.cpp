// The sample sub-game inside the loaded hall core: what the client registers
// under the catalogue's paths (and what it deliberately lacks), and the
// sample's controllers driven by the replies the scene-entry service hands
// them.
#include "app/game/sample/SampleGame.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/game/sample/DVTGameController.h"
#include "app/game/sample/DragonVsTigerScene.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/GameControllerRegistry.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/network/RoomController.h"
#include "app/hall/base/network/RoomControllerRegistry.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/main/control/RoomTotalController.h"
#include "app/hall/main/model/GameMsgUtil.h"
#include "app/hall/main/model/RoomData.h"
#include "app/hall/main/view/MainScene.h"
#include "app/newHall/data/GameSwitchData.h"
#include "app/testsupport/ThemedAppUiFixture.h"

namespace hall {
namespace {

using engine::Value;

// Every game-controller path of the room switch table and every room
// controller path of the room controller table: this build has the sample's
// and lacks the rest, whose games live in packages this client cannot run.
const std::map<std::string, bool, std::less<>> kGameControllers = {
    {"src.app.game.common.FishGameController", false},    {"src.app.game.common.CattleGameController", false},
    {"src.app.game.common.PlutusGameController", false},  {"src.app.game.common.DantGameController", false},
    {"src.app.game.common.DVTGameController", true},      {"src.app.game.common.LandlordGameController", false},
    {"src.app.game.common.BjlGameController", false},     {"src.app.game.common.GoldenFlowerGameController", false},
};
// A true row must be found in the registry and a false one must not, so adding a controller to the
// build or dropping one means changing its row here. The keys must also be exactly the paths the
// catalogue's portals lead to.
const std::map<std::string, bool, std::less<>> kRoomControllers = {
    {"src.app.game.landlords.src.common.LandRoomController", false},
    {"app.game.Sparrow.MjCommunal.src.MJRoom.MJVipRoomController", false},
    {"src.app.game.cattle.src.roompublic.src.CattleRoomController", false},
    {"src.app.game.Fishing.src.FishingRoom.FishingRoomController", false},
    {"src.app.game.Gobang.src.fiveRoom.FivepieceRoomController", false},
    {"src.app.game.Roulette.src.rouletteRoom.RouletteRoomController", false},
    {"src.app.game.Pokersolo.src.controller.DantRoomController", false},
    {"src.app.game.DragonVsTiger.src.dragonVsTigerRoom.DragonVsTigerRoomController", true},
};

// Shared steps for the cases below. Nothing here happens by itself: a test chooses whether the
// package is installed and whether the room controller is loaded, since both decide if an enter
// reply puts a table up.
class SampleGameTest : public testing::ThemedAppUiTest {
 protected:
  // The package as a game run would have installed it (its files are the
  // ones the local servers publish).
  void install() { ctx->files.addSearchPath(std::string(HALL_PACKAGE_DIR) + "/games/src/"); }
  // The cast gives null when the registry has no such controller as well as when it has one of
  // another type. Repeated calls yield the same object until it is released, so tests can compare
  // the pointers.
  DVTGameController* game() { return dynamic_cast<DVTGameController*>(ctx->gameControllers.load(SampleGame::kGameController)); }
  // Plays the enter reply straight onto the bus, without a connection. A ret of 0 is the yes; the
  // tests use -3 for a refusal.
  void enterAck(std::int64_t room, std::int64_t ret) {
    ctx->bus.sendMsg(PublicGameMsg::MSG_C2H_ENTER_SCENE_ACK,
                     {Value::record({{"m_gameAtomTypeId", room}, {"m_ret", ret}, {"m_retParam", ""}})});
    // Frames run before the caller looks at the stack, so that work left for a later frame is done
    // by then.
    driver.advance(0.1);
  }
  // The room controller, as the service takes it on an enter reply.
  void takeRoomController() { ASSERT_NE(ctx->roomControllers.load(SampleGame::kRoomController), nullptr); }
  // An empty stack gives "", so a check that the top is not some scene also holds when no scene is
  // up at all.
  std::string top() const {
    auto stack = ctx->uiFramework->adapter().sceneStack();
    return stack.empty() ? "" : std::string(classNameOf(stack.back().get()));
  }
  // Only the account varies, because it decides whose seat the message is. The gold is in
  // hundredths: 250 stands for 2.50.
  Value seatMsg(std::int64_t account) {
    return Value::record({{"m_gameAtomTypeId", SampleGame::kRoom},
                          {"m_accountId", account},
                          {"m_chairId", 2},
                          {"m_nickName", "座上客"},
                          {"m_goldCoin", 250}});
  }
};

// Each table is checked in two steps. The sets must first be equal, which catches a path added to
// or removed from the table; then each path is compared with its expected flag. The second step
// relies on the first, as at() throws for a path that is not listed.
TEST_F(SampleGameTest, EachTablePathIsRegisteredOrDeliberatelyAbsent) {
  std::set<std::string> gamePaths, scenePaths;
  for (const auto& row : ctx->gameSwitch->rows()) {
    gamePaths.insert(row.controllerPath);
    scenePaths.insert(row.scenePath);
  }
  std::set<std::string> listed;
  for (const auto& [path, registered] : kGameControllers) listed.insert(path);
  EXPECT_EQ(gamePaths, listed) << "a game controller of the table is not listed here";
  for (const auto& path : gamePaths)
    EXPECT_EQ(ctx->gameControllers.contains(path), kGameControllers.at(path)) << path;

  std::set<std::string> roomPaths;
  // A portal without a room controller gives no path and is passed over, and portals sharing one
  // count once in the set.
  for (const auto& portal : ctx->roomData->portals())
    if (auto path = RoomTotalController::getRoomControllerByPortalId(portal.portalId)) roomPaths.emplace(*path);
  listed.clear();
  for (const auto& [path, registered] : kRoomControllers) listed.insert(path);
  EXPECT_EQ(roomPaths, listed) << "a room controller of the table is not listed here";
  for (const auto& path : roomPaths)
    EXPECT_EQ(ctx->roomControllers.contains(path), kRoomControllers.at(path)) << path;

  // Scenes: the sample's game scene of the switch table and its entry scene
  // of the catalogue; no other game's.
  const ViewRegistry& views = fw().registry();
  // The expected value is itself a comparison: true for the sample's module path and false for the
  // others, so a scene registered for another game fails here too.
  for (const auto& path : scenePaths)
    EXPECT_EQ(views.hasScene(path), path == DragonVsTigerScene::kModule) << path;
  for (const auto& portal : ctx->roomData->portals())
    if (portal.enterScene) {
      EXPECT_EQ(views.hasScene(*portal.enterScene), portal.portalId == SampleGame::kPortal) << *portal.enterScene;
    }
  EXPECT_EQ(ctx->roomData->getEnterScenePath(SampleGame::kPortal), std::string(SampleGame::kEntranceScene));
  // Keys are exact: another case is another path.
  EXPECT_FALSE(ctx->gameControllers.contains("src.app.game.common.dvtGameController"));
  EXPECT_FALSE(ctx->roomControllers.contains("src.app.game.dragonVsTiger.src.dragonVsTigerRoom.DragonVsTigerRoomController"));
}

TEST_F(SampleGameTest, ItsRoomsAnswerTheCataloguesQuestions) {
  // Room and portal ids are different keys: the catalogue first leads from the room to its portal,
  // and the button and room controller are then asked for by portal, the game controller and scene
  // by room.
  EXPECT_EQ(ctx->roomData->getGameTypeByRoomId(SampleGame::kRoom), SampleGame::kPortal);
  EXPECT_EQ(ctx->roomData->getBtnIdByGameId(SampleGame::kPortal), 14);
  EXPECT_EQ(ctx->gameSwitch->getControllerPath(SampleGame::kRoom), std::string(SampleGame::kGameController));
  EXPECT_EQ(ctx->gameSwitch->getGamePath(SampleGame::kRoom), std::string(DragonVsTigerScene::kModule));
  EXPECT_EQ(RoomTotalController::getRoomControllerByPortalId(SampleGame::kPortal),
            std::string_view(SampleGame::kRoomController));
}

// The replies that must be ignored come first, while the slot, the stack and the message list are
// still untouched. After an accepted reply their effect could not be told from the table already
// up.
TEST_F(SampleGameTest, TheRoomControllerActsOnlyOnAYesForItsOwnRooms) {
  install();
  takeRoomController();
  enterAck(101101, 0);               // a landlord room
  enterAck(SampleGame::kRoom, -3);   // refused
  EXPECT_EQ(ctx->gameController.get(), nullptr);
  EXPECT_NE(top(), "DragonVsTigerScene");
  EXPECT_TRUE(ctx->roomTotal->gameMsgList().empty());

  enterAck(SampleGame::kRoom, 0);
  // The slot must hold the registry's own instance, not a second controller of the same class.
  EXPECT_EQ(ctx->gameController.get(), game());
  EXPECT_EQ(top(), "DragonVsTigerScene");
  // The seat message and the service's own three, for the scene's life.
  EXPECT_EQ(ctx->roomTotal->gameMsgList().front(), SampleGame::kSeatMsg);
  EXPECT_TRUE(ctx->roomTotal->isGameProtocolLifeCycleWithScene());
  // A second yes (a reconnecting game) stacks no second table.
  const std::size_t scenes = fw().adapter().sceneStack().size();
  // The depth was taken with the table already up, so an equal count afterwards means the repeated
  // reply pushed nothing.
  enterAck(SampleGame::kRoom, 0);
  EXPECT_EQ(fw().adapter().sceneStack().size(), scenes);
}

// Differs from the accepted entry above only in leaving out install(). Both controllers are
// compiled in and still load, but the seat message cannot be had, and without it neither the scene
// nor the message registration may appear.
TEST_F(SampleGameTest, WithoutItsPackageTheRoomControllerPutsNoTableUp) {
  takeRoomController();
  enterAck(SampleGame::kRoom, 0);
  EXPECT_NE(top(), "DragonVsTigerScene");
  EXPECT_TRUE(ctx->roomTotal->gameMsgList().empty());
  EXPECT_TRUE(log.contains("DVTGameController: no seat message in"));
}

TEST_F(SampleGameTest, TheTableShowsThePlayersOwnSeatOnly) {
  install();
  // The account has to be known before a seat message arrives, since the table compares the two.
  ctx->player.setAccountID(4242);
  takeRoomController();
  enterAck(SampleGame::kRoom, 0);
  auto* table = dynamic_cast<DragonVsTigerScene*>(fw().adapter().sceneStack().back().get());
  ASSERT_NE(table, nullptr);
  // The stranger's seat goes first: once the player's own seat is filled, an ignored message would
  // no longer show as an empty one.
  ctx->roomTotal->onGameMsg(std::string(SampleGame::kSeatMsg), seatMsg(99));
  EXPECT_FALSE(table->seat());
  ctx->roomTotal->onGameMsg(std::string(SampleGame::kSeatMsg), seatMsg(4242));
  ASSERT_TRUE(table->seat());
  EXPECT_EQ(table->seat()->chairId, 2);
  EXPECT_EQ(table->seat()->nickName, "座上客");
  EXPECT_EQ(table->seat()->goldHundredths, 250);
}

TEST_F(SampleGameTest, LeavingWithoutAGameServerTakesTheTableDownAtOnce) {
  install();
  // The home scene lies underneath so that there is something to come back to when the table goes.
  fw().adapter().replaceScene(TotalScene::kModule);
  driver.advance(0.1);
  takeRoomController();
  enterAck(SampleGame::kRoom, 0);
  // A game start whose server is not there: the connection never comes up.
  ctx->roomTotal->onSceneRelay(Value::record(
      {{"m_gameAtomTypeId", SampleGame::kRoom},
       {"m_message", Value::list({Value::record({{"id", "CS_M2C_GameStart_Nty"},
                                                 {"msgs", Value::record({{"m_gameAtomTypeId", SampleGame::kRoom},
                                                                         {"m_key", "k"},
                                                                         {"m_domainName", "127.0.0.1"},
                                                                         {"m_port", 1}})}})})}}));
  // Makes sure the start notice was taken, so that the leave below really happens with a game
  // connection asked for and not up.
  ASSERT_EQ(ctx->roomTotal->getProtocolId(), SampleGame::kRoom);
  // This copy of the pointer keeps the table alive while its own button takes it off the stack.
  auto table = fw().adapter().sceneStack().back();
  ASSERT_EQ(classNameOf(table.get()), "DragonVsTigerScene");
  driver.scene = table;
  driver.advance(0.1);
  ASSERT_TRUE(driver.tap("btn_leave"));
  // Half a second is all the leave gets, so it cannot be waiting for an answer or a long timeout
  // from the absent server.
  driver.advance(0.5);
  EXPECT_EQ(top(), "TotalScene");
  EXPECT_TRUE(ctx->roomTotal->gameMsgList().empty());
}

// The log count taken half a second after the push shows that the request is made once and not on
// every frame.
TEST_F(SampleGameTest, TheEntrySceneAsksForTheRoomOnceAndTheTableTakesItsPlace) {
  install();
  fw().adapter().replaceScene(TotalScene::kModule);
  driver.advance(0.1);
  ASSERT_TRUE(fw().adapter().pushScene(SampleGame::kEntranceScene));
  driver.advance(0.5);
  // No hall connection in this fixture: the relay says so for the one request.
  EXPECT_EQ(log.count("大厅断开了，场景服协议转发失败"), 1u);
  // Taken with the entry scene on top. The same depth at the end, with the table on top, means the
  // table replaced the entry scene; a push would have made it one more.
  const std::size_t scenes = fw().adapter().sceneStack().size();
  takeRoomController();
  enterAck(SampleGame::kRoom, 0);
  driver.advance(0.5);
  EXPECT_EQ(top(), "DragonVsTigerScene");
  EXPECT_EQ(fw().adapter().sceneStack().size(), scenes);
}

// Two lifetimes are checked: a game controller ends when the slot lets go of it, a room controller
// when onDestory() is called.
TEST_F(SampleGameTest, AReleasedControllerGivesWayToAFreshOneAndAnEndedRoomControllerStopsListening) {
  install();
  DVTGameController* first = game();
  EXPECT_EQ(game(), first);
  // The controller must sit in the slot first, because replace() releases what the slot holds.
  // From then on the old pointer serves only for comparison and must not be dereferenced.
  ctx->gameController.replace(first);
  ctx->gameController.replace(nullptr);  // cleared and released
  EXPECT_NE(game(), first);

  RoomController* room = ctx->roomControllers.load(SampleGame::kRoomController);
  ASSERT_NE(room, nullptr);
  room->onDestory();
  // With the package installed this reply would put a table up if the ended controller were still
  // listening.
  enterAck(SampleGame::kRoom, 0);
  EXPECT_NE(top(), "DragonVsTigerScene");
  // This load comes last on purpose: a fresh controller would listen again and could answer the
  // reply above.
  EXPECT_NE(ctx->roomControllers.load(SampleGame::kRoomController), room);
}

}  // namespace
}  // namespace hall
