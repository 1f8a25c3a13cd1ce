/*
 * Ends the application through the dispatcher if the network exists, else through the director;
 * with neither, nothing happens.
 */
#include "app/assetmgr/AppStarter.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/NetworkCore.h"
#include "engine/scene/Director.h"

namespace hall {

void exitApplication(AppContext& ctx) {
  if (ctx.network)
    ctx.network->dispatcher().onExitApp();
  else if (ctx.director)
    ctx.director->end();
}

}  // namespace hall
