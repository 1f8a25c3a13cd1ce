/*
 * Turns a tile or a given room into an entered game. The room's controller path is settled and
 * checked first, so a refusal shows the toast and changes nothing else; then come the dialog, the
 * controller and the request.
 */
#include "app/hall/main/control/GameEntry.h"

#include <string>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/GameControllerRegistry.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/main/control/RoomTotalController.h"
#include "app/newHall/data/GameSwitchData.h"

namespace hall {

bool GameEntry::enter(AppContext& ctx, std::int64_t kindId, std::optional<std::int64_t> roomId,
                      const Screens& screens) {
  if (!ctx.gameSwitch) return false;
  std::optional<std::int64_t> room = roomId;
  std::optional<std::string> path;
  if (room) {
    // A given room is judged by its own path, with no fall back to the tile's first room.
    path = ctx.gameSwitch->getControllerPath(*room);
  } else if (const auto rows = ctx.gameSwitch->getRoomList(kindId); !rows.empty()) {
    room = rows.front().gameId;
    path = rows.front().controllerPath;
  }
  if (!path || path->empty() || !ctx.gameControllers.contains(*path)) {
    if (screens.toast) screens.toast(kComingSoon);
    return false;
  }
  if (screens.loading) ToolKitScreens::addLoadingDialog(*screens.loading, kLoadingSeconds, std::string(kLoadingText));
  // In place before the request goes out, so it is there when the reply comes.
  ctx.gameController.replace(ctx.gameControllers.load(*path));
  if (ctx.roomTotal) ctx.roomTotal->getInstance().reqEnterScene(*room);
  return true;
}

}  // namespace hall
