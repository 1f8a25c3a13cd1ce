#include "app/hall/main/view/HomeGallery.h"

#include <memory>
#include <utility>
#include <vector>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/main/model/RoomData.h"
#include "app/hall/main/view/GameListLayer.h"
#include "app/hall/main/view/HomeLayer.h"
#include "engine/scene/Director.h"
#include "engine/ui/Layout.h"

namespace hall {

namespace {

using engine::Value;
using gallery::Stage;

constexpr int kProduct = 102;

// The state's root: it owns the look context, and drops the views before
// the context goes, since they keep references into it to the end.
class LookRoot : public engine::Node {
 public:
  explicit LookRoot(std::unique_ptr<AppContext> ctx) : ctx_(std::move(ctx)) {}
  ~LookRoot() override { removeAllChildren(); }
  AppContext& ctx() { return *ctx_; }

 private:
  std::unique_ptr<AppContext> ctx_;
};

// The design tables, the catalogue and a player, with a screen framework
// on the stage's director; no network, no bridge calls.
std::shared_ptr<LookRoot> lookRoot(Stage& s) {
  auto ctx = std::make_unique<AppContext>(s.ui.files);
  ctx->director = &s.fw.director();
  ctx->conf.PRODUCT_ID = kProduct;
  ctx->design->setProductId(kProduct);
  ctx->uiFramework = std::make_unique<UiFramework>(s.fw.director(), &s.ui);
  ctx->uiFramework->setDesign(ctx->design.get());
  ctx->roomData = std::make_unique<RoomData>(*ctx);
  ctx->player.setNickName("欢乐玩家8866");
  ctx->player.setAccountID(70001);
  ctx->player.setGoldCoinHundredths(888800);
  ctx->player.setFaceID(3);
  auto root = std::make_shared<LookRoot>(std::move(ctx));
  root->setContentSize(s.visible);
  return root;
}

std::shared_ptr<engine::Node> homePage(Stage& s) {
  auto root = lookRoot(s);
  AppContext& ctx = root->ctx();
  // Two small tiles to a column, the page's plain arrangement.
  ctx.g_ProdAndEntry = Value::record({{"facetype", 2}});
  auto home = HomeLayer::create(ctx);
  if (!home) return nullptr;
  root->addChild(home);
  // Four games, whatever the catalogue holds.
  // Several portals can lead to one game: add them until four games stand.
  std::vector<RoomData::GameZone> zones;
  for (const RoomData::Portal& p : ctx.roomData->portals()) {
    if (ctx.roomData->GameList().size() >= 4 && !zones.empty()) break;
    if (!p.enterScene || p.enterScene->empty()) continue;
    zones.push_back({p.portalId, static_cast<std::int64_t>(zones.size()) + 1});
    ctx.roomData->initGameZoneList(zones);
  }
  home->onGameListUpdated();
  ctx.bus.sendMsg(MSG_SHOW_MAIL_RED, Value::record({{"m_unDoneNum", 2}}));
  return root;
}

std::shared_ptr<engine::Node> gamesPanel(Stage& s) {
  gallery::putHallBackground(s);
  auto root = lookRoot(s);
  auto panel = engine::Layout::create(s.ui);
  panel->setName("Panel_games");
  panel->setContentSize({s.visible.width - 160, 440});
  panel->setPosition(80, (s.visible.height - 440) / 2);
  root->addChild(std::make_shared<GameListLayer>(root->ctx(), panel.get()));
  return root;
}

}  // namespace

void addHomeGallery(gallery::Registry& r) {
  r.add("HomeLayer", "a player, four games, the first picture, mail waiting", homePage);
  r.add("GameListLayer", "the catalogue's games", gamesPanel);
}

}  // namespace hall
