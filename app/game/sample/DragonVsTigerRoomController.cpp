/*
 * Turns a successful enter-scene reply from the message bus into a visible table. The order is
 * fixed: the sample's controller goes into the hall's slot, it starts listening, and only then
 * does the table scene go up. If listening fails, the loading dialog is removed and the scenes
 * stay as they are.
 */
#include "app/game/sample/DragonVsTigerRoomController.h"

#include <memory>

#include "app/game/sample/DVTGameController.h"
#include "app/game/sample/DragonVsTigerEntranceScene.h"
#include "app/game/sample/DragonVsTigerScene.h"
#include "app/game/sample/SampleGame.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/main/model/GameMsgUtil.h"
#include "app/hall/main/model/RoomData.h"
#include "engine/base/Log.h"

namespace hall {

DragonVsTigerRoomController::DragonVsTigerRoomController(SampleGame& game) : game_(game) {
  game_.context().bus.addMsgCallBack(busOwner_, PublicGameMsg::MSG_C2H_ENTER_SCENE_ACK,
                                     [this](std::string_view, const MsgArgs& args) {
                                       if (!args.empty()) onEnterSceneAck(args[0]);
                                     });
}

void DragonVsTigerRoomController::onDestory() {
  // The bus callback holds this, so it is removed before the object is retired and can later be
  // destroyed.
  game_.context().bus.removeMsgCallBack(busOwner_, PublicGameMsg::MSG_C2H_ENTER_SCENE_ACK);
  game_.retire(this);
}

void DragonVsTigerRoomController::onEnterSceneAck(const engine::Value& reply) {
  AppContext& ctx = game_.context();
  const std::int64_t room = reply.getInt("m_gameAtomTypeId");
  // The bus delivers replies for other games' rooms too; only rooms whose game type is this portal
  // are handled.
  if (!ctx.roomData || ctx.roomData->getGameTypeByRoomId(room) != SampleGame::kPortal) return;
  if (const std::int64_t ret = reply.getInt("m_ret"); ret != 0) {
    engine::log::warn("DragonVsTigerRoomController: the scene refused room", room, "with", ret);
    return;
  }
  DVTGameController* game = game_.gameController();
  // Entered from the scene directly (not through a tile): the hall's slot
  // takes the sample's controller, the one held before cleared and released.
  if (ctx.gameController.get() != game) ctx.gameController.replace(game);
  if (!game->listen()) {
    if (ctx.uiFramework) ToolKitScreens::removeLoadingDialog(*ctx.uiFramework);
    return;
  }
  if (!ctx.uiFramework) return;
  UiFramework& fw = *ctx.uiFramework;
  ToolKitScreens::removeLoadingDialog(fw);
  auto stack = fw.adapter().sceneStack();
  auto top = stack.empty() ? nullptr : stack.back();
  // The entrance scene derives from the table scene, so it has to be tested first; otherwise it
  // would pass for the table and never be replaced. A table already on top is left alone, and
  // anything else gets the table pushed over it.
  if (std::dynamic_pointer_cast<DragonVsTigerEntranceScene>(top))
    fw.adapter().replaceScene(DragonVsTigerScene::kModule);
  else if (!std::dynamic_pointer_cast<DragonVsTigerScene>(top))
    fw.adapter().pushScene(DragonVsTigerScene::kModule);
}

}  // namespace hall
