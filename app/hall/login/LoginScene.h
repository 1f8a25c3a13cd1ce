#pragma once
// The login scene, until the login screens exist: creating it loads the
// hall configuration again (so the debug server picker's changes are
// undone) and creates the login controller, which the first entry starts.
// The failure alert is a log line for now.
#include <memory>

#include "app/assetmgr/util/NamedClass.h"
#include "app/newHall/message/LoginController.h"
#include "engine/scene/Scene.h"

namespace hall {

struct AppContext;

class LoginScene : public engine::Scene, public NamedClass, public LoginSceneHooks {
 public:
  HALL_CLASS_NAME(LoginScene)
  static constexpr std::string_view kLoginFailText = "登录服务器失败，请检查您的网络";

  explicit LoginScene(AppContext& ctx);
  // The scene with its controller in the context's slot.
  static std::shared_ptr<LoginScene> create(AppContext& ctx);

  void onEnter() override;
  bool entered() const { return entered_; }

  void onLoginFail() override;
  void loginSuccess() override;
  bool loginFailShown() const { return loginFailShown_; }

 private:
  AppContext& ctx_;
  bool entered_ = false;
  bool loginFailShown_ = false;
};

}  // namespace hall
