#include "app/assetmgr/UpdateScene.h"

#include "app/AppContext.h"
#include "app/MyApp.h"
#include "engine/base/Log.h"

namespace hall {

void UpdateScene::onEnter() {
  engine::log::print("UpdateScene:onEnter");
  if (done_) return;
  scheduleOnce(
      [this](float) {
        if (done_) return;
        done_ = true;
        engine::log::print("UpdateScene: update done, nothing to update");
        MyApp::enterGame(ctx_);
      },
      0);
}

}  // namespace hall
