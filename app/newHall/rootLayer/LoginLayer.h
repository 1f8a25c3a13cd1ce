#pragma once
// LoginLayer (module "app.newHall.rootLayer.LoginLayer"): the login scene's
// screen. On a normal start a full-screen picture under which the automatic
// login runs; after a logout the three ways in ("login/LoginScene") and the
// account panel ("login/LoginView", hidden until the account button). It
// carries the WeChat login and shows the login road's three dialogs the
// controller announces: WeChat unbound, password error and login error.
//
// The progress and tip calls the scene makes are the older start-up
// layer's; here they do nothing.
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/view/LoginLayerScene.h"
#include "app/newHall/QXLayer.h"

namespace engine {
class Node;
class TextField;
class Widget;
}  // namespace engine

namespace hall {
struct AppContext;
class DlgAlert;
class LoginController;
class SceneBase;
}  // namespace hall

namespace hall::rootLayer {

class LoginLayer : public QXLayer {
 public:
  HALL_CLASS_NAME(LoginLayer)
  static constexpr std::string_view kModule = "app.newHall.rootLayer.LoginLayer";
  static constexpr std::string_view kPicture = "login/image/loading/jik_zjm_bg.jpg";
  static constexpr std::string_view kWaysLayout = "login/LoginScene";
  static constexpr std::string_view kPanelLayout = "login/LoginView";
  static constexpr float kWideAspect = 1.78f;
  static constexpr int kPhoneFormZOrder = 3000;
  // Above the panel and the phone form.
  static constexpr int kBoxZOrder = 4000;
  static constexpr double kNotLoadedSeconds = 1.5;
  static constexpr std::string_view kNotLoadedText = "加载中，请稍候......";
  static constexpr double kWxLoadingSeconds = 30;
  static constexpr std::string_view kWxLoadingText = "加载中，请稍等…";
  static constexpr std::string_view kBadInput = "输入错误，请重新输入";
  static constexpr std::string_view kUnboundText = "您的微信号已解绑，您需要用微信重新登录！";
  static constexpr std::string_view kPasswordErrorText = "密码验证错误，请联系客服";
  static constexpr std::string_view kLoginErrorTitle = "出错提示";
  static constexpr std::string_view kLoginErrorText = "登录出错，请联系客服或者关闭游戏重新登录！";
  static constexpr std::string_view kPhoneFormReset = "Reset";
  // The dots under the picture's title: one after another lights up.
  static constexpr int kLoadingDots = 5;
  static constexpr double kLoadingDotStep = 0.2;

  // Null when the hall core is not loaded or a layout does not load.
  static std::shared_ptr<LoginLayer> create(AppContext& ctx, LoginLayerScene& scene);
  // Drawn without an application (the gallery): every tap does nothing.
  static std::shared_ptr<LoginLayer> createForLook(UiFramework& fw, bool afterLogout);

  LoginLayer(UiFramework& fw, AppContext* ctx, LoginLayerScene* scene);
  ~LoginLayer() override;

  // Registers the three login-road listeners until the screen goes.
  void setMsgListener();
  void onCleanup() override;
  void setWxLoginBtn();
  void wxAuthorizelogin();

  void onReLoginWx();
  void onCreateVisitorAccount();
  void onCloseGame();

  // The older layer's calls: nothing here.
  void showProgress(std::string_view) {}
  void showTipsStr(std::string_view) {}
  void showBigTipsStr(std::string_view) {}
  void setBottomVisible(bool) {}
  void setProgressLayoutVisible(bool) {}
  void showPakcageInfo(bool) {}
  void showLoginWayView() {}
  void showLoginType() {}
  float getSizeScale() const { return 1; }

  // The account panel in place of the ways in, or the ways back.
  void showAccountPanel(bool open);

  // The faces, for the scene's tests and the gallery; null when not built.
  engine::Node* picture() const { return picture_.get(); }
  // The lit one of the picture's loading dots.
  int litLoadingDot() const { return litDot_; }
  engine::Node* ways() const { return ways_.get(); }
  engine::Node* loginView() const { return loginView_.get(); }
  engine::TextField* accountField() const { return textField_accountField_; }
  engine::TextField* passwordField() const { return textField_passwordField_; }

 private:
  [[nodiscard]] bool setupViews(bool afterLogout);
  void addLoadingDots();
  void lightLoadingDot(int index);
  void onTouchCallback(engine::Widget& sender);
  void onTouchCallback1(engine::Widget& sender);
  void loginFromPanel();
  void openPhoneForm();
  LoginController* controller() const;
  SceneBase* sceneBase() const;
  // A box shown on this screen rather than the scene's dialog list.
  void showExitOnlyBox(std::string_view title, std::string_view text, std::string_view button);
  void exitApp() const;

  AppContext* ctx_;
  LoginLayerScene* scene_;
  std::weak_ptr<engine::Node> sceneNode_;
  std::shared_ptr<engine::Node> picture_, ways_, loginView_;
  engine::TextField* textField_accountField_ = nullptr;    // owned by loginView_
  engine::TextField* textField_passwordField_ = nullptr;   // owned by loginView_
  MsgOwner busOwner_;
  engine::Node* dots_ = nullptr;  // owned by picture_
  int litDot_ = 0;
};

}  // namespace hall::rootLayer
