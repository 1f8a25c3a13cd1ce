#pragma once
// The sample's room controller
// ("src.app.game.DragonVsTiger.src.dragonVsTigerRoom.DragonVsTigerRoomController"):
// on the scene server's yes to entering one of its rooms it makes the
// sample's game controller the hall's current one, ties it to the game
// connection and puts the table scene up.
#include "app/hall/base/network/RoomController.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Value.h"

namespace hall {

class SampleGame;

class DragonVsTigerRoomController final : public RoomController {
 public:
  explicit DragonVsTigerRoomController(SampleGame& game);
  void onDestory() override;

 private:
  void onEnterSceneAck(const engine::Value& reply);

  SampleGame& game_;
  MsgOwner busOwner_;
};

}  // namespace hall
