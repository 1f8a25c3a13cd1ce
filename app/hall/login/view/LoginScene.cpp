/*
 * Carries the player from the start of the login scene to the hall. Construction goes through
 * create(), which loads the configuration again and sets up the login controller; the first
 * onEnter then registers the bus listeners, shows the login layer and preloads the resources. When
 * the preload ends, onLoadComplete starts the automatic login that fits the stored type. A success
 * that arrives earlier is held in successPending_ until then. Server notices come in over the bus
 * and end in alerts or toasts, and the controller, layer and network may each be absent.
 */
#include "app/hall/login/view/LoginScene.h"

#include <cstdio>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/network/ConnectionUtil.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/CCAsyncData.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/config/code/HallConfig.h"
#include "app/hall/login/view/LoginAlerts.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "native/NativeBridge.h"

namespace hall {
namespace {

// Unix seconds as a number or a digit string, as local time.
std::string localTime(const engine::Value& v, std::string_view format) {
  if (v.isString()) return ToolKit::changeTime(std::string_view(v.asString()), format);
  // A value that is neither text nor a number counts as 0, so a missing time is shown as the start
  // of 1970 in local time.
  return ToolKit::changeTime(static_cast<std::time_t>(v.isNumber() ? v.asInt() : 0), format);
}

}  // namespace

// The base takes the UI framework by reference, so the context must already have one.
LoginScene::LoginScene(AppContext& ctx, LoginScreens screens)
    : SceneBase(*ctx.uiFramework), ctx_(ctx), screens_(std::move(screens)) {}

std::shared_ptr<LoginScene> LoginScene::create(AppContext& ctx, LoginScreens screens) {
  auto scene = SceneBase::create<LoginScene>(ctx, std::move(screens));
  // Kept out of the constructor because myInit calls shared_from_this, which works only once a
  // shared pointer owns the scene.
  scene->myInit();
  return scene;
}

void LoginScene::myInit() {
  // The configuration again: a debug pick of server or product is undone,
  // and the web endpoints follow it.
  if (!HallConfig::run(ctx_)) engine::log::error("LoginScene: the hall configuration did not load again");
  if (ctx_.design) ctx_.design->removeDesign("VjoAppShowNodeCfg");
  // Without a network core the controller stays null and the scene still opens, so code further
  // down tests logonController_ before using it.
  if (ctx_.network && ctx_.director) {
    auto self = std::static_pointer_cast<LoginScene>(shared_from_this());
    // The controller is shared with the context and can live longer than the scene, so it gets the
    // scene's hooks weakly and doesn't keep the scene alive.
    logonController_ = std::make_shared<LoginController>(ctx_, std::weak_ptr<LoginSceneHooks>(self));
    ctx_.loginController = logonController_;
  } else {
    engine::log::warn("LoginScene: no network core, no login");
  }
  // The controller outlives the scene: nothing to tear down with it.
  if (ctx_.ui && ctx_.director)
    loadResAsync_ = std::make_unique<CCAsyncData>(ResourceCaches{ctx_.ui->textures, ctx_.ui->frames,
                                                                 ctx_.audio.get(), ctx_.director->scheduler(),
                                                                 &ctx_.ui->armatures});
}

void LoginScene::registerListeners() {
  // This runs on each entry, also after a pushed scene is popped; without the removal a notice
  // could be handled twice.
  busOwner_.removeAll();
  MsgEvent& bus = ctx_.bus;
  bus.addMsgCallBack(busOwner_, MSG_SHOW_ERROR_TIPS, [this](std::string_view, const MsgArgs& args) {
    // The hall scene shows these too; without it a refused guest creation
    // would reach the player with no reason.
    if (!args.empty() && args[0].isNumber()) ToolKit::showErrorTip(fw_, args[0].asInt());
  });
  bus.addMsgCallBack(busOwner_, MSG_ACCOUNT_UNNORMAL, [this](std::string_view name, const MsgArgs& args) {
    // A broadcast without arguments is passed on as an empty value, so that the handler never
    // indexes an empty list.
    accountUnnormalCallback(name, args.empty() ? engine::Value() : args[0]);
  });
  bus.addMsgCallBack(busOwner_, MSG_ACCOUNT_FROZEN, [this](std::string_view, const MsgArgs&) { frozenCallback(); });
  bus.addMsgCallBack(busOwner_, MSG_MAINTANENCE_INFO, [this](std::string_view, const MsgArgs& args) {
    showMaintanence(args.empty() ? engine::Value() : args[0]);
  });
  bus.addMsgCallBack(busOwner_, MSG_CHECK_SERVER_STATUS, [this](std::string_view, const MsgArgs& args) {
    onCheckServerStatus(args.empty() ? engine::Value() : args[0]);
  });
  bus.addMsgCallBack(busOwner_, MSG_ADD_LOADING, [this](std::string_view, const MsgArgs& args) {
    // The custom dialog needs both seconds and text. A message with only one of them, or with the
    // wrong types, gets the default duration and no text of its own.
    if (args.size() >= 2 && args[0].isNumber() && args[1].isString())
      ToolKit::addLoadingDialog(fw_, args[0].asDouble(), args[1].asString());
    else
      ToolKit::addLoadingDialog(fw_, kDefaultLoadingSeconds);
  });
  bus.addMsgCallBack(busOwner_, MSG_ROMOVE_LOADING,
                     [this](std::string_view, const MsgArgs&) { ToolKit::removeLoadingDialog(fw_); });
}

void LoginScene::onEnter() {
  SceneBase::onEnter();
  registerListeners();
  // The director enters a scene again after a pushed one is popped; the
  // road below runs once.
  if (entered_) return;
  entered_ = true;
  engine::log::print("LoginScene:onEnter");
  // The listeners are already registered at this point, so a status broadcast is heard however
  // soon it comes.
  if (!ctx_.conf.IS_IOS_TS && logonController_) logonController_->checkServerStatus(0);
  // The factory may be unset or may return null; the scene then goes on without a layer, and later
  // steps test for it.
  if (screens_.screen) loginLayer_ = screens_.screen(*this);
  if (loginLayer_) {
    addChild(loginLayer_->node(), kScreenZOrder);
    loginLayer_->showPakcageInfo(true);
    loginLayer_->setMsgListener();
    loginLayer_->setBottomVisible(true);
    loginLayer_->setProgressLayoutVisible(false);
  }
  auto list = ResourceList::load(ctx_.files, kMainLoadResConfig);
  if (loadResAsync_ && list) {
    loadResAsync_->preloadResources(
        *list, [this] { onLoadComplete(); },
        [this](std::size_t total, std::size_t done, const std::string& path) { onLoading(total, done, path); });
  } else {
    // Nothing is drawn (or there is no list): nothing to wait for, but the
    // login still starts from the frame loop, as after a preload.
    engine::Scheduler::Request r;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    r.fn = [weak](float) {
      if (auto self = std::static_pointer_cast<LoginScene>(weak.lock())) self->onLoadComplete();
    };
    // One run is enough. Naming the scene as the target lets onExit cancel the request, and the
    // weak pointer covers a scene that has been destroyed.
    r.count = 1;
    r.target = this;
    ctx_.director->scheduler().add(std::move(r));
  }
  if (ctx_.conf.SHOW_DEBUG_SERVER && !ToolKit::checkOfficialWxLogin(ctx_.conf) && screens_.openServerPicker)
    screens_.openServerPicker(*this);
}

void LoginScene::onExit() {
  // From here on broadcasts no longer reach this scene, until onEnter registers it again. The
  // callbacks hold a bare this, so they must not outlast it.
  busOwner_.removeAll();
  if (ctx_.director) ctx_.director->scheduler().unscheduleAllFor(this);
  SceneBase::onExit();
}

// A reply that is no record means the check itself failed. In a record, 1 is maintenance, -1 a
// configuration problem and 0 normal running; other numbers are ignored.
void LoginScene::onCheckServerStatus(const engine::Value& reply) {
  ToolKit::removeLoadingDialog(fw_);
  if (!reply.isRecord()) {
    ctx_.showToast(kStatusFailedToast);
    // Only a reported maintenance holds the login-failure alert back: with
    // the check and the login server both down, a toast over the bare
    // picture would be all the player ever sees.
    if (logonController_ && logonController_->serverConnectFailed()) onLoginFail();
    if (logonController_) logonController_->setWebConnectFailed(false);
    return;
  }
  const engine::Value& status = reply["CurrentStatus"];
  // The status may come as a number or as text, so "1" and 1 are the same. A missing one becomes
  // 2, which matches no branch, while text without leading digits is read as 0 and so counts as
  // normal running.
  const std::int64_t s = status.isNumber() ? status.asInt() : status.isString() ? std::atoll(status.asString().c_str()) : 2;
  if (s == 1) {
    loginAlerts::showWebMaintenance(fw_, localTime(reply["StartMaintainingTime"], "%H:%M"),
                                    localTime(reply["EndMaintainingTime"], "%H:%M"), [this] { exitApp(); });
    // Only this branch sets the flag to true, and it doesn't call onLoginFail, so the maintenance
    // alert isn't joined by a second one.
    if (logonController_) logonController_->setWebConnectFailed(true);
  } else if (s == -1) {
    ctx_.showToast(kStatusConfigToast);
  } else if (s == 0) {
    // The login server may have failed while the check was still out. With maintenance ruled out,
    // that failure is now shown.
    if (logonController_ && logonController_->serverConnectFailed()) onLoginFail();
    if (logonController_) logonController_->setWebConnectFailed(false);
  }
}

void LoginScene::onLoading(std::size_t total, std::size_t current, const std::string& path) {
  engine::log::print("LoginScene: preloaded", path);
  char percent[16];
  // Whole percent, padded to two places: 5 of 80 files gives 100 * 5 / 80 = 6, shown as " 6". An
  // empty list counts as 100, which also avoids dividing by zero.
  std::snprintf(percent, sizeof percent, "%2d", total ? static_cast<int>(100 * current / total) : 100);
  if (loginLayer_) loginLayer_->showProgress(percent);
}

void LoginScene::onLoadComplete() {
  if (loginLayer_) {
    loginLayer_->showProgress("100");
    loginLayer_->showBigTipsStr("");
  }
  // Must be set before a login begins, because both the login buttons' guard and loginSuccess
  // refuse to go on while it is false.
  isLoadResCompleted_ = true;
  // Missing preferences are treated like a first start with no stored type.
  const bool noStoredType =
      !ctx_.userDefault || ToolKit::getLoginType(*ctx_.userDefault) == GlobalDefine::LoginType::none;
  // With IS_IOS_TS and nothing stored, the player is left to choose a login. In the other cases
  // the login starts by itself, except after a logout, which would otherwise be undone at once.
  if (ctx_.conf.IS_IOS_TS && noStoredType) {
    if (loginLayer_) loginLayer_->showLoginWayView();
  } else if (!ctx_.isLogout) {
    beginLogin();
  }
  // The flag is cleared as it is read, so a held success is carried out once. This comes last,
  // when loginSuccess no longer finds the preload unfinished.
  if (std::exchange(successPending_, false)) loginSuccess();
}

void LoginScene::beginLogin() {
  const int type = ctx_.userDefault ? ToolKit::getLoginType(*ctx_.userDefault) : GlobalDefine::LoginType::none;
  engine::log::print("LoginScene: automatic login, stored login type", type);
  // An external platform's own login calls g_ENTER_GAME when it is done.
  if (ToolKit::getChannelType(ctx_.conf) != GlobalDefine::ChannelType::zxr || !logonController_) return;
  switch (type) {
    case GlobalDefine::LoginType::none:
      logonController_->login();
      break;
    case GlobalDefine::LoginType::wx:
      // Takes the same way as a tap on the WeChat button, so the agreement check and the reuse of
      // a stored session apply here too. Without a layer there is no automatic WeChat login.
      if (loginLayer_) loginLayer_->setWxLoginBtn();
      break;
    case GlobalDefine::LoginType::zxr:
      // With the picker on, its login button starts the login.
      if (!ctx_.conf.SHOW_DEBUG_SERVER) logonController_->login();
      break;
    default:
      break;
  }
}

void LoginScene::frozenCallback() {
  loginAlerts::showFrozen(fw_, [this] { exitApp(); });
  setBackEventFlag(false);
}

void LoginScene::showMaintanence(const engine::Value& notice) {
  loginAlerts::showServerMaintenance(fw_, localTime(notice["m_nStart"], "%m月%d日%H:%M"),
                                     localTime(notice["m_nFinish"], "%m月%d日%H:%M"), [this] { exitApp(); });
  // The connection's callback is replaced by an empty one and the hall pings stop, so connection
  // events no longer cause a reaction while the maintenance alert is up.
  if (ConnectionUtil* connection = fw_.connection()) connection->setCallback([](std::string_view) {});
  if (ctx_.network) ctx_.network->dispatcher().stopToSendHallPing();
}

void LoginScene::onLoginFail() {
  if (failShown_) return;
  // Set before the alert is built, so repeated failure reports don't stack a second one on it.
  failShown_ = true;
  engine::log::print("LoginScene: login failure alert");
  failDlg_ = loginAlerts::showLoginFail(fw_, [this] { exitApp(); });
}

void LoginScene::loginSuccess() {
  if (!isLoadResCompleted_) {
    engine::log::print("LoginScene: login success before the preload completed; moving on after it");
    // Only remembered here; onLoadComplete calls this method again when the resources are in.
    successPending_ = true;
    return;
  }
  // If another scene has been put on top or has taken over, replacing the running scene would
  // throw that one away, so the success is only logged.
  if (!ctx_.director || ctx_.director->getRunningScene() != this) {
    engine::log::print("LoginScene: login success while another scene runs; the hall is not entered");
    return;
  }
  // An unset product is looked up as 0.
  const std::int64_t product = ctx_.conf.PRODUCT_ID.value_or(0);
  std::optional<std::int64_t> portal;
  if (ctx_.design) {
    auto found = ctx_.design->portalId(product);
    // A failed lookup is only a warning. The portal influences the log and nothing else, so the
    // hall is entered either way.
    if (!found.error().empty()) engine::log::warn("LoginScene: no entry portal for the product:", found.error());
    portal = found.optional();
  }
  // Until the game catalogue names entry scenes, such products enter the hall too.
  if (portal && *portal > 0)
    engine::log::print("LoginScene: product", product, "has entry portal", *portal, "; entering the hall");
  engine::log::print("LoginScene: login success");
  fw_.adapter().replaceScene(kHallScene);
}

void LoginScene::relogin() {
  // Calls the controller's start() and not login(), which the automatic login uses.
  if (logonController_) logonController_->start();
}

void LoginScene::exitApp() { ToolKit::exitGame(ctx_); }

void g_exitGame(AppContext& ctx) {
  const int platform = ctx.bridge->targetPlatform();
  // Only phones and tablets end the director; on other platforms this call does nothing.
  if (platform == native::TargetPlatform::Android || platform == native::TargetPlatform::IPhone ||
      platform == native::TargetPlatform::IPad) {
    if (ctx.director) ctx.director->end();
  }
}

void registerLoginViews(ViewRegistry& registry, AppContext& ctx) {
  // Both lambdas below keep the context's address, so it must outlive the registry and the bridge
  // entries they are stored in.
  AppContext* c = &ctx;
  registry.registerScene(LoginScene::kModule, [c](const engine::Value&) { return LoginScene::create(*c); });
  ctx.bridge->entries().g_exitGame = [c] { g_exitGame(*c); };
}

}  // namespace hall
