/*
 * Drives the room service with scripted scene replies and checks what comes out: screen actions,
 * broadcasts, log lines, requests and connection calls. A reply is encoded by the real codec,
 * passed through the real dispatcher and decoded before the service sees it, so field order and
 * relay registration are exercised too. The other neighbours are recorders or lookup tables that a
 * test fills before it delivers a reply. Recorded lists keep growing within a test, so a test that
 * looks at one later step clears them first.
 */
#include "app/hall/main/control/RoomTotalController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/hall/base/network/RoomControllerRegistry.h"
#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/network/testsupport/FakeSubGame.h"
#include "app/hall/base/testsupport/HeardBroadcasts.h"
#include "app/hall/main/control/testsupport/FakeRelay.h"
#include "app/hall/main/model/GameMsgUtil.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"

using engine::Value;
using hall::PublicGameMsg;
using hall::RoomTotalController;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The static local is built on the first call and lives until the program ends, so the reference
// handed to each fixture's relay stays valid across tests.
const hall::Protocol& catalogue() {
  static hall::testing::CatalogueProtocol p;
  return p.protocol();
}

// These must match the room controller table character for character, because lookup is by exact
// path. Note that the mahjong path has no leading "src." while the other two have it.
constexpr std::string_view kMjPath = "app.game.Sparrow.MjCommunal.src.MJRoom.MJVipRoomController";
constexpr std::string_view kDvtPath = "src.app.game.DragonVsTiger.src.dragonVsTigerRoom.DragonVsTigerRoomController";
constexpr std::string_view kFishPath = "src.app.game.Fishing.src.FishingRoom.FishingRoomController";

// Rooms of the tests: Changchun and popular mahjong, dragon-tiger, baccarat,
// fishing, and a room of no game.
constexpr std::int64_t kCcmjRoom = 410001, kTdhuRoom = 411001, kDvtRoom = 151001, kBjlRoom = 161001,
                       kFishRoom = 106001, kLostRoom = 999;

using hall::testing::Heard;

// Member order matters: the relay is built from the bus, scheduler and clock above it, and the
// modules from the journal. The service is declared last, so it is destroyed first, while
// everything its dependencies refer to still exists.
class RoomTotalTest : public ::testing::Test {
 protected:
  engine::log::Capture log;
  hall::MsgEvent bus;
  engine::Scheduler scheduler;
  engine::ManualClock clock;
  hall::testing::FakeRelay relay{catalogue(), bus, scheduler, clock};
  hall::testing::RecordingRoomLink link;
  hall::testing::FakeRoomCatalogue games;
  hall::RoomControllerRegistry rooms;
  // One journal shared by the three modules, so a test can check order across games, such as one
  // controller ending before another is made.
  hall::testing::Journal journal;
  hall::testing::FakeRoomModule mj{"mj", journal}, dvt{"dvt", journal}, fish{"fish", journal};
  std::set<std::string, std::less<>> markers;
  std::vector<std::string> ui;  // what the entering did on screen and to the update
  Heard heard{bus,
              {PublicGameMsg::MSG_C2H_ENTER_SCENE_ACK, PublicGameMsg::MSG_PUBLIC_CONNECT_GAME_SERVER,
               hall::MSG_GAME_SHOW_MESSAGE}};
  std::unique_ptr<RoomTotalController> rtc;

  RoomTotalTest() {
    // Room to portal. kLostRoom has no row, so its portal lookup returns nothing.
    games.portalOf = {{kCcmjRoom, 410000}, {kTdhuRoom, 411000}, {kDvtRoom, 900000},
                      {kBjlRoom, 1000000}, {kFishRoom, 200000}};
    // Both mahjong portals share package 400000. A portal without a row here, such as 900000,
    // counts as its own package.
    games.packageOf = {{410000, 400000}, {411000, 400000}};
    games.tips = {{7, "您报名的 [日赛] 将于5分钟后开始！"}};
    hall::testing::registerModule(rooms, std::string(kMjPath), mj);
    hall::testing::registerModule(rooms, std::string(kDvtPath), dvt);
    hall::testing::registerModule(rooms, std::string(kFishPath), fish);
    markers = {std::string(kMjPath), std::string(kDvtPath)};  // fishing's package lacks its marker

    hall::RoomServices s;
    // The screen functions and the update all append to one list, so their order relative to each
    // other can be asserted, not just that each happened.
    s.removeLoading = [this] { ui.push_back("remove loading"); };
    s.showLoadingOnRoot = [this](double seconds, std::string text) {
      ui.push_back("loading " + std::to_string(static_cast<int>(seconds)) + " " + text);
    };
    s.pop2RootScene = [this] { ui.push_back("root"); };
    s.showErrorTip = [this](std::int64_t id) { ui.push_back("tip " + std::to_string(id)); };
    s.startGameUpdate = [this](std::int64_t id) { ui.push_back("update " + std::to_string(id)); };
    s.accountId = [] { return std::int64_t{8001}; };
    s.markerFound = [this](std::string_view path) { return markers.contains(path); };
    // Deps keeps references to all but the services, which are moved in. The relay's dispatcher
    // must exist by now, because the constructor registers with it.
    rtc = std::make_unique<RoomTotalController>(
        RoomTotalController::Deps{bus, scheduler, relay.dispatcher, link, games, rooms, std::move(s)});
  }

  // The values follow the message's descriptor order: room, result, parameter. The ASSERT fails
  // only when the reply cannot be encoded, and it then leaves this helper alone, so the calling
  // test goes on.
  void enterAck(std::int64_t room, std::int64_t ret) {
    ASSERT_TRUE(relay.deliver(room, "CS_M2C_Enter_Ack", {room, ret, ""}));
  }
  // Matches by prefix because a heard line is the broadcast's name followed by its arguments.
  std::size_t enterAcksHeard() const {
    std::size_t n = 0;
    for (const std::string& l : heard.lines) n += l.starts_with(PublicGameMsg::MSG_C2H_ENTER_SCENE_ACK);
    return n;
  }
};

// --- the enter reply -----------------------------------------------------------

TEST_F(RoomTotalTest, EnteringTakesTheRoomControllerAndTellsTheGame) {
  enterAck(kDvtRoom, 0);
  EXPECT_EQ(rtc->getGameAtomTypeId(), kDvtRoom);
  // Comparing pointers shows that the service holds the very object the registry's module made.
  EXPECT_EQ(rtc->roomController(kDvtPath), dvt.last());
  EXPECT_THAT(journal, ElementsAre("dvt: make"));
  ASSERT_EQ(heard.lines.size(), 1u);
  // The list field was not among the three values delivered, yet it arrives as an empty list. A
  // listener can therefore expect the field to be present.
  EXPECT_EQ(heard.lines[0], std::string(PublicGameMsg::MSG_C2H_ENTER_SCENE_ACK) +
                                R"( {"m_vectCustomParam":[],"m_gameAtomTypeId":151001,"m_ret":0,"m_retParam":""})");
  // The loading dialog stays for the room controller or the game.
  EXPECT_THAT(ui, IsEmpty());
}

TEST_F(RoomTotalTest, MaintenanceRemovesTheLoadingDialogAndChangesNothing) {
  enterAck(kDvtRoom, 0);
  // The first entering left its own entries. Without clearing them, the empty checks below could
  // not speak for the maintenance reply alone.
  journal.clear();
  heard.lines.clear();
  enterAck(kCcmjRoom, RoomTotalController::kMaintenance);
  EXPECT_THAT(ui, ElementsAre("remove loading"));
  EXPECT_EQ(rtc->getGameAtomTypeId(), kDvtRoom);
  EXPECT_EQ(rtc->roomControllerCount(), 1u);
  EXPECT_EQ(rtc->roomController(kDvtPath), dvt.last());
  EXPECT_THAT(journal, IsEmpty());
  EXPECT_THAT(heard.lines, IsEmpty());
}

TEST_F(RoomTotalTest, OtherFailuresGoOnToTheRoomControllerWithTheirCode) {
  // Unlike the maintenance code, -3 removes the loading dialog and still makes the room
  // controller, so the game itself can react to the code.
  enterAck(kDvtRoom, -3);
  EXPECT_THAT(ui, ElementsAre("remove loading"));
  EXPECT_EQ(rtc->roomController(kDvtPath), dvt.last());
  ASSERT_EQ(enterAcksHeard(), 1u);
  EXPECT_THAT(heard.lines[0], ::testing::HasSubstr(R"("m_ret":-3)"));
}

TEST_F(RoomTotalTest, AStaleMahjongStartsAnUpdateOfTheSharedPackage) {
  // Staleness is set by portal, while the update is asked for by package: room 410001 gives portal
  // 410000, which gives package 400000.
  games.stale = {410000};
  enterAck(kCcmjRoom, 0);
  // ElementsAre checks order as well: the update starts before the loading dialog goes.
  EXPECT_THAT(ui, ElementsAre("update 400000", "remove loading"));
  EXPECT_TRUE(log.contains("[WARNING]: Game need to update"));
  EXPECT_EQ(rtc->roomControllerCount(), 0u);
  EXPECT_THAT(heard.lines, IsEmpty());
  // The room id is taken over even though the entering stopped, so a set id does not prove that a
  // room controller exists.
  EXPECT_EQ(rtc->getGameAtomTypeId(), kCcmjRoom);
}

// Portals 410000 and 411000 lead to the same path and so to one map entry. The earlier controller
// must end before the new one takes the entry, and it must end once, not once per portal.
TEST_F(RoomTotalTest, BothMahjongVariantsEndTheirSharedRoomControllerOnce) {
  enterAck(kCcmjRoom, 0);
  hall::testing::FakeRoomController* first = mj.last();
  enterAck(kTdhuRoom, 0);
  EXPECT_THAT(journal, ElementsAre("mj: make", "mj: destroy", "mj: make"));
  // Reads the first controller after it was ended, which relies on the fake module keeping ended
  // controllers alive.
  EXPECT_TRUE(first->destroyed);
  EXPECT_EQ(rtc->roomControllerCount(), 1u);
  EXPECT_EQ(rtc->roomController(kMjPath), mj.last());
  EXPECT_EQ(enterAcksHeard(), 2u);
}

TEST_F(RoomTotalTest, EnteringAnotherGameEndsTheEarlierGamesRoomController) {
  enterAck(kCcmjRoom, 0);
  enterAck(kDvtRoom, 0);
  EXPECT_THAT(journal, ElementsAre("mj: make", "mj: destroy", "dvt: make"));
  EXPECT_EQ(rtc->roomController(kMjPath), nullptr);
  EXPECT_EQ(rtc->roomController(kDvtPath), dvt.last());
}

TEST_F(RoomTotalTest, EnteringEndsWithALogLineWhereTheRoomOrItsControllerIsMissing) {
  struct Case {
    const char* what;
    std::int64_t room;
    const char* line;
  };
  // Each case stops at a later lookup than the one before: no portal for the room, no path for the
  // portal, then a path whose marker is not installed.
  for (const Case& c : {
           Case{"a room of no game", kLostRoom, "[ERROR]: Get nil when attempt to get portal data by atomid: "},
           Case{"baccarat, which has no room controller", kBjlRoom,
                "[ERROR]: Get nil when attempt to get room controller by id: "},
           Case{"fishing, registered but without its marker", kFishRoom, "please check config!"},
       }) {
    SCOPED_TRACE(c.what);
    // Screen actions and log lines are cleared for each case. Broadcasts are not, so the empty
    // check covers all rounds so far.
    ui.clear();
    log.clear();
    enterAck(c.room, 0);
    EXPECT_THAT(ui, ElementsAre("remove loading"));
    EXPECT_TRUE(log.contains(c.line));
    EXPECT_THAT(heard.lines, IsEmpty());
    EXPECT_EQ(rtc->roomControllerCount(), 0u);
  }
  // The marker is checked before the module is asked for a controller, so a missing package never
  // gets as far as making one.
  EXPECT_EQ(fish.made(), 0u);
}

TEST_F(RoomTotalTest, AControllerOfTheTableThatThisBuildLacksNeedsItsConfigChecked) {
  // Its marker is installed, but nothing registered the path.
  markers.insert("src.app.game.landlords.src.common.LandRoomController");
  // Portal 100000 has a path in the table, so the lookup passes that step and fails at the
  // registry.
  games.portalOf[101101] = 100000;
  enterAck(101101, 0);
  EXPECT_TRUE(log.contains("[ERROR]: Get nil when attempt to get room controller path: "));
  EXPECT_TRUE(log.contains("please check config!"));
  EXPECT_THAT(ui, ElementsAre("remove loading"));
  EXPECT_THAT(heard.lines, IsEmpty());
}

TEST_F(RoomTotalTest, ATipAndAnEnterReplyInOneRelayAreHandledInOrder) {
  // Uses the decoded route because deliver() puts just one inner message in a relay.
  relay.deliverDecoded(kDvtRoom, {
                                     {"CS_M2C_ShowMessage_Nty",
                                      Value::record({{"m_msgTipId", 7}, {"m_type", 1}, {"m_params", ""}})},
                                     {"CS_M2C_Enter_Ack",
                                      Value::record({{"m_gameAtomTypeId", kDvtRoom}, {"m_ret", 0}, {"m_retParam", ""}})},
                                 });
  ASSERT_EQ(heard.lines.size(), 2u);
  // The tip is broadcast with the portal id, 900000, and not with the room id 151001 that the
  // relay carried.
  EXPECT_EQ(heard.lines[0], std::string(hall::MSG_GAME_SHOW_MESSAGE) +
                                R"( 900000 {"type":1,"m_msgTipId":7,"message":"您报名的 [日赛] 将于5分钟后开始！"})");
  EXPECT_TRUE(heard.lines[1].starts_with(PublicGameMsg::MSG_C2H_ENTER_SCENE_ACK));
}

TEST_F(RoomTotalTest, ATipWithoutItsRowOrItsGameIsDropped) {
  // Each delivery lacks one thing only: message 99 has no text but its room has a game, while
  // message 7 has a text but room 999 has no game.
  ASSERT_TRUE(relay.deliver(kDvtRoom, "CS_M2C_ShowMessage_Nty", {99, 1, ""}));
  ASSERT_TRUE(relay.deliver(kLostRoom, "CS_M2C_ShowMessage_Nty", {7, 1, ""}));
  EXPECT_THAT(heard.lines, IsEmpty());
  EXPECT_TRUE(log.contains("scene tip dropped: no message row"));
  EXPECT_TRUE(log.contains("scene tip dropped: no game for room"));
}

// --- sign-up --------------------------------------------------------------------

TEST_F(RoomTotalTest, SignUpThenCancelAnswersTheSecondCallbackNeverAGoneOwner) {
  // The integers serve only as lifetimes. The service holds owners weakly, so these two pointers
  // decide how long a callback may be reached.
  auto first = std::make_shared<int>(1), second = std::make_shared<int>(2);
  std::vector<std::string> got;
  // This callback is replaced by the cancel request below before any reply arrives, so it must
  // never show up in the results.
  rtc->matchSignUp(kDvtRoom, 1, first, [&](const Value& r) { got.push_back("first " + r.dump()); });
  rtc->cancelMatchSignUp(kDvtRoom, second, [&](const Value& r) { got.push_back("second " + r.dump()); });
  ASSERT_EQ(link.scene.size(), 2u);
  EXPECT_EQ(link.scene[0].name, "CS_C2M_SignUp_Req");
  // The last value is the default empty params string, which is sent as a field and not left out.
  EXPECT_EQ(Value(link.scene[0].values), Value::list({kDvtRoom, 1, ""}));
  EXPECT_EQ(link.scene[1].name, "CS_C2M_CancelSignUp_Req");
  EXPECT_EQ(Value(link.scene[1].values), Value::list({kDvtRoom, ""}));

  ASSERT_TRUE(relay.deliver(kDvtRoom, "CS_M2C_SignUp_Ack", {kDvtRoom, 0, "{}"}));
  ASSERT_TRUE(relay.deliver(kDvtRoom, "CS_M2C_CancelSignUp_Ack", {kDvtRoom, 5, ""}));
  // The sign-up reply also goes to the cancel's callback, since both kinds share one slot. A
  // non-zero result such as 5 is passed on unchanged.
  EXPECT_THAT(got, ElementsAre(R"(second {"m_vectCustomParam":[],"m_gameAtomTypeId":151001,"m_ret":0,"m_strParam":"{}"})",
                               R"(second {"m_vectCustomParam":[],"m_gameAtomTypeId":151001,"m_ret":5,"m_strParam":""})"));

  // The owner's screen closed: its callback is not reached any more.
  got.clear();
  // Drops the last strong reference, so the slot's weak pointer expires although the stored
  // callback itself still exists.
  second.reset();
  ASSERT_TRUE(relay.deliver(kDvtRoom, "CS_M2C_SignUp_Ack", {kDvtRoom, 0, ""}));
  EXPECT_THAT(got, IsEmpty());
}

TEST_F(RoomTotalTest, OnBaseDestoryClearsTheSignUpSlotAndTheRegistrations) {
  auto owner = std::make_shared<int>(1);
  int calls = 0;
  rtc->matchSignUp(kDvtRoom, 0, owner, [&](const Value&) { ++calls; });
  enterAck(kDvtRoom, 0);
  rtc->onBaseDestory();
  EXPECT_EQ(rtc->getGameAtomTypeId(), 0);
  EXPECT_EQ(rtc->roomControllerCount(), 0u);
  // Checks the connection listener directly; the delivery below does the same for the relay
  // handler.
  EXPECT_EQ(bus.listenerCount(hall::MSG_SOCKET_CONNECTION_EVENT), 0u);
  ASSERT_TRUE(relay.deliver(kDvtRoom, "CS_M2C_SignUp_Ack", {kDvtRoom, 0, ""}));
  EXPECT_EQ(calls, 0);

  // Asked for again, it hears the relay as a new instance would, with an
  // empty slot.
  rtc->getInstance();
  // Removes the broadcast of the entering before the teardown, so the count of one below belongs
  // to the renewed registration.
  heard.lines.clear();
  ASSERT_TRUE(relay.deliver(kDvtRoom, "CS_M2C_SignUp_Ack", {kDvtRoom, 0, ""}));
  EXPECT_EQ(calls, 0);
  enterAck(kDvtRoom, 0);
  EXPECT_EQ(enterAcksHeard(), 1u);
  // Exactly one listener: registering again must not stack a second one, or each connection event
  // would be handled twice.
  EXPECT_EQ(bus.listenerCount(hall::MSG_SOCKET_CONNECTION_EVENT), 1u);
}

// --- entering from anywhere -------------------------------------------------------------

TEST_F(RoomTotalTest, ForceEnterGamePopsToTheRootOnlyFromAnotherGame) {
  struct Case {
    std::int64_t currentPortal;
    bool pops;
  };
  // Portal 0 stands for being in no game, 900000 is the target room's own portal, and 410000 is a
  // different game, the only case that leaves for the root scene.
  for (const Case& c : {Case{0, false}, Case{900000, false}, Case{410000, true}}) {
    SCOPED_TRACE(c.currentPortal);
    ui.clear();
    link.scene.clear();
    rtc->forceEnterGame(c.currentPortal, kDvtRoom);
    if (c.pops)
      EXPECT_THAT(ui, ElementsAre("root", "loading 10 正在跳转..."));
    else
      EXPECT_THAT(ui, ElementsAre("loading 10 正在跳转..."));
    ASSERT_EQ(link.scene.size(), 1u);
    EXPECT_EQ(link.scene[0].id, kDvtRoom);
    EXPECT_EQ(link.scene[0].name, "CS_C2M_Enter_Req");
    EXPECT_EQ(Value(link.scene[0].values), Value::list({kDvtRoom, ""}));
  }
}

TEST_F(RoomTotalTest, ForceEnterGameOfAStaleOrUnknownGameSendsNothing) {
  rtc->forceEnterGame(0, kLostRoom);
  EXPECT_THAT(ui, IsEmpty());
  games.stale = {900000};
  // The player is in another game here, which would normally pop to the root. Only the tip
  // appears, so the freshness check comes before any navigation.
  rtc->forceEnterGame(410000, kDvtRoom);
  EXPECT_THAT(ui, ElementsAre("tip 505"));
  EXPECT_THAT(link.scene, IsEmpty());
}

// --- the game start ---------------------------------------------------------------------------

TEST_F(RoomTotalTest, AGameStartConnectsToTheAnnouncedServer) {
  ASSERT_TRUE(relay.deliver(kDvtRoom, "CS_M2C_GameStart_Nty", {kDvtRoom, "k-1", "127.0.0.1", 17003}));
  EXPECT_THAT(link.calls, ElementsAre("connect 151001 127.0.0.1:17003"));
  EXPECT_EQ(rtc->getProtocolId(), kDvtRoom);
  EXPECT_EQ(rtc->getGameAtomTypeId(), kDvtRoom);
  ASSERT_EQ(heard.lines.size(), 1u);
  EXPECT_TRUE(heard.lines[0].starts_with(PublicGameMsg::MSG_PUBLIC_CONNECT_GAME_SERVER));

  // A later game closes the earlier connection first.
  link.calls.clear();
  // The old connection has to be closed under its own id, 151001, before the stored id becomes
  // 410001.
  ASSERT_TRUE(relay.deliver(kCcmjRoom, "CS_M2C_GameStart_Nty", {kCcmjRoom, "k-2", "game.example", 20001}));
  EXPECT_THAT(link.calls, ElementsAre("close 151001", "connect 410001 game.example:20001"));
  EXPECT_EQ(rtc->getProtocolId(), kCcmjRoom);
}

TEST_F(RoomTotalTest, AGameStartWithoutAUsableAddressConnectsNothing) {
  struct Case {
    const char* host;
    std::int64_t port;
  };
  // An empty host, then the two values just outside the valid ports 1 to 65535. The port stays 64
  // bits wide in the case, because 65536 cut to 16 bits would become 0 and test the same thing
  // twice.
  for (const Case& c : {Case{"", 17003}, Case{"127.0.0.1", 0}, Case{"127.0.0.1", 65536}}) {
    SCOPED_TRACE(std::string(c.host) + ":" + std::to_string(c.port));
    log.clear();
    ASSERT_TRUE(relay.deliver(kDvtRoom, "CS_M2C_GameStart_Nty", {kDvtRoom, "secret-key", c.host, c.port}));
    EXPECT_TRUE(log.contains("game start without a game server address"));
    // The refusal is logged, but the key that came with the notice must not appear in the log.
    EXPECT_FALSE(log.contains("secret-key"));
  }
  EXPECT_THAT(link.calls, IsEmpty());
  EXPECT_THAT(heard.lines, IsEmpty());
  // A refused start leaves no connection id behind, so later game calls have no half-made
  // connection to refer to.
  EXPECT_EQ(rtc->getProtocolId(), std::nullopt);
}

TEST_F(RoomTotalTest, TheRoomControllerTableNamesNinePortals) {
  EXPECT_EQ(RoomTotalController::getRoomControllerByPortalId(410000),
            RoomTotalController::getRoomControllerByPortalId(411000));
  EXPECT_EQ(RoomTotalController::getRoomControllerByPortalId(800000),
            "src.app.game.Pokersolo.src.controller.DantRoomController");
  // 400000 is the shared mahjong package, not a portal with a controller, and 1000000 is
  // baccarat's portal in this fixture.
  for (std::int64_t none : {300000, 400000, 1000000, 1100000, 1200000, 0})
    EXPECT_EQ(RoomTotalController::getRoomControllerByPortalId(none), std::nullopt) << none;
}

TEST_F(RoomTotalTest, ClearingAPortalForgetsItsRoomControllerWithoutEndingIt) {
  enterAck(kDvtRoom, 0);
  // Takes the portal id, not the room id: 900000 leads to the path under which the controller is
  // held.
  rtc->clearRoomContorllerByPortId(900000);
  EXPECT_EQ(rtc->roomControllerCount(), 0u);
  // The entry is gone but the controller was not told to end, unlike when another game is entered.
  EXPECT_FALSE(dvt.last()->destroyed);
}

}  // namespace
