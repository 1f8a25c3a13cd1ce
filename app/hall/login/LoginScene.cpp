#include "app/hall/login/LoginScene.h"

#include "app/AppContext.h"
#include "app/hall/config/code/HallConfig.h"
#include "engine/base/Log.h"
#include "engine/nodes/Label.h"

namespace hall {

LoginScene::LoginScene(AppContext& ctx) : ctx_(ctx) {
  if (!HallConfig::run(ctx_)) engine::log::error("[ERROR] LoginScene: the hall configuration did not load again");
}

void LoginScene::onEnter() {
  if (!entered_ && ctx_.ui) {
    // Until the login screens exist, a title shows the client is running.
    auto title = engine::Label::create(*ctx_.ui, "大厅", {}, 48);
    title->setPosition({640, 360});
    addChild(title);
  }
  entered_ = true;
  engine::log::print("LoginScene:onEnter");
}

}  // namespace hall
