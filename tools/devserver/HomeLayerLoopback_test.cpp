// The earlier home page on the real hall scene's page stack against the
// local servers: the carousel's fast entry reaches the scene server with
// the landlord's room, and the sample game's tile downloads its package
// from the default update world, its bar rising, and seats the player; a
// zip that fails on both addresses leaves the tile idle with a toast.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <set>

#include "app/assetmgr/main/view/PackageProgressView.h"
#include "app/game/sample/DragonVsTigerScene.h"
#include "app/game/sample/SampleGame.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/TextTips.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/login/view/LoginScene.h"
#include "app/hall/main/model/RoomData.h"
#include "app/hall/main/view/HomeLayer.h"
#include "app/hall/main/view/HomeNoticeCarousel.h"
#include "app/hall/main/view/ItemGameIcon.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/testsupport/TempDir.h"
#include "engine/ui/ListView.h"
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

class HomeLayerLoopback : public testing::SampleGameAppTest {
 protected:
  void TearDown() override {
    home.reset();
    SampleGameAppTest::TearDown();
  }

  void frame() {
    driver.advance(0.1, 0.1);
    ctx->http.poll();
    if (auto* now = driver.director.getRunningScene())
      for (auto& c : now->getChildren())
        if (auto* t = dynamic_cast<SmallTipsDialog*>(c.get())) toasts.insert(t->text());
    (void)devserver::testing::Peers::of(server, *ctx, web).settle();
  }
  bool pumpUntil(const std::function<bool()>& done, int frames = 1500) {
    for (int i = 0; i < frames && !done(); ++i) frame();
    return done();
  }
  std::string running() const { return std::string(classNameOf(driver.director.getRunningScene())); }
  int seatings() const { return seatingsIn(log.lines()); }
  // The scene messages relayed to the server, as their rooms.
  std::vector<std::int64_t> sceneEntries() {
    std::vector<std::int64_t> out;
    for (std::size_t k = 0;; ++k) {
      auto inner = server.hall().waitForScene("CS_C2M_Enter_Req", 0, k);
      if (!inner) return out;
      out.push_back(inner->msgs.getInt("m_gameAtomTypeId"));
    }
  }
  // The description the lobby run would have stored.
  void storeDescription() {
    storeDescriptionIn(driver.writable_ / "w/upd/");
  }
  // The hall after the guest's login, with the home page as its stack's root.
  void toHome() {
    makeLoginServices();
    fw().adapter().replaceScene(LoginScene::kModule);
    ASSERT_TRUE(pumpUntil([&] { return running() == "TotalScene"; })) << running();
    auto* hallScene = dynamic_cast<SceneBase*>(driver.director.getRunningScene());
    ASSERT_TRUE(hallScene);
    driver.scene = std::static_pointer_cast<engine::Scene>(hallScene->shared_from_this());
    home = HomeLayer::create(*ctx);
    ASSERT_TRUE(home);
    ASSERT_TRUE(hallScene->getStackLayerManager().pushStackLayer(home, engine::Value::record({{"_animation", 0}})));
    frame();
  }
  ItemGameIcon* tileOf(std::int64_t portal) const {
    for (const auto& cell : home->gameListView()->getItems())
      for (const auto& c : cell->getChildren())
        if (auto* t = dynamic_cast<ItemGameIcon*>(c.get()); t && t->gameKindType() == portal) return t;
    return nullptr;
  }

  std::shared_ptr<HomeLayer> home;
  std::set<std::string> toasts;
};

TEST_F(HomeLayerLoopback, TheFirstPictureEntersTheLandlordRoomThroughTheRelay) {
  // Game updates off: every package counts as current.
  ctx->conf.UPDATE_GAME = false;
  toHome();
  ASSERT_EQ(home->carousel().noticeIndex(), 1);
  home->carousel().joinNoticeJump();
  ASSERT_TRUE(pumpUntil([&] { return !sceneEntries().empty(); }, 100)) << ::testing::PrintToString(toasts);
  EXPECT_EQ(sceneEntries(), std::vector<std::int64_t>{101101});
}

TEST_F(HomeLayerLoopback, TheSampleTileDownloadsWithARisingBarAndSeatsThePlayer) {
  storeDescription();
  toHome();
  ItemGameIcon* tile = tileOf(SampleGame::kPortal);
  ASSERT_TRUE(tile) << "the sample game on the home page";
  tile->onTouchCallback();
  double highest = 0;
  bool rose = false;
  const int before = seatings();
  ASSERT_TRUE(pumpUntil([&] {
    if (auto* t = tileOf(SampleGame::kPortal); t && t->progress() && t->progress()->isVisible()) {
      rose = rose || t->progress()->percent() > highest;
      highest = std::max(highest, static_cast<double>(t->progress()->percent()));
    }
    return dynamic_cast<DragonVsTigerScene*>(driver.director.getRunningScene()) && seatings() > before;
  })) << running();
  EXPECT_TRUE(rose);
  EXPECT_GT(highest, 0);
  EXPECT_TRUE(ctx->roomData->isGameExist(SampleGame::kPortal));
  EXPECT_EQ(world.entered(), 1);
}

TEST_F(HomeLayerLoopback, AZipFailingOnBothAddressesToastsAndLeavesTheTileIdle) {
  storeDescription();
  for (auto zip : {"src/app/game/DragonVsTiger.zip", "src/app/game/common.zip"})
    web.setUpdateFault(zip, {.kind = devserver::HttpDevServer::UpdateFault::Kind::NotFound});
  toHome();
  ItemGameIcon* tile = tileOf(SampleGame::kPortal);
  ASSERT_TRUE(tile);
  tile->onTouchCallback();
  ASSERT_TRUE(pumpUntil([&] { return toasts.contains(std::string(ItemGameIcon::kUpdateFailed)); }, 600));
  frame();
  EXPECT_EQ(tileOf(SampleGame::kPortal)->downloadStatus(), ItemGameIcon::kIdle);
  EXPECT_EQ(world.entered(), 0);
}

}  // namespace
}  // namespace hall
