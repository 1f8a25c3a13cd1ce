// The login part of the start-up layout: the login buttons and their
// guards, the WeChat authorisation and the re-login alerts.
#include "app/assetmgr/AppStarter.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/ToolKitChannel.h"
#include "app/hall/base/util/WechatAuthorizeGate.h"
#include "app/hall/login/view/LoginLayer.h"
#include "app/hall/login/view/LoginLayerScene.h"
#include "app/newHall/message/LoginController.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "native/NativeBridge.h"

namespace hall::login {

namespace {

bool isWindowsLike(int target) {
  // A Linux desktop is offered what Windows is.
  return target == native::TargetPlatform::Windows || target == native::TargetPlatform::Linux;
}

}  // namespace

// The other methods use this as their guard and dereference ctx_ and uiFramework straight after
// it, so a pointer they need unconditionally belongs in this test.
bool LoginLayer::appLoaded() const { return ctx_ && ctx_->busLoaded && ctx_->uiFramework; }

void LoginLayer::showLoginType() {
  for (const char* name : {"protol_layout", "bg_layout"})
    if (engine::Node* n = node(name)) n->setVisible(true);
  // Without a context there is no bridge to ask for the platform; it then counts as Linux, which
  // gives the guest button.
  const int target = ctx_ ? ctx_->bridge->targetPlatform() : native::TargetPlatform::Linux;
  // This only switches a button on. The other one keeps the visibility it had, so calling this on
  // one layer for two platforms would leave both showing.
  if (engine::Node* n = node(isWindowsLike(target) ? "touristBtn" : "weChatBtn")) n->setVisible(true);
}

void LoginLayer::showLoginWayView() {
  if (engine::Node* n = node("logon_node")) n->setVisible(true);
}

void LoginLayer::setMsgListener() {
  if (!ctx_) return;
  busOwner_.removeAll();  // a second call must not make every alert twice
  // The callbacks hold a bare this, so they have to be gone before the layer is destroyed.
  // onCleanup sees to that through onDestory.
  ctx_->bus.addMsgCallBack(busOwner_, MSG_RE_BIND_WX, [this](std::string_view, const MsgArgs&) { onReLoginWx(); });
  ctx_->bus.addMsgCallBack(busOwner_, MSG_RE_CREATE_VISITOR,
                           [this](std::string_view, const MsgArgs&) { onCreateVisitorAccount(); });
  ctx_->bus.addMsgCallBack(busOwner_, MSG_LOGIN_ERROR_CLOSE_GAME,
                           [this](std::string_view, const MsgArgs&) { onCloseGame(); });
}

void LoginLayer::onDestory() { busOwner_.removeAll(); }

void LoginLayer::onCleanup() {
  onDestory();
  engine::Layer::onCleanup();
}

void LoginLayer::btnCallBack(engine::Widget& sender, engine::TouchEventType event) {
  // A touch reports several phases; acting on the last one alone gives one action per tap.
  if (event != engine::TouchEventType::Ended) return;
  // Before the hall core is loaded there is nothing to open or log in with.
  if (!appLoaded()) return;
  // One handler serves all the buttons and tells them apart by their node names in the layout. A
  // renamed node falls through the chain and its tap does nothing.
  const std::string& name = sender.getName();
  if (name == "weChatBtn") {
    setWxLoginBtn();
  } else if (name == "touristBtn") {
    setTouristBtn();
  } else if (name == "account_login_btn") {
    ctx_->bus.sendMsg(MSG_GOTO_STACK_LAYER,
                      engine::Value::record({{"layer", std::string(kAccountLoginLayer)},
                                             {"dataTable", engine::Value::record({{"name", std::string(kAccountLoginName)}})},
                                             {"direction", DIRECTION::HORIZONTAL}}));
  } else if (name == "service_btn") {
    ctx_->bus.sendMsg(MSG_GOTO_STACK_LAYER,
                      engine::Value::record({{"layer", std::string(kCustomerServiceLayer)},
                                             {"dataTable", engine::Value::record({})},
                                             {"direction", DIRECTION::HORIZONTAL}}));
  } else if (name == "userProto_layout") {
    ToolKitScreens::ShowUserAgreement(*ctx_->uiFramework);
  }
}

void LoginLayer::checkLister(engine::CheckBox&, engine::CheckBoxEventType event) {
  // Any event other than Selected counts as a withdrawn agreement. The value is read later by
  // loginMayStart.
  checkSelect_ = event == engine::CheckBoxEventType::Selected;
}

// The order decides what the player is told: a tap during the preload gets the waiting dialog even
// when the agreement is unchecked, and the toast comes only after loading is done.
bool LoginLayer::loginMayStart() {
  if (!appLoaded()) return false;
  // The cast goes sideways from the engine scene to the login interface. A null scene, or one that
  // doesn't implement the interface, gives null, and the preload is then not waited for.
  if (const auto* host = dynamic_cast<const LoginLayerScene*>(scene_); host && !host->isLoadResCompleted()) {
    ToolKitScreens::addLoadingDialog(*ctx_->uiFramework, kStillLoadingSeconds, std::string(kStillLoading));
    return false;
  }
  if (!checkSelect_) {
    ToolKitScreens::TOAST(*ctx_->uiFramework, kNoAgreement);
    return false;
  }
  return true;
}

// Expects a caller that has already passed appLoaded, since ctx_ is used here without a check.
void LoginLayer::loginNow() {
  if (!ctx_->loginController) {
    engine::log::error("LoginLayer: no login controller, no login");
    return;
  }
  ctx_->loginController->login();
}

void LoginLayer::setWxLoginBtn() {
  // Set ahead of the guards, so isClickLogin() reports the tap even when the preload or the
  // agreement stops the login.
  isClickLogin_ = true;
  if (!loginMayStart()) return;
  if (!ctx_->userDefault) {
    engine::log::error("LoginLayer: no preferences, the login type is unknown");
    return;
  }
  const int type = ToolKitChannel::getLoginType(*ctx_->userDefault);
  if (type == GlobalDefine::LoginType::wx) {
    AccountPtr last = ctx_->loginController ? ctx_->loginController->gameDataCtl().getLastAccountData() : nullptr;
    // Reuse needs a WeChat record with at least two bytes in both strings. An account "o" with
    // password "token-1" fails on the size of 1 and goes to a new authorisation.
    if (last && last->loginType == AccountRecord::kWx && last->account.size() >= 2 && last->password.size() >= 2) {
      // The stored WeChat session logs in again without a new authorisation.
      WxUserInfor info;
      info.wx_loginType = GlobalDefine::wxLoginType::localToken;
      info.openid = last->account;
      info.token = last->password;
      // Put in the context before loginNow, so the session is in place when the controller's
      // login() runs.
      ctx_->wxUserInfor = std::move(info);
      loginNow();
    } else {
      wxAuthorizelogin();
    }
  } else if (type == GlobalDefine::LoginType::none) {
    ToolKitChannel::setLoginType(*ctx_->userDefault, GlobalDefine::LoginType::wx);
    wxAuthorizelogin();
  }
}

void LoginLayer::setTouristBtn() {
  if (!loginMayStart()) return;
  loginNow();
}

void LoginLayer::wxAuthorizelogin() {
  if (!appLoaded()) return;
  if (!ctx_->wechatAuthorize) {
    engine::log::error("LoginLayer: no WeChat authorisation service");
    return;
  }
  // The answer may come after the layer is gone.
  std::weak_ptr<LoginLayer> weak = std::static_pointer_cast<LoginLayer>(shared_from_this());
  ctx_->wechatAuthorize->getWechatAuthorizeCode([weak](bool ok) {
    auto self = weak.lock();
    // The request and its answer are separate moments, so the hall core is tested again here and
    // not assumed from the check at the top.
    if (!self || !self->appLoaded()) return;
    AppContext& ctx = *self->ctx_;
    if (ok) {
      ToolKitScreens::addLoadingDialog(*ctx.uiFramework, kAuthorizedLoadingSeconds,
                                       ctx.uiFramework->STR(29, 1, kAuthorizedLoading));
      self->loginNow();
    } else if (ctx.conf.IS_IOS_TS) {
      self->showLoginWayView();
    }
  });
}

void LoginLayer::onReLoginWx() {
  if (!appLoaded()) return;
  auto box = DlgAlert::create(*ctx_->uiFramework);
  std::weak_ptr<LoginLayer> weak = std::static_pointer_cast<LoginLayer>(shared_from_this());
  // The alert can outlive the layer, so its buttons take the context by pointer and the layer
  // weakly. The login type is still stored and the exit still works after the layer is gone; only
  // the new authorisation is skipped. The context itself must outlive the box.
  AppContext* ctx = ctx_;
  box->TowSubmitAlert(
      {"提示", std::string(kWxUnbound), "重新登录", "退出"},
      [weak, ctx] {
        if (ctx->userDefault) ToolKitChannel::setLoginType(*ctx->userDefault, GlobalDefine::LoginType::wx);
        if (auto self = weak.lock()) self->wxAuthorizelogin();
      },
      [ctx] { exitApplication(*ctx); });
  box->showDialog();
}

namespace {

// A one-button tips alert that only its button ends.
void showExitAlert(AppContext& ctx, std::string title, std::string_view text, std::string button) {
  auto box = DlgAlert::showTipsAlert(*ctx.uiFramework, {std::move(title), std::string(text), std::nullopt, std::nullopt});
  AppContext* c = &ctx;
  // The button's action captures a copied pointer to the context, not the layer, so the exit
  // doesn't depend on the layer being alive.
  box->setSingleBtn(std::move(button), [c] { exitApplication(*c); });
  box->enableTouch(false);
}

}  // namespace

void LoginLayer::onCreateVisitorAccount() {
  if (appLoaded()) showExitAlert(*ctx_, "提示", kVisitorPassword, "退出");
}

void LoginLayer::onCloseGame() {
  if (appLoaded()) showExitAlert(*ctx_, "出错提示", kLoginError, "关闭");
}

}  // namespace hall::login
