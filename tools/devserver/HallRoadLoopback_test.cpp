// The player's road against the local servers on the manual clock, from the
// client's start: the update screen against the web server's update world,
// the automatic guest login into the hall, a tap (through the input queue)
// on the dragon-tiger tile that downloads package 900000 with its bar
// rising, the seat in the sample, the leave button back to the hall with
// its music and network watcher, and a second tap that enters at once.
// The world offers no other game: a tap on the fishing tile only clicks.
#include <gtest/gtest.h>

#include "app/AppEntry.h"
#include "app/assetmgr/main/view/PackageProgressView.h"
#include "app/game/sample/DragonVsTigerScene.h"
#include "app/game/sample/SampleGame.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/ConnectionUtil.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/ui/TextTips.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/GameMusicUtil.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/main/model/RoomData.h"
#include "app/hall/main/view/MainScene.h"
#include "app/newHall/rootLayer/QZHallLayer.h"
#include "engine/base/Log.h"
#include "engine/testsupport/TempDir.h"
#include "engine/testsupport/UiDriver.h"
#include "engine/ui/Widget.h"
#include "native/FakeBridge.h"
#include "native/FakeUrlOpener.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/LoginWorld.h"
#include "tools/devserver/SceneWorld.h"
#include "tools/devserver/testsupport/LocalEndpoints.h"
#include "tools/devserver/testsupport/SampleGameServers.h"
#include "tools/devserver/testsupport/SampleServerProtocol.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall {
namespace {

using rootLayer::QZHallLayer;
constexpr std::int64_t kRoom = SampleGame::kRoom;
constexpr int kFishingTile = 0;
constexpr int kDragonTigerTile = 4;  // the tile of node 14

class HallRoadLoopback : public ::testing::Test, protected devserver::testing::SampleGameServers {
 protected:
  void SetUp() override {
    ASSERT_FALSE(HasFailure()) << "the local servers did not start";
    // The installed client as a player has it, its settings pointed at the
    // local servers by updated copies in its writable folder.
    const std::string writable = driver.writable_ / "w/";
    ASSERT_TRUE(devserver::testing::pointAtLocalServers(writable + "upd/res/", server.login().port(), web.port()));
    // The update check and the description's address too.
    for (const char* file : {"app/config/endpoints.json", "app/MyAppConfig.json"}) {
      std::string text = devserver::testing::packagedFile(std::string("res/") + file);
      devserver::testing::replaceAll(text, "127.0.0.1:9080", "127.0.0.1:" + std::to_string(web.port()));
      if (std::string_view(file) == "app/config/endpoints.json")
        devserver::testing::replaceAll(text, "\"9000\"", "\"" + std::to_string(server.login().port()) + "\"");
      ASSERT_TRUE(engine::FileUtils::writeFileAtomic(writable + "upd/res/" + file, text));
    }
    ctx = std::make_unique<AppContext>(engine::FileUtils(HALL_PACKAGE_DIR, writable),
                                       std::make_unique<native::FakeBridge>(native::TargetPlatform::Linux));
    ctx->urlOpener = std::make_unique<native::FakeUrlOpener>();
    ctx->director = &driver.director;
    ctx->ui = std::make_unique<engine::UiContext>(ctx->files);
    entry = std::make_unique<AppEntry>(*ctx);
  }
  void TearDown() override {
    driver.scene.reset();
    driver.director.end();
    entry.reset();
    ctx.reset();
    server.stop();
    web.stop();
  }

  // One frame step: the clock (the entry polls the web client every
  // frame) and the servers' replies.
  void step() {
    driver.advance(0.1, 0.1);
    (void)devserver::testing::Peers::of(server, *ctx, web).settle();
  }
  bool pumpUntil(const std::function<bool()>& done, int frames = 1500) {
    for (int i = 0; i < frames && !done(); ++i) step();
    return done();
  }
  std::string running() const { return std::string(classNameOf(driver.director.getRunningScene())); }
  DragonVsTigerScene* table() const { return dynamic_cast<DragonVsTigerScene*>(driver.director.getRunningScene()); }
  TotalScene* hallScene() const { return dynamic_cast<TotalScene*>(driver.director.getRunningScene()); }
  QZHallLayer* hallLayer() const {
    auto* s = hallScene();
    return s ? dynamic_cast<QZHallLayer*>(s->hallScreen()) : nullptr;
  }
  int seatings() const { return seatingsIn(log.lines()); }
  // What renderPNG draws: the running scene.
  void showRunning() {
    driver.scene = std::static_pointer_cast<engine::Scene>(driver.director.getRunningScene()->shared_from_this());
  }
  std::size_t toastCount() const {
    std::size_t n = 0;
    for (auto& c : driver.director.getRunningScene()->getChildren()) n += dynamic_cast<SmallTipsDialog*>(c.get()) != nullptr;
    return n;
  }
  // A finger down and up at the tile's middle, through the input queue.
  void tapTile(int tile) {
    static constexpr const char* kTiles[] = {"fileNode_fishBtn", "fileNode_brnnBtn", "fileNode_shzBtn",
                                             "fileNode_tbnnBtn", "fileNode_lhdBtn", "fileNode_superFruitBtn",
                                             "fileNode_baijialeBtn", "fileNode_zjhBtn"};
    QZHallLayer* layer = hallLayer();
    ASSERT_NE(layer, nullptr);
    auto* button = layer->node(kTiles[tile])->findDescendant("button_gameBtn");
    ASSERT_NE(button, nullptr);
    const engine::Vec2 at = engine::testing::UiDriver::centreOf(*button);
    const engine::Size win = driver.director.getVisibleSize();
    ASSERT_TRUE(at.x > 0 && at.x < win.width && at.y > 0 && at.y < win.height) << "tile " << tile << " is off screen";
    driver.tapAt(at);
    step();
  }

  engine::log::Capture log;
  engine::testing::UiDriver driver;
  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<AppEntry> entry;
};

TEST_F(HallRoadLoopback, FromTheStartThroughTheDownloadToTheSeatAndBackToTheHall) {
  ASSERT_TRUE(entry->start());
  EXPECT_EQ(running(), "UpdateScene");
  ASSERT_TRUE(pumpUntil([&] { return running() == "TotalScene" && hallLayer(); })) << running();
  EXPECT_TRUE(log.contains("UpdateController: run ended"));
  EXPECT_TRUE(log.contains("LoginController: send\tCS_C2L_CreateVisitorAccountReq")) << "a guest login";
  ASSERT_FALSE(ctx->roomData->isGameExist(SampleGame::kPortal));
  step();

  // A game the world does not offer: its tile only clicks.
  const std::size_t toastsBefore = toastCount();
  tapTile(kFishingTile);
  QZHallLayer* layer = hallLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->selectedTile(), kFishingTile);
  EXPECT_FALSE(layer->isDownloading(kFishingTile));
  EXPECT_EQ(toastCount(), toastsBefore);
  for (auto& c : hallScene()->getChildren()) EXPECT_NE(c->getLocalZOrder(), QZHallLayer::kRoomLayerZ) << "a room list";

  // The tap downloads the package; the bar rises while it comes.
  const int before = seatings();
  tapTile(kDragonTigerTile);
  ASSERT_EQ(layer->selectedTile(), kDragonTigerTile);
  ASSERT_TRUE(layer->isDownloading(kDragonTigerTile) || ctx->roomData->isGameExist(SampleGame::kPortal));
  std::vector<float> seen;
  std::vector<std::string> pngs;
  showRunning();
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

  // A game of its own music; the hall's comes back with the hall.
  ctx->gameMusicUtil->playBGMusic("audio/game_bg.mp3");
  const std::size_t entries = log.count("TotalScene:onEnter");
  ASSERT_TRUE(driver.tap("btn_leave"));
  ASSERT_TRUE(pumpUntil([&] { return running() == "TotalScene" && hallLayer(); })) << running();
  EXPECT_EQ(log.count("TotalScene:onEnter"), entries + 1);
  EXPECT_EQ(ctx->gameMusicUtil->oldMusicName(), TotalScene::kMusic);
  EXPECT_EQ(ctx->network->connections().isConnectGameSvr(kRoom), std::nullopt);
  // The watcher reaches the hall again: a lost hall link offers to reconnect.
  TotalScene* hall = hallScene();
  ctx->network->connectionState().onDisconnected();
  driver.advance(0.2);
  EXPECT_TRUE(hall->reconnectDlg());
  hall->closeAllDialog();
  ctx->network->connectionState().onConnected();
  step();

  // Installed now: the second tap enters without a download.
  const int second = seatings();
  tapTile(kDragonTigerTile);
  EXPECT_FALSE(hallLayer() && hallLayer()->isDownloading(kDragonTigerTile));
  ASSERT_TRUE(pumpUntil([&] { return table() && seatings() > second; })) << running();
  EXPECT_EQ(world.entered(), 2);
}

}  // namespace
}  // namespace hall
