#include "app/assetmgr/AppStarter.h"

#include "app/AppContext.h"
#include "app/MyApp.h"
#include "engine/scene/Director.h"

namespace hall {

void EnterGame::start() { MyApp::enterGame(ctx_); }

void exitApplication(AppContext& ctx) {
  if (ctx.network)
    ctx.network->dispatcher().onExitApp();
  else if (ctx.director)
    ctx.director->end();
}

}  // namespace hall
