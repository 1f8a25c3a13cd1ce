#include "app/hall/login/LoginScene.h"

#include "app/AppContext.h"
#include "app/hall/config/code/HallConfig.h"
#include "engine/base/Log.h"
#include "engine/nodes/Label.h"

namespace hall {

LoginScene::LoginScene(AppContext& ctx) : ctx_(ctx) {
  if (!HallConfig::run(ctx_)) engine::log::error("[ERROR] LoginScene: the hall configuration did not load again");
}

std::shared_ptr<LoginScene> LoginScene::create(AppContext& ctx) {
  auto scene = std::make_shared<LoginScene>(ctx);
  if (ctx.network && ctx.director) {
    ctx.loginController = std::make_shared<LoginController>(ctx, std::weak_ptr<LoginSceneHooks>(scene));
  } else {
    engine::log::warn("LoginScene: no network core, no login");
  }
  return scene;
}

void LoginScene::onEnter() {
  bool first = !entered_;
  if (first && ctx_.ui) {
    // Until the login screens exist, a title shows the client is running.
    auto title = engine::Label::create(*ctx_.ui, "大厅", {}, 48);
    title->setPosition({640, 360});
    addChild(title);
  }
  entered_ = true;
  engine::log::print("LoginScene:onEnter");
  if (first && ctx_.loginController) ctx_.loginController->login();
}

void LoginScene::onLoginFail() {
  if (loginFailShown_) return;
  loginFailShown_ = true;
  engine::log::error(kLoginFailText);
}

void LoginScene::loginSuccess() { engine::log::print("LoginScene: login success"); }

}  // namespace hall
