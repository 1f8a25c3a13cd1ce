#pragma once
// The login scene, until the login screens exist: a scene base named
// "LoginScene" (module "app.hall.login.view.LoginScene"); creating it loads
// the hall configuration again (so the debug server picker's changes are
// undone) and creates the login controller, which the first entry starts.
// The failure alert is a log line for now.
#include <memory>

#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/newHall/message/LoginController.h"

namespace hall {

struct AppContext;
class ViewRegistry;

class LoginScene : public SceneBase, public LoginSceneHooks {
 public:
  HALL_CLASS_NAME(LoginScene)
  static constexpr std::string_view kLoginFailText = "登录服务器失败，请检查您的网络";
  static constexpr std::string_view kModule = "app.hall.login.view.LoginScene";

  // ctx.uiFramework must exist (the hall core is loaded).
  explicit LoginScene(AppContext& ctx);
  // The scene with its controller in the context's slot.
  static std::shared_ptr<LoginScene> create(AppContext& ctx);

  std::string getSceneName() const override { return "LoginScene"; }
  void onEnter() override;
  bool entered() const { return entered_; }

  void onLoginFail() override;
  void loginSuccess() override;
  bool loginFailShown() const { return loginFailShown_; }

 private:
  AppContext& ctx_;
  bool entered_ = false;
  bool loginFailShown_ = false;
  MsgOwner busOwner_;
};

// The login folder's views, registered when the hall core loads.
void registerLoginViews(ViewRegistry& registry, AppContext& ctx);

}  // namespace hall
