// The player's road against the local servers on the manual clock: the
// guest login into the hall, a tap on the dragon-tiger tile that downloads
// package 900000 from the default update world with its bar rising, the
// seat in the sample, the leave button back to the hall with its music and
// network watcher, and a second tap that enters at once.
#include <gtest/gtest.h>
#include <httplib.h>

#include "app/assetmgr/main/view/PackageProgressView.h"
#include "app/game/sample/DVTGameController.h"
#include "app/game/sample/DragonVsTigerScene.h"
#include "app/game/sample/SampleGame.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/Protocol.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/login/view/LoginScene.h"
#include "app/hall/main/control/RoomTotalController.h"
#include "app/hall/main/model/RoomData.h"
#include "app/hall/main/view/MainScene.h"
#include "app/newHall/data/GameSwitchData.h"
#include "app/newHall/rootLayer/QZHallLayer.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/audio/SilentAudio.h"
#include "engine/testsupport/TempDir.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/LoginWorld.h"
#include "tools/devserver/SceneWorld.h"
#include "tools/devserver/testsupport/LocalEndpoints.h"
#include "tools/devserver/testsupport/SampleServerProtocol.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall {
namespace {

using rootLayer::QZHallLayer;
constexpr std::int64_t kRoom = SampleGame::kRoom;
constexpr int kDragonTigerTile = 4;  // the tile of node 14
constexpr const char* kSeatedLine = "DVTGameController: seated at chair";

class HallRoadLoopback : public testing::ThemedAppUiTest {
 protected:
  HallRoadLoopback() {
    EXPECT_TRUE(server.start()) << server.error();
    EXPECT_TRUE(web.start()) << web.error();
    login = std::make_unique<devserver::LoginWorld>(server, devserver::LoginWorld::Options{dir / "login-state.json"});
    world.setSeatMessage(std::string(SampleGame::kSeatMsg),
                         engine::Value::record({{"m_gameAtomTypeId", kRoom},
                                                {"m_chairId", 3},
                                                {"m_nickName", "龙虎玩家"},
                                                {"m_goldCoin", 1234567}}));
  }
  void TearDown() override {
    AppUiTest::TearDown();
    ctx.reset();
    server.stop();
    web.stop();
  }
  void configure() override {
    ThemedAppUiTest::configure();
    const std::string w = driver.writable_ / "w/";
    ctx->files.setSearchPaths({overDir(), w + "upd/res/", w + "upd/src/", "res/"});
    ctx->conf.UPDATE_GAME = true;
    ASSERT_TRUE(devserver::testing::pointAtLocalServers(overDir(), server.login().port(), web.port()));
  }

  // One frame step: the clock, the http client and the servers' replies.
  void step() {
    driver.advance(0.1, 0.1);
    ctx->http.poll();
    (void)devserver::testing::Peers::of(server, *ctx, web).settle();
  }
  bool pumpUntil(const std::function<bool()>& done, int frames = 1500) {
    for (int i = 0; i < frames && !done(); ++i) step();
    return done();
  }
  std::string running() const { return std::string(classNameOf(driver.director.getRunningScene())); }
  DragonVsTigerScene* table() const { return dynamic_cast<DragonVsTigerScene*>(driver.director.getRunningScene()); }
  int seatings() const {
    int n = 0;
    for (const auto& line : log.lines()) n += line.find(kSeatedLine) != std::string::npos;
    return n;
  }
  static QZHallLayer* findHallLayer(const engine::Node& n) {
    for (const auto& c : n.getChildren()) {
      if (auto* l = dynamic_cast<QZHallLayer*>(c.get())) return l;
      if (auto* l = findHallLayer(*c)) return l;
    }
    return nullptr;
  }
  QZHallLayer* hallLayer() const {
    auto* s = driver.director.getRunningScene();
    return s ? findHallLayer(*s) : nullptr;
  }
  void showRunning() { driver.scene = std::static_pointer_cast<engine::Scene>(driver.director.getRunningScene()->shared_from_this()); }
  void tapTile() {
    auto* tile = dynamic_cast<engine::Widget*>(
        hallLayer()->node("fileNode_lhdBtn")->findDescendant("button_gameBtn"));
    ASSERT_NE(tile, nullptr);
    showRunning();
    hallLayer()->enterRoomEventCallBack(kDragonTigerTile, *tile, static_cast<int>(engine::TouchEventType::Began));
    hallLayer()->enterRoomEventCallBack(kDragonTigerTile, *tile, static_cast<int>(engine::TouchEventType::Ended));
    step();
  }
  // What the update screen stores on a lobby run: the update world's description.
  void storeDescription() {
    httplib::Client client("127.0.0.1", web.port());
    auto res = client.Get(std::string(devserver::HttpDevServer::kDescriptionPath));
    ASSERT_TRUE(res && res->status == 200);
    const std::string upd = driver.writable_ / "w/upd/";
    ASSERT_TRUE(engine::FileUtils::createDirectories(upd));
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(upd + "UpdateInfo.json", res->body));
  }

  engine::testing::TempDir dir;
  devserver::testing::SampleServerProtocol serverProtocol;
  devserver::DevServer server{serverProtocol.protocol()};
  devserver::SceneWorld world{server};
  devserver::HttpDevServer web;
  std::unique_ptr<devserver::LoginWorld> login;
};

TEST_F(HallRoadLoopback, FromTheGuestLoginThroughTheDownloadToTheSeatAndBackToTheHall) {
  storeDescription();
  makeLoginServices();
  fw().adapter().replaceScene(LoginScene::kModule);
  ASSERT_TRUE(pumpUntil([&] { return running() == "TotalScene" && hallLayer(); })) << running();
  ASSERT_FALSE(ctx->roomData->isGameExist(SampleGame::kPortal));

  // The tap downloads the package; the bar rises while it comes.
  const int before = seatings();
  tapTile();
  QZHallLayer* layer = hallLayer();
  ASSERT_NE(layer, nullptr);
  ASSERT_TRUE(layer->isDownloading(kDragonTigerTile) || ctx->roomData->isGameExist(SampleGame::kPortal))
      << layer->selectedTile().value_or(-1) << " open " << ctx->gameSwitch->isOpenGame(RoomData::DVST) << " pkg "
      << ctx->roomData->getPackageIdByPortalId(ctx->roomData->getGameByBtnId(RoomData::DVST)).value_or(-1);
  std::vector<float> seen;
  std::vector<std::string> pngs;
  while (hallLayer() == layer && layer->isDownloading(kDragonTigerTile) && seen.size() < 2000) {
    const float p = layer->tileBar(kDragonTigerTile)->percent();
    if (seen.empty() || p > seen.back()) {
      seen.push_back(p);
      if (pngs.size() < 2 && p > 0) pngs.push_back(driver.renderPNG("road-download-" + std::to_string(pngs.size())));
    }
    step();
  }
  ASSERT_FALSE(seen.empty());
  for (const auto& png : pngs) EXPECT_FALSE(png.empty());
  ASSERT_TRUE(pumpUntil([&] { return ctx->roomData->isGameExist(SampleGame::kPortal); }));

  // At the end the player is seated at the sample's table.
  ASSERT_TRUE(pumpUntil([&] { return table() && seatings() > before; })) << running();
  EXPECT_EQ(world.entered(), 1);
  showRunning();
  driver.advance(0.5);
  EXPECT_FALSE(driver.renderPNG("road-seated").empty());

  ASSERT_TRUE(driver.tap("btn_leave"));
  ASSERT_TRUE(pumpUntil([&] { return running() == "TotalScene" && hallLayer(); })) << running();
  EXPECT_EQ(fw().standInAudio().currentMusic(), TotalScene::kMusic);
  EXPECT_EQ(ctx->network->connections().isConnectGameSvr(kRoom), std::nullopt);
  // The watcher reaches the hall again: a lost hall link offers to reconnect.
  auto* hall = dynamic_cast<TotalScene*>(driver.director.getRunningScene());
  ASSERT_NE(hall, nullptr);
  ctx->network->connectionState().onDisconnected();
  driver.advance(0.2);
  EXPECT_TRUE(hall->reconnectDlg());
  hall->closeAllDialog();
  ctx->network->connectionState().onConnected();

  // Installed now: the second tap enters without a download.
  const int second = seatings();
  tapTile();
  EXPECT_FALSE(hallLayer() && hallLayer()->isDownloading(kDragonTigerTile));
  ASSERT_TRUE(pumpUntil([&] { return table() && seatings() > second; })) << running();
  EXPECT_EQ(world.entered(), 2);
}

}  // namespace
}  // namespace hall
