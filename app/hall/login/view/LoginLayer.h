#pragma once
// The start-up layout "csb/login/layer_login" adapted to the window: the
// background stretched to fill it, the small elements scaled uniformly, the
// progress group with bar, percentage, tip and detail line. The update screen
// uses it before the application's modules are loaded, so it needs nothing
// but the engine and the build configuration.
//
// It also carries a login part (guest, WeChat and account buttons, the
// agreement, the re-login alerts), which acts only once the hall core is
// loaded: before that its buttons do nothing and the check box only records
// the choice.
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/Widget.h"

namespace engine {
class Scene;
class UiContext;
}  // namespace engine

namespace hall {
struct AppContext;
struct GlobalConf;
}  // namespace hall

namespace hall::login {

class LoginLayer : public engine::Layer {
 public:
  static constexpr std::string_view kLayout = "csb/login/layer_login";
  static constexpr std::string_view kOtherLogo = "res/ui/di_varnok.png";

  static constexpr std::string_view kAccountLoginLayer = "src.app.hall.userinfo.view.UserAccountLoginLayer";
  static constexpr std::string_view kCustomerServiceLayer = "src.app.hall.custom.view.MainCustom";
  static constexpr std::string_view kAccountLoginName = "登录账号";
  static constexpr std::string_view kStillLoading = "加载中，请稍候......";
  static constexpr double kStillLoadingSeconds = 1.5;
  static constexpr double kAuthorizedLoadingSeconds = 30;
  static constexpr std::string_view kAuthorizedLoading = "加载中，请稍等…";  // UI string 29 of table 1
  static constexpr std::string_view kNoAgreement = "您未阅读并同意《用户协议》";
  static constexpr std::string_view kWxUnbound = "您的微信号已解绑，您需要用微信重新登录！";
  static constexpr std::string_view kVisitorPassword = "密码验证错误，请联系客服";
  static constexpr std::string_view kLoginError = "登录出错，请联系客服或者关闭游戏重新登录！";

  // win: the window in design units. Null when the layout does not load
  // (logged with its path). The login part reaches the bus, the login
  // controller and the screens through ctx.
  static std::shared_ptr<LoginLayer> create(engine::UiContext& ui, engine::Size win, const GlobalConf& conf,
                                            engine::Scene* scene = nullptr, AppContext* ctx = nullptr);
  LoginLayer(engine::UiContext& ui, engine::Scene* scene, AppContext* ctx) : ui_(ui), scene_(scene), ctx_(ctx) {}

  [[nodiscard]] float getSizeScale() const { return scale_; }
  [[nodiscard]] float rx() const { return rx_; }
  [[nodiscard]] float ry() const { return ry_; }

  // p: percent; the bar takes it, the label shows it with "%".
  void showProgress(double p);
  // The text of a whole number, already formatted (" 5").
  void showProgress(std::string_view text);
  // Sets the tip and shows the progress group.
  void showTipsStr(std::string_view text);
  void showBigTipsStr(std::string_view text);
  void setProgressLayoutVisible(bool visible);
  void setBottomVisible(bool visible);
  void setDetail(std::string_view text);

  // Products 103 and 248 carry another publisher logo.
  [[nodiscard]] bool showsOtherLogo() const { return otherLogo_; }
  [[nodiscard]] bool checkSelect() const { return checkSelect_; }
  [[nodiscard]] bool isClickLogin() const { return isClickLogin_; }
  [[nodiscard]] engine::Node* root() const { return root_.get(); }
  [[nodiscard]] engine::Node* node(std::string_view name) const;
  [[nodiscard]] engine::Scene* scene() const { return scene_; }

  // --- the login part -----------------------------------------------------
  // The agreement line and panel with the guest button on a desktop, the
  // WeChat button on phones.
  void showLoginType();
  void showLoginWayView();
  // The re-login broadcasts; onDestory (also the layer's clean-up) drops them.
  void setMsgListener();
  void onDestory();
  void btnCallBack(engine::Widget& sender, engine::TouchEventType event);
  void checkLister(engine::CheckBox& sender, engine::CheckBoxEventType event);
  void setWxLoginBtn();
  void setTouristBtn();
  void wxAuthorizelogin();
  void onReLoginWx();
  void onCreateVisitorAccount();
  void onCloseGame();

  void onCleanup() override;

 private:
  bool setup(engine::Size win, const GlobalConf& conf);
  void adapt(engine::Size win, const GlobalConf& conf);
  // The hall core is loaded: screens, bus and preferences are there.
  [[nodiscard]] bool appLoaded() const;
  // The guards of both login buttons; false when the tap stops here.
  bool loginMayStart();
  void loginNow();

  engine::UiContext& ui_;
  engine::Scene* scene_;
  AppContext* ctx_;
  MsgOwner busOwner_;
  std::shared_ptr<engine::Node> root_;
  float rx_ = 1, ry_ = 1, scale_ = 1;
  bool checkSelect_ = true;
  bool isClickLogin_ = false;
  bool otherLogo_ = false;
};

}  // namespace hall::login
