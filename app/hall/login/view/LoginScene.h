#pragma once
// LoginScene ("app.hall.login.view.LoginScene"): the first scene, and the
// one a logout returns to. It creates the login controller, asks the web
// service for the maintenance state, shows the login screen, preloads the
// hall's sprite sheets, starts the automatic login by the stored login
// type, shows the alerts that end the login road (maintenance, frozen
// account, failed login connection) and moves on to the hall scene once the
// hall has sent its function switches.
//
// The maintenance check, the preload and the login run side by side; the
// controller's webConnectFailed and serverConnectFailed and the scene's
// isLoadResCompleted carry the state between them. A success that arrives
// before the preload has completed is kept and acted on at completion.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/view/LoginLayerScene.h"
#include "app/hall/login/view/LoginScreen.h"
#include "app/newHall/message/LoginController.h"

namespace hall {

struct AppContext;
class CCAsyncData;
class DlgAlert;
class ViewRegistry;

class LoginScene : public SceneBase, public LoginSceneHooks, public LoginLayerScene {
 public:
  HALL_CLASS_NAME(LoginScene)
  static constexpr std::string_view kModule = "app.hall.login.view.LoginScene";
  // The hall the login hands over to, by its module path in the view registry.
  static constexpr std::string_view kHallScene = "app.hall.main.view.MainScene";
  static constexpr std::string_view kStatusFailedToast = "获取服务器信息失败！";
  static constexpr std::string_view kStatusConfigToast = "维护配置错误";
  static constexpr int kScreenZOrder = 100;
  static constexpr double kDefaultLoadingSeconds = 15;

  // ctx.uiFramework must exist (the hall core is loaded). Use create().
  LoginScene(AppContext& ctx, LoginScreens screens);
  // The scene after myInit, with its controller in the context's slot.
  static std::shared_ptr<LoginScene> create(AppContext& ctx, LoginScreens screens = builtInLoginScreens());

  std::string getSceneName() const override { return "LoginScene"; }
  void onEnter() override;
  void onExit() override;

  // ---- what the controller calls ----
  void onLoginFail() override;
  void loginSuccess() override;

  void relogin();
  bool isLoginScene() const { return true; }

  // ---- read by the login screen ----
  LoginController* logonController() const override { return logonController_.get(); }
  bool isLoadResCompleted() const override { return isLoadResCompleted_; }
  AppContext& context() const { return ctx_; }

  // ---- the steps, public for the screens and the tests ----
  // reply: the decoded JSON record, or null when the check failed.
  void onCheckServerStatus(const engine::Value& reply);
  void onLoading(std::size_t total, std::size_t current, const std::string& path);
  void onLoadComplete();
  void beginLogin();
  void frozenCallback();
  void showMaintanence(const engine::Value& notice);

  LoginScreen* loginLayer() const { return loginLayer_.get(); }
  std::shared_ptr<DlgAlert> failDlg() const { return failDlg_; }
  bool entered() const { return entered_; }

 private:
  void myInit();
  void registerListeners();
  void exitApp();

  AppContext& ctx_;
  LoginScreens screens_;
  std::shared_ptr<LoginController> logonController_;
  std::shared_ptr<LoginScreen> loginLayer_;
  std::unique_ptr<CCAsyncData> loadResAsync_;
  bool isLoadResCompleted_ = false;
  bool failShown_ = false;
  std::shared_ptr<DlgAlert> failDlg_;
  bool entered_ = false;
  // A login success that came before the preload completed.
  bool successPending_ = false;
  MsgOwner busOwner_;
};

// Called by the native host; ends nothing on a desktop system.
void g_exitGame(AppContext& ctx);

// The login folder's views, registered when the hall core loads.
void registerLoginViews(ViewRegistry& registry, AppContext& ctx);

}  // namespace hall
