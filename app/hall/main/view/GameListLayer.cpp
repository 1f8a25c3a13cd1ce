/*
 * Lays the game list out as tiles in a scrolling list and keeps it in step with the catalogue. The
 * constructor makes the list, subscribes to the update message, hands RoomData its zones and then
 * lays out the tiles through onGameListUpdated, which also serves later messages. The touch flag
 * is stored in the layer, so tiles made by a later layout follow it too.
 */
#include "app/hall/main/view/GameListLayer.h"

#include <utility>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/main/model/RoomData.h"
#include "engine/action/IntervalActions.h"
#include "engine/scene/Director.h"
#include "engine/ui/ScrollView.h"

namespace hall {

GameListLayer::GameListLayer(AppContext& ctx, engine::Node* panel)
    : GameListLayer(ctx, GameIconServices::from(ctx), panel) {}

GameListLayer::GameListLayer(AppContext& ctx, GameIconServices tiles, engine::Node* panel)
    : ctx_(ctx), services_(std::move(tiles)) {
  setName("GameListLayer");
  UiFramework* fw = services_.fw;
  const engine::Size win = fw ? fw->winSize() : engine::Size{1280, 720};
  setContentSize(win);
  setPosition(win.width, 0);
  if (fw && fw->ui()) {
    list_ = engine::ScrollView::create(*fw->ui());
    list_->setName("list_games");
    list_->setDirection(engine::ScrollDirection::Horizontal);
    list_->setClippingEnabled(true);
    // Over the panel's area as it stands on the screen.
    engine::Vec2 at{0, 0};
    engine::Size size = win;
    if (panel) {
      // The panel's corner on the screen becomes the list's position inside this layer. The two
      // agree once the layer has slid to (0, 0), provided its parent sits at the origin.
      at = panel->convertToWorldSpace({0, 0});
      size = panel->getContentSize();
    }
    list_->setPosition(at.x, at.y);
    list_->setContentSize(size);
    list_->setTouchEnabled(false);
    addChild(list_);
  }
  if (ctx_.roomData) {
    std::vector<RoomData::GameZone> zones;
    std::int64_t sort = 0;
    // The counter moves on only for a portal that is taken, so the sort numbers run 1, 2, 3
    // without gaps where portals are skipped.
    for (const RoomData::Portal& p : ctx_.roomData->portals())
      if (p.enterScene && !p.enterScene->empty()) zones.push_back({p.portalId, ++sort});
    // The callback holds this layer's address, so the subscription must end before the layer does;
    // onCleanup sees to that.
    if (services_.bus)
      services_.bus->addMsgCallBack(owner_, MSG_GAMELIST_UPDATE,
                                    [this](std::string_view, const MsgArgs&) { onGameListUpdated(); });
    ctx_.roomData->initGameZoneList(zones);
  }
  // Called directly so that the tiles are laid out even without a bus or an update message.
  onGameListUpdated();
}

void GameListLayer::onGameListUpdated() {
  if (!list_) return;
  // The scroll container holds the tiles as well, so clearing the vector alone would leave the old
  // ones on screen.
  for (auto& t : tiles_) t->removeFromParent();
  tiles_.clear();
  const std::vector<engine::Value*> none;
  const auto& games = ctx_.roomData ? ctx_.roomData->GameList() : none;
  const engine::Size area = list_->getContentSize();
  // Rounded up, so an odd last game gets its own column: 7 games make 4 columns, 1240 wide. The
  // inner width never falls below the visible area.
  const auto columns = (games.size() + 1) / 2;
  list_->setInnerContainerSize({std::max(area.width, static_cast<float>(columns) * kColumn), area.height});
  for (std::size_t i = 0; i < games.size(); ++i) {
    auto tile = std::make_shared<ItemGameIcon>(services_, *games[i], ItemGameIcon::kSmall);
    tile->setTouchable(canTouch_);
    // Games fill a column from the top down: game 2 goes to (310, 221) and game 3 to (310, 0).
    tile->setPosition(static_cast<float>(i / 2) * kColumn, i % 2 == 0 ? kUpperY : kLowerY);
    list_->getInnerContainer()->addChild(tile);
    tiles_.push_back(tile);
  }
}

void GameListLayer::setCanTouch(bool can) {
  canTouch_ = can;
  if (list_) list_->setTouchEnabled(can);
  for (auto& t : tiles_) t->setTouchable(can);
}

void GameListLayer::onEnter() {
  engine::Node::onEnter();
  // Entering a scene again does not repeat the slide.
  if (slid_) return;
  slid_ = true;
  runAction(engine::MoveTo::create(kSlideSeconds, {0, 0}));
}

void GameListLayer::onCleanup() {
  owner_.removeAll();
  engine::Node::onCleanup();
}

void registerGameListViews(ViewRegistry& registry, AppContext& ctx) {
  AppContext* c = &ctx;
  registry.registerWindow(GameListLayer::kModule, [c](const engine::Value&) -> std::shared_ptr<engine::Node> {
    // With no panel the list covers the whole window; the parameters are not used.
    return std::make_shared<GameListLayer>(*c, nullptr);
  });
}

}  // namespace hall
