/*
 * Owns the sample's two controllers and connects them and the scenes to the hall's registries.
 * Controllers are made on first request, and a retired one is parked until the next of its kind
 * retires. Scenes are held weakly in both directions: the game does not keep a scene alive, nor a
 * scene the game. Leaving goes through the game server while it is connected and otherwise
 * straight to backToHall().
 */
#include "app/game/sample/SampleGame.h"

#include <functional>
#include <optional>

#include "app/game/sample/DVTGameController.h"
#include "app/game/sample/DragonVsTigerEntranceScene.h"
#include "app/game/sample/DragonVsTigerRoomController.h"
#include "app/game/sample/DragonVsTigerScene.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/ConnectManager.h"
#include "app/hall/base/network/GameControllerRegistry.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/Protocol.h"
#include "app/hall/base/network/RoomControllerRegistry.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/main/control/RoomTotalController.h"
#include "engine/base/Log.h"

namespace hall {

// 900000 / 100000 = 9, which the protocol class maps to the family id.
int SampleGame::protocolFamily() { return Protocol::getGameProtocolId(static_cast<int>(kPortal / 100000)); }

SampleGame::SampleGame(AppContext& ctx) : ctx_(ctx) {}
SampleGame::~SampleGame() = default;

DVTGameController* SampleGame::gameController() {
  if (!game_) game_ = std::make_unique<DVTGameController>(*this);
  return game_.get();
}

DragonVsTigerRoomController* SampleGame::roomController() {
  if (!room_) room_ = std::make_unique<DragonVsTigerRoomController>(*this);
  return room_.get();
}

void SampleGame::retire(DVTGameController* game) {
  // The move destroys the controller retired earlier and leaves game_ empty, so the next request
  // makes a new one. A null pointer or an instance that is no longer current changes nothing.
  if (game && game == game_.get()) retiredGame_ = std::move(game_);
}

void SampleGame::retire(DragonVsTigerRoomController* room) {
  if (room && room == room_.get()) retiredRoom_ = std::move(room_);
}

void SampleGame::leave() {
  // The sample's controller must also be the hall's current one; otherwise the connection belongs
  // to another game and must not be touched.
  const bool playing = game_ && ctx_.gameController.get() == game_.get() && ctx_.roomTotal;
  std::optional<std::int64_t> id = playing ? ctx_.roomTotal->getProtocolId() : std::nullopt;
  // An unknown connection state counts as closed, so the player is not left waiting for a reply.
  if (id && ctx_.network && ctx_.network->connections().isConnectGameSvr(*id).value_or(false)) {
    game_->leave();
    return;
  }
  // No game server to ask (never connected, or it closed): nothing would
  // answer, so the table goes at once.
  if (playing) game_->atuoClearGameNetData();
  backToHall();
}

void SampleGame::backToHall() {
  if (!ctx_.uiFramework) return;
  auto stack = ctx_.uiFramework->adapter().sceneStack();
  auto mine = scene();
  // Pops only if the sample's scene is on top; otherwise some other scene would be removed.
  if (mine && !stack.empty() && stack.back() == mine) ctx_.uiFramework->adapter().popScene();
}

namespace {

// A scene may outlive the registries that hold the game (the director goes
// last): it reaches the game weakly.
std::function<void()> leaveOf(const std::shared_ptr<SampleGame>& game) {
  return [weak = std::weak_ptr<SampleGame>(game)] {
    if (auto g = weak.lock()) g->leave();
  };
}

}  // namespace

void registerSampleGame(AppContext& ctx) {
  auto game = std::make_shared<SampleGame>(ctx);
  // The loaders hold the shared pointer, and this keeps the game alive as long as the registries
  // keep them.
  ctx.gameControllers.add(std::string(SampleGame::kGameController), [game] { return game->gameController(); });
  ctx.roomControllers.add(std::string(SampleGame::kRoomController), [game] { return game->roomController(); });
  // Without a UI the controllers are still registered, only the scenes are not.
  if (!ctx.uiFramework) return;
  UiFramework* fw = ctx.uiFramework.get();
  ViewRegistry& views = fw->registry();
  views.registerScene(DragonVsTigerScene::kModule, [game, fw](const engine::Value&) -> std::shared_ptr<SceneBase> {
    auto scene = SceneBase::create<DragonVsTigerScene>(*fw, leaveOf(game));
    // The seat message may have arrived before this scene existed, so the stored seat is handed
    // over now.
    if (DVTGameController* c = game->gameController()) scene->setSeat(c->seat());
    game->adoptScene(scene);
    return scene;
  });
  views.registerScene(SampleGame::kEntranceScene, [game, fw](const engine::Value&) -> std::shared_ptr<SceneBase> {
    AppContext* c = &game->context();
    auto scene = SceneBase::create<DragonVsTigerEntranceScene>(*fw, leaveOf(game), [c] {
      if (c->roomTotal) c->roomTotal->reqEnterScene(SampleGame::kRoom);
    });
    // The entrance is adopted too, so backToHall() can take it down; the table's own adoption
    // later replaces it.
    game->adoptScene(scene);
    return scene;
  });
}

}  // namespace hall
