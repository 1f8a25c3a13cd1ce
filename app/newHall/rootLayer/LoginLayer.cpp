/*
 * Shows the login screen in one of two forms and starts the login the player picks. A normal start
 * shows a picture with moving dots; after a logout come the login buttons and a hidden account
 * panel. Button taps go through two handlers to the scene's login controller, directly or after a
 * WeChat authorisation. Bus messages raise boxes that offer a new authorisation or leaving the
 * app. The gallery builds the same layer without context or scene, so the handlers check for both
 * before acting.
 */
#include "app/newHall/rootLayer/LoginLayer.h"

#include <charconv>
#include <optional>
#include <string>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/WechatAuthorizeGate.h"
#include "app/hall/login/LoginSettings.h"
#include "app/hall/login/view/LoginAlerts.h"
#include "app/hall/main/control/GameDataController.h"
#include "app/newHall/message/LoginController.h"
#include "app/newHall/rootLayer/QZHallLayer.h"
#include "app/newHall/rootLayer/RootLayerGallery.h"
#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Director.h"
#include "engine/ui/TextField.h"

namespace hall::rootLayer {

namespace {

// Counts UTF-8 characters rather than bytes by skipping continuation bytes, whose top two bits are
// 10. The bytes C3 A9 31 give 2: C3 and 31 count, A9 does not.
std::size_t characters(std::string_view utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The whole text as one integer; nothing for an empty, partly numeric or
// out-of-range text.
std::optional<std::int64_t> wholeNumber(std::string_view text) { return engine::parseWholeNumber(text); }

using Look = std::shared_ptr<engine::Node>;

// The login road's boxes over the picture they interrupt.
Look withBox(gallery::Stage& s, void (LoginLayer::*show)()) {
  // Boxes are shown over the normal-start picture, so the layer is made as if no logout had
  // happened.
  auto layer = LoginLayer::createForLook(s.fw, false);
  if (!layer) return nullptr;
  if (engine::Scene* scene = s.fw.director().getRunningScene()) scene->addChild(layer);
  (layer.get()->*show)();
  return layer;
}

}  // namespace

void addRootLayerGallery(gallery::Registry& r) {
  r.add("LoginLayer", "normal start: the picture",
        [](gallery::Stage& s) -> Look { return LoginLayer::createForLook(s.fw, false); });
  r.add("LoginLayer", "after a logout: the ways in",
        [](gallery::Stage& s) -> Look { return LoginLayer::createForLook(s.fw, true); });
  r.add("LoginLayer", "after a logout: account panel open", [](gallery::Stage& s) -> Look {
    // Opened by a direct call, since the tap handler does nothing in a layer without a context.
    auto layer = LoginLayer::createForLook(s.fw, true);
    if (layer) layer->showAccountPanel(true);
    return layer;
  });
  r.add("LoginLayer", "WeChat unbound box",
        [](gallery::Stage& s) { return withBox(s, &LoginLayer::onReLoginWx); });
  r.add("LoginLayer", "password error alert",
        [](gallery::Stage& s) { return withBox(s, &LoginLayer::onCreateVisitorAccount); });
  r.add("LoginLayer", "login error alert",
        [](gallery::Stage& s) { return withBox(s, &LoginLayer::onCloseGame); });
  addHallLayerGallery(r);
}

LoginLayer::LoginLayer(UiFramework& fw, AppContext* ctx, LoginLayerScene* scene)
    : QXLayer(fw), ctx_(ctx), scene_(scene) {
  // Remembers the scene weakly beside the raw pointer, so that controller() can tell whether the
  // scene still exists. A scene that is no node, or that no shared pointer owns yet, leaves this
  // empty and counts as gone.
  if (auto* node = dynamic_cast<engine::Node*>(scene)) sceneNode_ = node->weak_from_this();
}

LoginLayer::~LoginLayer() = default;

std::shared_ptr<LoginLayer> LoginLayer::create(AppContext& ctx, LoginLayerScene& scene) {
  if (!ctx.uiFramework) {
    engine::log::error("LoginLayer: the hall core is not loaded");
    return nullptr;
  }
  // The views are set up after make_shared and not in the constructor, because their tap handlers
  // need weak_from_this, which yields nothing until a shared pointer owns the layer.
  auto layer = std::make_shared<LoginLayer>(*ctx.uiFramework, &ctx, &scene);
  if (!layer->setupViews(ctx.isLogout)) return nullptr;
  return layer;
}

// Passes no context and no scene: the layer can be looked at, but its buttons, listeners and exit
// do nothing.
std::shared_ptr<LoginLayer> LoginLayer::createForLook(UiFramework& fw, bool afterLogout) {
  auto layer = std::make_shared<LoginLayer>(fw, nullptr, nullptr);
  if (!layer->setupViews(afterLogout)) return nullptr;
  return layer;
}

// Nodes, not part of the picture: the automatic login runs under it, and
// seconds of refused connects must not look like a frozen screen.
void LoginLayer::addLoadingDots() {
  auto dots = engine::Node::create();
  dots->setName("loading_dots");
  for (int i = 0; i < kLoadingDots; ++i) {
    auto dot = engine::DrawNode::create();
    dot->setName("loading_dot_" + std::to_string(i));
    dot->drawSolidCircle({0, 0}, 7, {242, 193, 78, 255});
    // Under the title, in the picture's own 1280 x 720 units.
    dot->setPosition(560.0f + 40.0f * float(i), 100);
    dots->addChild(dot);
  }
  // A plain pointer; the picture keeps the node alive as its child. It has to be set before
  // lightLoadingDot, which walks the children through it.
  dots_ = dots.get();
  picture_->addChild(dots);
  lightLoadingDot(0);
  (void)dots_->schedule([this](float) { lightLoadingDot((litDot_ + 1) % kLoadingDots); }, kLoadingDotStep);
}

// Lights one dot and dims the rest, relying on the children standing in the order they were added.
// The timer passes the next index modulo kLoadingDots, so the light returns to 0 after the last
// dot.
void LoginLayer::lightLoadingDot(int index) {
  litDot_ = index;
  int i = 0;
  for (const auto& dot : dots_->getChildren()) {
    const bool lit = i++ == index;
    dot->setOpacity(lit ? 255 : 90);
    dot->setScale(lit ? 1.3f : 1.0f);
  }
}

bool LoginLayer::setupViews(bool afterLogout) {
  engine::UiContext* ui = fw_.ui();
  if (!ui) return false;
  // The layouts are drawn for 1280 x 720. A 1600 x 720 window gives rx 1.25 and ry 1, so the
  // picture is stretched sideways only and still fills the window.
  const float rx = winSize_.width / 1280.0f, ry = winSize_.height / 720.0f;
  if (!afterLogout) {
    picture_ = engine::Sprite::create(*ui, kPicture);
    // A sprite without width means the picture did not load. Failing here makes create return null
    // instead of an empty screen.
    if (!picture_ || picture_->getContentSize().width <= 0) {
      engine::log::error("LoginLayer: no picture", kPicture);
      return false;
    }
    picture_->setPosition(winSize_.width / 2, winSize_.height / 2);
    picture_->setScale(rx, ry);
    addChild(picture_);
    addLoadingDots();
    return true;
  }
  // Both layouts are needed; if either is missing the whole layer fails, before a child has been
  // added.
  ways_ = fw_.adapter().createNode(kWaysLayout);
  loginView_ = fw_.adapter().createNode(kPanelLayout);
  if (!ways_ || !loginView_) return false;
  // The handlers hold the layer weakly. The widgets are its own descendants, so a strong pointer
  // would form a cycle and the layer would never be freed.
  std::weak_ptr<engine::Node> weak = weak_from_this();
  auto bind = [weak](void (LoginLayer::*handler)(engine::Widget&)) {
    return [weak, handler](engine::Widget& sender) {
      if (auto self = std::static_pointer_cast<LoginLayer>(weak.lock())) (self.get()->*handler)(sender);
    };
  };
  addChild(ways_);
  (void)fw_.adapter().adapter(ways_.get(), bind(&LoginLayer::onTouchCallback));
  addChild(loginView_);
  (void)fw_.adapter().adapter(loginView_.get(), bind(&LoginLayer::onTouchCallback1));
  loginView_->setVisible(false);
  // The fields belong to the panel and are only borrowed here. Either pointer is null when the
  // layout has no such text field, hence the checks wherever they are used.
  textField_accountField_ = dynamic_cast<engine::TextField*>(loginView_->findDescendant("textField_accountField"));
  textField_passwordField_ = dynamic_cast<engine::TextField*>(loginView_->findDescendant("textField_passwordField"));
  for (engine::TextField* field : {textField_accountField_, textField_passwordField_})
    if (field) field->setInputMode(engine::TextInputMode::PhoneNumber);
  // Only windows wider than kWideAspect are stretched, and only in width.
  if (winSize_.width / winSize_.height > kWideAspect) {
    ways_->setScaleX(rx);
    loginView_->setScaleX(rx);
  }
  return true;
}

void LoginLayer::setMsgListener() {
  if (!ctx_) return;
  std::weak_ptr<engine::Node> weak = weak_from_this();
  // Captures this only to register the listeners during this call. The stored callback keeps just
  // the weak pointer and the handler, so a message that arrives after the layer is gone is
  // ignored.
  auto on = [this, weak](std::string_view name, void (LoginLayer::*handler)()) {
    ctx_->bus.addMsgCallBack(busOwner_, name, [weak, handler](std::string_view, const MsgArgs&) {
      if (auto self = std::static_pointer_cast<LoginLayer>(weak.lock())) (self.get()->*handler)();
    });
  };
  on(MSG_RE_BIND_WX, &LoginLayer::onReLoginWx);
  on(MSG_RE_CREATE_VISITOR, &LoginLayer::onCreateVisitorAccount);
  on(MSG_LOGIN_ERROR_CLOSE_GAME, &LoginLayer::onCloseGame);
}

// onDestory: the listeners go when the screen is cleaned up (and with it).
void LoginLayer::onCleanup() {
  busOwner_.removeAll();
  QXLayer::onCleanup();
}

// Ask for the controller at each use instead of keeping it: the result is null in the gallery and
// once the scene is gone, and the raw scene_ pointer may be followed only after the sceneNode_
// check.
LoginController* LoginLayer::controller() const {
  if (!scene_ || sceneNode_.expired()) return nullptr;
  return scene_->logonController();
}

// Null when the scene is gone or is not a SceneBase.
SceneBase* LoginLayer::sceneBase() const {
  auto node = sceneNode_.lock();
  return dynamic_cast<SceneBase*>(node.get());
}

void LoginLayer::onTouchCallback(engine::Widget& sender) {
  if (!ctx_) return;
  const std::string& name = sender.getName();
  // Buttons are told apart by their node names in the layout, so renaming one there makes its tap
  // do nothing.
  if (name == "button_loginYouke") {
    if (LoginController* c = controller()) c->login();
  } else if (name == "button_loginAccount") {
    showAccountPanel(true);
  } else if (name == "button_loginWeixin") {
    setWxLoginBtn();
  }
}

void LoginLayer::onTouchCallback1(engine::Widget& sender) {
  if (!ctx_) return;
  const std::string& name = sender.getName();
  if (name == "button_forgetBtn") {
    openPhoneForm();
  } else if (name == "button_closeBtn") {
    showAccountPanel(false);
    // Closing empties both fields, so the typed account and password are not there when the panel
    // opens again.
    for (engine::TextField* field : {textField_accountField_, textField_passwordField_})
      if (field) field->setString("");
  } else if (name == "button_loginBtn") {
    loginFromPanel();
  }
}

// Swaps the panel and the three login buttons, one visible at a time. In the picture form there is
// no panel, so the call returns at once.
void LoginLayer::showAccountPanel(bool open) {
  if (!loginView_) return;
  loginView_->setVisible(open);
  // The panel stands where the ways in were: half of each would show
  // under its lower edge.
  if (ways_)
    for (const char* way : {"button_loginYouke", "button_loginAccount", "button_loginWeixin"})
      if (engine::Node* b = ways_->findDescendant(way)) b->setVisible(!open);
}

void LoginLayer::loginFromPanel() {
  LoginController* c = controller();
  if (!c || !textField_accountField_ || !textField_passwordField_) return;
  // Both texts must be whole numbers, as loginLobby takes integers: "1001" with "12a" gives no
  // key, so the toast appears and nothing is sent.
  auto account = wholeNumber(textField_accountField_->getString());
  auto key = wholeNumber(textField_passwordField_->getString());
  // A hall login with a made-up id or key would only be refused.
  if (!account || !key) {
    ToolKit::TOAST(fw_, kBadInput);
    return;
  }
  engine::log::print("LoginLayer: hall login from the account panel");
  c->loginLobby(*account, *key, c->isReconnect());
}

// Uses ctx_ without a check, so callers have to test it first, as onTouchCallback1 does.
void LoginLayer::openPhoneForm() {
  if (!ctx_->phoneRegisterLayer) {
    engine::log::warn("LoginLayer: the phone form is not built");
    return;
  }
  if (auto form = ctx_->phoneRegisterLayer(kPhoneFormReset)) addChild(form, kPhoneFormZOrder);
}

// Picks the shortest way to a WeChat login. A saved WeChat account logs in with its stored token;
// in the other cases the player authorises again through wxAuthorizelogin.
void LoginLayer::setWxLoginBtn() {
  if (!ctx_ || !scene_ || sceneNode_.expired()) return;
  // Until the resources are loaded the tap only shows a timed notice, and the player has to tap
  // again.
  if (!scene_->isLoadResCompleted()) {
    ToolKit::addLoadingDialog(fw_, kNotLoadedSeconds, std::string(kNotLoadedText), sceneBase());
    return;
  }
  if (!ctx_->userDefault) {
    engine::log::error("LoginLayer: no preferences store");
    return;
  }
  const int type = ToolKit::getLoginType(*ctx_->userDefault);
  if (type == GlobalDefine::LoginType::wx) {
    // Reads the saved accounts through a store of its own, opened on the configured file for this
    // one lookup.
    GameDataController store(ctx_->files.writablePath(), LoginSettings::load(ctx_->files).accountStore);
    AccountPtr last = store.getLastAccountData();
    // The last account must itself be a WeChat one, and its openid and token need at least two
    // characters each. An empty or one-character value falls through to a new authorisation.
    if (last && last->loginType == AccountRecord::kWx && characters(last->account) >= 2 &&
        characters(last->password) >= 2) {
      // Starts from a fresh record, so nothing from an earlier authorisation is mixed with the
      // saved openid and token. It is marked localToken and filled in before login() is called.
      ctx_->wxUserInfor.emplace();
      ctx_->wxUserInfor->wx_loginType = GlobalDefine::wxLoginType::localToken;
      ctx_->wxUserInfor->openid = last->account;
      ctx_->wxUserInfor->token = last->password;
      engine::log::print("LoginLayer: WeChat login with the saved token");
      if (LoginController* c = controller()) c->login();
      return;
    }
    wxAuthorizelogin();
    return;
  }
  // Any other stored type: the player asked for WeChat.
  ToolKit::setLoginType(*ctx_->userDefault, GlobalDefine::LoginType::wx);
  wxAuthorizelogin();
}

void LoginLayer::wxAuthorizelogin() {
  if (!ctx_) return;
  if (!ctx_->wechatAuthorize) {
    engine::log::warn("LoginLayer: no WeChat authorisation in this client");
    return;
  }
  // The answer may come after the screen has closed, so the callback holds the layer weakly and
  // does nothing once it is gone.
  std::weak_ptr<engine::Node> weak = weak_from_this();
  ctx_->wechatAuthorize->getWechatAuthorizeCode([weak](bool ok) {
    auto self = std::static_pointer_cast<LoginLayer>(weak.lock());
    if (!self) return;
    if (!ok) {
      engine::log::print("LoginLayer: WeChat authorisation failed");
      // After a failed authorisation the login buttons are brought up only under this setting;
      // otherwise the screen stays as it is and the failure is just logged.
      if (self->ctx_->conf.IS_IOS_TS) self->showLoginWayView();
      return;
    }
    ToolKit::addLoadingDialog(self->fw_, kWxLoadingSeconds, self->fw_.STR(29, 1, kWxLoadingText));
    if (LoginController* c = self->controller()) c->login();
  });
}

// Leaves through the network dispatcher, so it does nothing without a context or a network, as in
// the gallery.
void LoginLayer::exitApp() const {
  if (ctx_ && ctx_->network) ctx_->network->dispatcher().onExitApp();
}

// Offers a new WeChat login or leaving the app. Both button callbacks hold the layer weakly, since
// the box may outlast the wish to act on it.
void LoginLayer::onReLoginWx() {
  auto box = DlgAlert::create(fw_);
  std::weak_ptr<engine::Node> weak = weak_from_this();
  box->TowSubmitAlert(
      {std::string(DlgAlert::kDefaultTitle), std::string(kUnboundText), std::string("重新登录"), std::string("退出")},
      [weak] {
        auto self = std::static_pointer_cast<LoginLayer>(weak.lock());
        if (!self || !self->ctx_ || !self->ctx_->userDefault) return;
        // Stored before authorising, so the remembered login type is WeChat even if the
        // authorisation then fails.
        ToolKit::setLoginType(*self->ctx_->userDefault, GlobalDefine::LoginType::wx);
        self->wxAuthorizelogin();
      },
      [weak] {
        if (auto self = std::static_pointer_cast<LoginLayer>(weak.lock())) self->exitApp();
      });
  // A tap beside the box would close it with neither choice made.
  box->enableTouch(false);
  addChild(box, kBoxZOrder);
}

// Shared by the two alerts that leave the player no way on: the single button ends in exitApp.
void LoginLayer::showExitOnlyBox(std::string_view title, std::string_view text, std::string_view button) {
  std::weak_ptr<engine::Node> weak = weak_from_this();
  loginAlerts::showExitOnly(fw_, title, text, std::string(button), [weak] {
    if (auto self = std::static_pointer_cast<LoginLayer>(weak.lock())) self->exitApp();
  });
}

void LoginLayer::onCreateVisitorAccount() {
  showExitOnlyBox(DlgAlert::kDefaultTitle, kPasswordErrorText, "退出");
}

void LoginLayer::onCloseGame() { showExitOnlyBox(kLoginErrorTitle, kLoginErrorText, "关闭"); }

}  // namespace hall::rootLayer
