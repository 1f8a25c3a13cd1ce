#include "app/LegacyGameEntry.h"

#include <string>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/GameControllerRegistry.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/main/control/RoomTotalController.h"
#include "app/hall/main/model/RoomData.h"
#include "app/newHall/data/GameSwitchData.h"
#include "engine/base/Log.h"

namespace hall {

bool LegacyGameEntry::enter(AppContext& ctx, std::int64_t portalId, std::optional<std::int64_t> roomId) {
  if (!ctx.roomData || !ctx.gameSwitch || !ctx.roomTotal) return false;
  std::optional<std::int64_t> room = roomId;
  if (!room) {
    const auto rows = ctx.gameSwitch->getRoomList(ctx.roomData->getBtnIdByGameId(portalId));
    if (!rows.empty()) room = rows.front().gameId;
  }
  const auto path = room ? ctx.gameSwitch->getControllerPath(*room) : std::nullopt;
  // A game whose controller is not in this build sends nothing: the toast
  // rather than a wait running into its time-out.
  if (!path || path->empty() || !ctx.gameControllers.contains(*path)) {
    engine::log::print("LegacyGameEntry: no game entry for portal", portalId);
    ctx.showToast(kComingSoon);
    return false;
  }
  if (ctx.uiFramework) ToolKitScreens::addLoadingDialog(*ctx.uiFramework, kLoadingSeconds, std::string(kLoadingText));
  ctx.gameController.replace(ctx.gameControllers.load(*path));
  ctx.roomTotal->getInstance().reqEnterScene(*room);
  return true;
}

}  // namespace hall
