/*
 * Sets up the login scene, starts the login on the first entry and moves on to the hall when it
 * succeeds. create() ties the scene to a new login controller, onEnter() calls its login(), and
 * the outcome comes back through loginSuccess() or onLoginFail(). The entered_ flag links these
 * steps: it limits the setup to the first entry and holds back a success that arrives too early.
 */
#include "app/hall/login/LoginScene.h"

#include "app/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/config/code/HallConfig.h"
#include "app/hall/main/view/MainScene.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "engine/scene/Director.h"
#include "app/look/Gallery.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/nodes/Label.h"

namespace hall {
namespace {
// The stand-in's look: the login choices offered after a logout.
const bool kGallery = gallery::add("LoginScene", "login choices",
                                   [](gallery::Stage& s) { return engine::loadLayout(s.ui, "csb/look/login_standin"); });
}  // namespace

LoginScene::LoginScene(AppContext& ctx) : SceneBase(*ctx.uiFramework), ctx_(ctx) {
  // A failed reload is logged and the scene is still built.
  if (!HallConfig::run(ctx_)) engine::log::error("[ERROR] LoginScene: the hall configuration did not load again");
  ctx_.bus.addMsgCallBack(busOwner_, MSG_ACCOUNT_UNNORMAL, [this](std::string_view name, const MsgArgs& args) {
    // The callback needs a first argument, so a message without one is dropped.
    if (!args.empty()) accountUnnormalCallback(name, args[0]);
  });
}

std::shared_ptr<LoginScene> LoginScene::create(AppContext& ctx) {
  auto scene = SceneBase::create<LoginScene>(ctx);
  if (ctx.network && ctx.director) {
    // The controller is made here and not in the constructor because it needs a shared pointer to
    // the finished scene. It gets a weak one, so it does not keep the scene alive.
    ctx.loginController = std::make_shared<LoginController>(ctx, std::weak_ptr<LoginSceneHooks>(scene));
  } else {
    engine::log::warn("LoginScene: no network core, no login");
  }
  return scene;
}

void LoginScene::onEnter() {
  bool first = !entered_;
  if (first && ctx_.ui) {
    // Until the login screens exist, the stand-in shows the login look
    // without the choices it cannot act on yet.
    if (auto root = engine::loadLayout(*ctx_.ui, "csb/look/login_standin")) {
      for (const char* choice : {"btn_guest", "btn_account", "checkbox_agree", "label_agree"})
        if (auto* n = root->findDescendant(choice)) n->setVisible(false);
      addChild(root);
    } else {
      auto title = engine::Label::create(*ctx_.ui, "大厅", {}, 48);
      title->setPosition({640, 360});
      addChild(title);
    }
  }
  // Set before login() is called, because loginSuccess() turns away a scene that has not been
  // entered.
  entered_ = true;
  engine::log::print("LoginScene:onEnter");
  if (first && ctx_.loginController) ctx_.loginController->login();
}

void LoginScene::onLoginFail() {
  // The first failure is logged and later ones are dropped, since nothing here clears the flag.
  if (loginFailShown_) return;
  loginFailShown_ = true;
  engine::log::error(kLoginFailText);
}

void LoginScene::loginSuccess() {
  // Only a running scene moves on; the controller does not ask twice.
  if (!entered_ || !ctx_.director || ctx_.director->getRunningScene() != this) {
    engine::log::print("LoginScene: login success before the scene runs; the hall is not entered");
    return;
  }
  engine::log::print("LoginScene: login success");
  ctx_.uiFramework->adapter().replaceScene(TotalScene::kModule);
}

void registerLoginViews(ViewRegistry& registry, AppContext& ctx) {
  // The factory keeps this pointer, so the context must outlive the registration. Each scene it
  // builds goes through create() and gets its own login controller when network and director
  // exist.
  AppContext* c = &ctx;
  registry.registerScene(LoginScene::kModule, [c](const engine::Value&) { return LoginScene::create(*c); });
}

}  // namespace hall
