/*
 * Turns a portal id into the button id that GameEntry expects and supplies the framework and toast
 * it shows its result on.
 */
#include "app/LegacyGameEntry.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/main/control/GameEntry.h"
#include "app/hall/main/model/RoomData.h"
#include "engine/base/Log.h"

namespace hall {

bool LegacyGameEntry::enter(AppContext& ctx, std::int64_t portalId, std::optional<std::int64_t> roomId) {
  // Without these services the portal cannot be looked up, so this exit shows no toast.
  if (!ctx.roomData || !ctx.gameSwitch || !ctx.roomTotal) return false;
  const GameEntry::Screens screens{ctx.uiFramework.get(), [&ctx](std::string_view text) { ctx.showToast(text); }};
  if (GameEntry::enter(ctx, ctx.roomData->getBtnIdByGameId(portalId), roomId, screens)) return true;
  engine::log::print("LegacyGameEntry: no game entry for portal", portalId);
  return false;
}

}  // namespace hall
