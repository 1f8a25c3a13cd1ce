#include "app/assetmgr/UpdateScene.h"

#include "app/AppContext.h"
#include "app/MyApp.h"
#include "app/look/Gallery.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"

namespace hall {
namespace {
// The stand-in's look while an update is checked.
const bool kGallery = gallery::add("UpdateScene", "checking for updates",
                                   [](gallery::Stage& s) { return engine::loadLayout(s.ui, "csb/look/update_standin"); });
}  // namespace

void UpdateScene::onEnter() {
  engine::log::print("UpdateScene:onEnter");
  if (done_) return;
  scheduleOnce(
      [this](float) {
        if (done_) return;
        done_ = true;
        engine::log::print("UpdateScene: update not built");
        MyApp::enterGame(ctx_);
      },
      0);
}

}  // namespace hall
