#include "app/hall/login/LoginScene.h"

#include "app/AppContext.h"
#include "app/hall/config/code/HallConfig.h"
#include "engine/base/Log.h"

namespace hall {

LoginScene::LoginScene(AppContext& ctx) : ctx_(ctx) {
  if (!HallConfig::run(ctx_)) engine::log::error("[ERROR] LoginScene: the hall configuration did not load again");
}

void LoginScene::onEnter() {
  entered_ = true;
  engine::log::print("LoginScene:onEnter");
}

}  // namespace hall
