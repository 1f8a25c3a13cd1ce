// The dragon-tiger sample end to end against the local servers, from the
// stand-in hall of the real client with package 900000 installed from the
// default update world: the scene entry, the sample's room controller, the
// game start and the keyed entry to the seat; the leave button; a wrong key;
// back into a running game after a hall login and after a game-server
// close. No line of these runs' logs holds the entry key.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>

#include "app/assetmgr/UpdateController.h"
#include "app/game/sample/DVTGameController.h"
#include "app/game/sample/DragonVsTigerScene.h"
#include "app/game/sample/SampleGame.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/Protocol.h"
#include "app/hall/base/toolkit/ToolKitProduct.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/login/view/LoginScene.h"
#include "app/hall/main/control/RoomTotalController.h"
#include "app/hall/main/model/GameMsgUtil.h"
#include "app/hall/main/model/RoomData.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/testsupport/TempDir.h"
#include "engine/ui/Text.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/LoginWorld.h"
#include "tools/devserver/SceneWorld.h"
#include "tools/devserver/testsupport/LocalEndpoints.h"
#include "tools/devserver/testsupport/SampleGameAppTest.h"
#include "tools/devserver/testsupport/SampleGameServers.h"
#include "tools/devserver/testsupport/SampleServerProtocol.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall {
namespace {

constexpr std::int64_t kRoom = SampleGame::kRoom;

class SampleGameLoopback : public testing::SampleGameAppTest {
 protected:
  SampleGameLoopback() {
    login->setAfterHallLogin([this](std::int64_t account) { return world.lastGameFor(account); });
  }
  void TearDown() override {
    expectNoKeyInLog();
    SampleGameAppTest::TearDown();
  }


  bool pumpUntil(const std::function<bool()>& done, int frames = 1500) {
    for (int i = 0; i < frames && !done(); ++i) {
      driver.advance(0.1, 0.1);
      ctx->http.poll();
      (void)devserver::testing::Peers::of(server, *ctx, web).settle();
    }
    return done();
  }
  std::string running() const { return std::string(classNameOf(driver.director.getRunningScene())); }
  DragonVsTigerScene* table() const { return dynamic_cast<DragonVsTigerScene*>(driver.director.getRunningScene()); }
  DVTGameController* held() const { return dynamic_cast<DVTGameController*>(ctx->gameController.get()); }
  int seatings() const { return seatingsIn(log.lines()); }
  std::size_t gameReceived(std::string_view name) {
    std::size_t n = 0;
    for (const auto& r : server.game().received()) n += r.name == name;
    return n;
  }

  // Package 900000 from the default update world, as a tile's download
  // would fetch it, after the lobby run stored the description.
  void installSample() {
    storeDescriptionIn(driver.writable_ / "w/upd/");
    auto run = UpdateController::create(*ctx);
    ASSERT_TRUE(run->updateGame(static_cast<int>(SampleGame::kPortal), true));
    ASSERT_TRUE(pumpUntil([&] { return run->ended(); }));
    ASSERT_TRUE(ctx->roomData->isGameExist(SampleGame::kPortal)) << run->outcome();
  }
  // The login scene logs the stored guest in and moves on to the hall.
  void toHall() {
    makeLoginServices();
    fw().adapter().replaceScene(LoginScene::kModule);
    ASSERT_TRUE(pumpUntil([&] { return running() == "TotalScene"; })) << running();
  }
  // The room entered from the hall until the seat is shown.
  void enterAndSit() {
    const int before = seatings();
    ctx->roomTotal->reqEnterScene(kRoom);
    ASSERT_TRUE(pumpUntil([&] { return table() && seatings() > before; })) << running();
  }

  // Neither the key nor its field.
  void expectNoKeyInLog() {
    auto key = world.keyFor(kRoom);
    for (const auto& line : log.lines()) {
      EXPECT_EQ(line.find("m_key"), std::string::npos) << line;
      if (key && !key->empty()) {
        EXPECT_EQ(line.find(*key), std::string::npos) << line;
      }
    }
  }

};

TEST_F(SampleGameLoopback, EntersFromTheHallToTheSeatAndLeavesByTheButton) {
  installSample();
  toHall();
  enterAndSit();
  // The enter ack made the sample's room controller; the keyed entry passed.
  EXPECT_NE(ctx->roomTotal->roomController(SampleGame::kRoomController), nullptr);
  EXPECT_EQ(world.entered(), 1);
  ASSERT_NE(held(), nullptr);
  EXPECT_EQ(held()->lastEnterResult(), 0);
  EXPECT_EQ(ctx->roomTotal->getProtocolId(), kRoom);

  // What the player sees: the table with the seat filled.
  driver.scene = std::static_pointer_cast<engine::Scene>(table()->shared_from_this());
  driver.advance(0.5);
  auto* name = driver.find<engine::Text>("label_name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->getString(), "龙虎玩家");
  EXPECT_EQ(driver.find<engine::Text>("label_gold")->getString(), "金币 12345.67");
  EXPECT_EQ(driver.find<engine::Text>("label_chair")->getString(), "3号座");
  const std::string png = driver.renderPNG("sample-seated");
  ASSERT_FALSE(png.empty());
  // The name is drawn: its box holds the light text colour.
  engine::Size s = name->getContentSize();
  int light = 0;
  for (float x = 0; x < s.width; x += 2)
    for (float y = 0; y < s.height; y += 2) {
      engine::Color4B px = driver.readPixel(name->convertToWorldSpace({x, y}));
      light += px.r > 200 && px.g > 200 && px.b > 170;
    }
  EXPECT_GT(light, 20) << png;

  ASSERT_TRUE(driver.tap("btn_leave"));
  ASSERT_TRUE(pumpUntil([&] { return running() == "TotalScene"; })) << running();
  EXPECT_EQ(gameReceived("CS_C2G_UserLeft_Req"), 1u);
  EXPECT_EQ(ctx->network->connections().isConnectGameSvr(kRoom), std::nullopt);
  EXPECT_TRUE(ctx->roomTotal->gameMsgList().empty());
}

TEST_F(SampleGameLoopback, TheEarlierHallViewsEnterGameSeatsThePlayerInTheSample) {
  installSample();
  toHall();
  const int before = seatings();
  // What a tile of the earlier home page sends for a current game.
  ctx->bus.sendMsg(MSG_ENTER_SOME_LAYER,
                   engine::Value::record({{"name", "enterGame"}, {"id", SampleGame::kPortal}, {"lcount", 1}}));
  ASSERT_TRUE(pumpUntil([&] { return table() && seatings() > before; })) << running();
  EXPECT_EQ(world.entered(), 1);
  EXPECT_EQ(ctx->roomTotal->getProtocolId(), kRoom);
}

TEST_F(SampleGameLoopback, AWrongKeyIsRefusedAndTheTableGoes) {
  installSample();
  toHall();
  world.setAnnounceWrongKey(true);
  ctx->roomTotal->reqEnterScene(kRoom);
  ASSERT_TRUE(pumpUntil([&] { return held() && held()->lastEnterResult(); }));
  EXPECT_EQ(held()->lastEnterResult(), -1);
  EXPECT_EQ(world.refused(), 1);
  ASSERT_TRUE(pumpUntil([&] { return running() == "TotalScene"; })) << running();
  EXPECT_EQ(seatings(), 0);
  EXPECT_EQ(ctx->network->connections().isConnectGameSvr(kRoom), std::nullopt);
}

TEST_F(SampleGameLoopback, TheLastGameAfterAHallLoginReleasesTheHeldControllerAndSeatsTheSampleAgain) {
  installSample();
  toHall();
  enterAndSit();
  DVTGameController* first = held();
  ASSERT_NE(first, nullptr);
  world.seat(static_cast<std::int64_t>(ctx->player.getAccountID()), kRoom);

  ToolKitProduct::returnToLoginScene(*ctx);
  ASSERT_TRUE(pumpUntil([&] { return running() == "TotalScene" || seatings() > 1; }));
  ASSERT_TRUE(pumpUntil([&] { return table() && seatings() == 2; })) << running();
  EXPECT_NE(held(), first) << "the held controller was not released";
  EXPECT_EQ(world.entered(), 2);
  EXPECT_TRUE(table()->seat().has_value());
}

TEST_F(SampleGameLoopback, AfterTheGameServerClosesReconnectingSeatsItAgain) {
  installSample();
  toHall();
  enterAndSit();
  std::vector<std::string> events;
  MsgOwner owner;
  ctx->bus.addMsgCallBack(owner, PublicGameMsg::MS_PUBLIC_GAME_SERVER_SOCKET_CONNECT,
                          [&](std::string_view, const MsgArgs& a) { events.push_back(a.at(0).getString("connectName")); });
  server.game().closeAll();
  ASSERT_TRUE(pumpUntil([&] {
    return std::find(events.begin(), events.end(), "SOCKET_TCP_CLOSED") != events.end();
  }));
  ctx->roomTotal->reconnectGameServer(kRoom);
  ASSERT_TRUE(pumpUntil([&] { return seatings() == 2; }));
  EXPECT_EQ(world.entered(), 2);
  EXPECT_EQ(running(), "DragonVsTigerScene");
  EXPECT_EQ(ctx->network->connections().isConnectGameSvr(kRoom), true);
}

}  // namespace
}  // namespace hall
