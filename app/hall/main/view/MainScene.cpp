/*
 * Connects the message bus to what the player sees in the hall: alerts, toasts, the loading dialog
 * and bulletin pop-ups. create() builds the scene and init() then subscribes it and adds the hall
 * screen. Subscriptions under busOwner_ last as long as the scene, while those under
 * reconnectOwner_ last from onEnter to onExit, so reconnect states are heard only while the scene
 * is on stage. Handlers read their loosely typed arguments through argAt. The back key and the
 * alerts' exit buttons lead to exitGame() or, on partner channels, to reqThirdExitGame().
 */
#include "app/hall/main/view/MainScene.h"

#include "app/assetmgr/UpdateController.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/ConnectionUtil.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/RollNotice.h"
#include "app/hall/base/ui/TraceStackView.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/ToolKitServices.h"
#include "app/hall/main/view/HallAlerts.h"
#include "app/hall/main/view/HallScreenStandIn.h"
#include "app/hall/notice/control/NoticeController.h"
#include "app/hall/notice/model/Notice.h"
#include "app/hall/notice/view/PopNoticeView.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "native/NativeBridge.h"

namespace hall {
namespace {

// An index past the end yields one shared null value, so a handler treats a missing argument like
// one of the wrong type. A message sent without arguments, for example, fails the isRecord() test
// in onShowLobbyBulletin and is ignored.
const engine::Value& argAt(const MsgArgs& args, std::size_t i) {
  static const engine::Value none;
  return i < args.size() ? args[i] : none;
}

// A key the sender filled (a null field counts as absent).
bool present(const engine::Value& record, std::string_view key) {
  const engine::Value* v = record.find(key);
  return v && !v->isNull();
}

// Text goes to changeTime as text and a number as seconds since the epoch. Anything else, a
// missing field included, counts as 0 and so prints the epoch's own date.
std::string localTime(const engine::Value& v) {
  if (v.isString()) return ToolKit::changeTime(std::string_view(v.asString()), hallAlerts::kMaintenanceFormat);
  return ToolKit::changeTime(static_cast<std::time_t>(v.isNumber() ? v.asInt() : 0), hallAlerts::kMaintenanceFormat);
}

}  // namespace

TotalScene::TotalScene(AppContext& ctx) : SceneBase(*ctx.uiFramework), ctx_(ctx) {
  setName("TotalScene");
  setMusicPath(std::string(kMusic));
}

TotalScene::~TotalScene() {
  // The bus owners leave with the scene; the reminder's timer ends with the
  // node. Said for the log reader, who follows scenes by these lines.
  engine::log::print("TotalScene: destroyed");
}

std::shared_ptr<TotalScene> TotalScene::create(AppContext& ctx) {
  // A scene that is constructed without init() has no listeners and no hall screen, which is why
  // callers go through create().
  auto scene = SceneBase::create<TotalScene>(ctx);
  scene->init();
  return scene;
}

void TotalScene::init() {
  registBackClickHandler([this] { onBackButtonClicked(); });
  registerListeners();
  std::shared_ptr<engine::Node> screen = fw_.registry().createWindow(kHallScreenModule);
  if (screen) {
    engine::log::print("TotalScene: hall screen", kHallScreenModule);
  } else {
    // The causes are tested from the outermost inwards: an unregistered module is named even when
    // the UI context is missing too, and a failed build is named only when both were there.
    const std::string_view why = !fw_.registry().hasWindow(kHallScreenModule) ? "none is registered"
                                 : !fw_.ui()                                  ? "no UI context to build it on"
                                                                              : "it did not build";
    screen = HallScreenStandIn::create(ctx_, why);
  }
  hallScreen_ = screen;
  addChild(screen, 0);
}

void TotalScene::registerListeners() {
  MsgEvent& bus = ctx_.bus;
  auto on = [this, &bus](std::string_view name, std::function<void(const MsgArgs&)> fn) {
    // Subscribing under busOwner_ ties each listener to the scene's lifetime, which is what lets
    // the lambdas below capture this.
    bus.addMsgCallBack(busOwner_, name, [fn = std::move(fn)](std::string_view, const MsgArgs& args) { fn(args); });
  };
  on(MSG_ADD_LOADING, [this](const MsgArgs& a) { onAddLoading(a); });
  on(MSG_ROMOVE_LOADING, [this](const MsgArgs&) { onRemoveLoading(); });
  on(MSG_SHOW_ERROR_TIPS, [this](const MsgArgs& a) { onReceiveErrorTips(a); });
  on(MSG_ACCOUNT_UNNORMAL, [this](const MsgArgs& a) { unnormalCallback(a); });
  on(MSG_SHOW_LOBBY_BULLETIN_DLG, [this](const MsgArgs& a) { onShowLobbyBulletin(a); });
  on(MSG_GAME_SHOW_MESSAGE, [this](const MsgArgs& a) { onStartGame(a); });
  on(UPDATE_APK_FINISHED, [this](const MsgArgs& a) { onApkFinished(a); });
  on(MSG_RUNTIME_ERROR, [this](const MsgArgs& a) { onRuntimeError(argAt(a, 0)); });
  on(MSG_KICK_NOTIVICE, [this](const MsgArgs& a) { kickMsgCallback(argAt(a, 0)); });
  on(MSG_TIME_OUT_NOTICE, [this](const MsgArgs&) { onTimeOutCallback(); });
  on(MSG_KICK_OTHER_TIPS, [this](const MsgArgs& a) { kickOtherTips(argAt(a, 0).isNumber() ? argAt(a, 0).asInt() : 0); });
  on(MSG_MAINTANENCE_INFO, [this](const MsgArgs& a) { showMaintanence(argAt(a, 0)); });
  on(MSG_KICKPLAY_MAINTANENCE, [this](const MsgArgs& a) { onKickNotice(argAt(a, 0)); });
  // The binding reminder after a passed verification shows nothing here.
  on(MSG_PHONE_BINGDING_TPIS, [](const MsgArgs&) {});
}

// ---- entering and leaving -----------------------------------------------------

void TotalScene::onEnter() {
  SceneBase::onEnter();  // the top page's own entry runs with the children
  engine::log::print("TotalScene:onEnter", playerLine(ctx_));
  updateTotalMusic();
  if (ctx_.showInstallDlg) {
    // Cleared before the message goes out, so a waiting installer is offered on one entry and not
    // again on the next. The message comes back to this scene's own onApkFinished.
    ctx_.showInstallDlg = false;
    ctx_.bus.sendMsg(UPDATE_APK_FINISHED, ctx_.conf.APK_PATH);
  }
  // A sub-game may have set its own protection dialogs and watcher.
  if (ctx_.globals.GlobalVerifyController) ctx_.globals.GlobalVerifyController->setFreezeVerifyPath();
  // A scene pushed above the hall may have claimed the watcher's callback; taking it back brings
  // network losses to onConnectUtilCallback again.
  takeNetworkCallback();
  // Emptying the owner first keeps a repeated entry from leaving two reconnect listeners.
  reconnectOwner_.removeAll();
  ctx_.bus.addMsgCallBack(reconnectOwner_, MSG_RECONNECT_LOBBY_SERVER, [this](std::string_view, const MsgArgs& a) {
    onLobbyReconnect(argAt(a, 0).isString() ? std::string_view(argAt(a, 0).asString()) : std::string_view());
  });
  fw_.setGameFPS(UiFramework::kDefaultFps);
  const engine::Size win = fw_.winSize();
  // Only a window taller than wide is warned about: 720 by 1280 shows the tip, a square one does
  // not.
  if (win.height > win.width) ToolKit::showErrorTip(fw_, kPortraitTip);
  checkRollNotice();
}

void TotalScene::onExit() {
  // Reconnect states sent after this point are not queued for the hall, and lobbyReconnectStatue_
  // keeps the last value it heard.
  reconnectOwner_.removeAll();
  if (ToolKit::hasLoadingDialog(fw_)) ToolKit::removeLoadingDialog(fw_);
  SceneBase::onExit();
}

void TotalScene::updateTotalMusic() {
  setMusicPath(std::string(kMusic));
  onMusicStatusChanged();
}

// Starts the roll notices once, and only when some are waiting. It runs on each entry, so a list
// that was empty last time gets another chance on the next return to the hall.
void TotalScene::checkRollNotice() {
  if (!ctx_.rollNotices || ctx_.rollNotices->started()) return;
  if (!ctx_.globals.GlobalBulletinController || ctx_.globals.GlobalBulletinController->getRollNoticeList().empty())
    return;
  ctx_.rollNotices->start();
}

// ---- the broadcast table ---------------------------------------------------------

void TotalScene::onAddLoading(const MsgArgs& args) {
  const engine::Value& seconds = argAt(args, 0);
  const engine::Value& text = argAt(args, 1);
  // Both arguments must fit. A number without a text uses neither: the dialog gets the default 15
  // seconds together with the default text.
  if (seconds.isNumber() && text.isString())
    ToolKit::addLoadingDialog(fw_, seconds.asDouble(), text.asString());
  else
    ToolKit::addLoadingDialog(fw_, kDefaultLoadingSeconds, std::string(kDefaultLoadingText));
}

void TotalScene::onRemoveLoading() { ToolKit::removeLoadingDialog(fw_); }

void TotalScene::onReceiveErrorTips(const MsgArgs& args) {
  // The loading dialog goes even when the message carries no numeric code and no tip follows.
  ToolKit::removeLoadingDialog(fw_);
  if (argAt(args, 0).isNumber()) ToolKit::showErrorTip(fw_, argAt(args, 0).asInt());
}

void TotalScene::unnormalCallback(const MsgArgs& args) {
  accountUnnormalCallback(MSG_ACCOUNT_UNNORMAL, argAt(args, 0));
}

void TotalScene::onShowLobbyBulletin(const MsgArgs& args) {
  const engine::Value& bulletin = argAt(args, 0);
  if (!bulletin.isRecord()) return;
  // One dialog per bulletin: a push re-announces the first waiting one.
  const std::string guid = Bulletin::textOf(bulletin["Guid"]);
  // A pop-up that is already closed does not count, so the same bulletin can be opened again after
  // the player has dismissed it.
  for (const auto& open : getDialogs())
    if (auto* pop = dynamic_cast<PopBulletinDlg*>(open.get()); pop && !pop->isClosed() && pop->guid() == guid) return;
  auto dlg = std::dynamic_pointer_cast<ZxrDialog>(fw_.registry().createView(kBulletinModule, bulletin));
  if (!dlg) {
    static bool said = false;
    // The static flag limits this line to once per process, however many bulletins arrive.
    if (!std::exchange(said, true)) engine::log::print("TotalScene: no bulletin pop-up registered; bulletins wait");
    return;
  }
  const auto& layers = getStackLayerManager().layers();
  // The pop-up belongs to the page on top of the stack and goes away with it; with no page the
  // parent is null. Passing this to showDialog puts it on the hall scene even while another scene
  // runs above.
  dlg->setParentStacklayer(layers.empty() ? nullptr : layers.back());
  dlg->showDialog(this);
}

void TotalScene::onStartGame(const MsgArgs& args) {
  // A notice that arrives while another scene runs is dropped, not kept for the return.
  if (!ctx_.director || ctx_.director->getRunningScene() != this) return;
  const engine::Value& tip = argAt(args, 1);
  if (!tip.isRecord()) return;
  // One non-null field out of the three is enough to suppress the notice; a field that is present
  // but null does not.
  if (present(tip, "cancelSignUpId") || present(tip, "signUpId") || present(tip, "enterGameId")) return;
  ToolKit::addBeginGameNotice(ctx_.rollNotices.get(), RollNotice::create(fw_, tip.getString("message")),
                              kBeginNoticeSeconds);
}

void TotalScene::onApkFinished(const MsgArgs& args) {
  const engine::Value& path = argAt(args, 0);
  AppContext* c = &ctx_;
  // The path is copied into the callback, since the message arguments need not outlive this call.
  // Without a string path the dialog is still shown, but its install button does nothing beyond
  // closing it.
  std::optional<std::string> apk;
  if (path.isString()) apk = path.asString();
  hallAlerts::showInstallOffer(fw_, [c, apk] {
    if (!apk) return;
    auto run = UpdateController::create(*c);
    run->removeCache();
    run->installApk(*apk);
  });
}

void TotalScene::onRuntimeError(const engine::Value& record) {
  const std::string title = record.getString("title");
  const std::string content = record.getString("content");
  // The server type decides only whether the dialog is shown; the report below is sent either way.
  if (ctx_.conf.CurServerType != GlobalConf::WW) {
    auto view = ErrorDialog::create(fw_, {title, content});
    view->setDialogZorder(ErrorDialog::kZOrder);
    view->showDialog();
  }
  ctx_.bugly.reportException(title, content);
}

// The terminal type is looked at before the reason. Type 2 with reason -305 shows the other-device
// alert, type 0 with -305 the frozen one, and type 0 with any other reason only a tip.
void TotalScene::kickMsgCallback(const engine::Value& notice) {
  const std::int64_t terminal = notice.getInt("m_nOtherTerminalType");
  const std::int64_t reason = notice.getInt("m_nReason");
  auto exitApp = [this] { exitGame(); };
  if (terminal == 1 || terminal == 2) {
    hallAlerts::showKick(fw_, terminal, exitApp);
  } else if (reason == kFrozenReason) {
    hallAlerts::showFrozen(fw_, exitApp);
  } else {
    ToolKit::showErrorTip(fw_, reason);
    // Returning here leaves the back key, the network watcher and the heartbeat working, because a
    // mere tip does not end the session.
    return;
  }
  setBackEventFlag(false);
  silenceNetworkWatcher();
  stopHeartbeat();
}

void TotalScene::onTimeOutCallback() {
  hallAlerts::showTimeOut(fw_, [this] { exitGame(); });
  // Only the back key is turned off here; unlike a kick, a time-out leaves the watcher and the
  // heartbeat as they are.
  setBackEventFlag(false);
}

void TotalScene::kickOtherTips(std::int64_t terminalType) {
  if (terminalType == 1 || terminalType == 2) hallAlerts::showOtherDevice(fw_, terminalType);
}

void TotalScene::showMaintanence(const engine::Value& period) {
  hallAlerts::showMaintenancePeriod(fw_, localTime(period["m_nStart"]), localTime(period["m_nFinish"]));
}

// Acts on m_type 1 alone. It silences the watcher and the heartbeat as a kick does, but leaves the
// scene's back key on.
void TotalScene::onKickNotice(const engine::Value& kick) {
  if (kick.getInt("m_type") != 1) return;
  hallAlerts::showMaintenanceKick(fw_, [this] { exitGame(); });
  silenceNetworkWatcher();
  stopHeartbeat();
}

// Shows the reminder while the account's regular flag is 0. Both of its callbacks rearm the timer,
// so it returns after each answer until the flag changes.
void TotalScene::showRegularTipsDlg() {
  if (ctx_.player.getIsRegularAccount() != 0) return;
  auto rearm = [this] {
    // The old timer is dropped before the new one is set, so at most one reminder is pending.
    unschedule(regularTimer_);
    regularTimer_ = scheduleOnce([this](float) { showRegularTipsDlg(); }, GlobalDefine::REGULAR_NOTICE_GAP);
  };
  hallAlerts::showRegularReminder(
      fw_,
      [this, rearm] {
        rearm();
        const engine::Value* node =
            ctx_.design ? ctx_.design->fromFunction(GlobalDefine::FUNC_ID::USER_ACC_REGULAR) : nullptr;
        // A function without a row or without a screen name gets the not-open-yet toast instead of
        // a navigation request with nowhere to go.
        if (!node || node->getString("mobileFunction").empty()) {
          fw_.showToast(fw_.STR(62, 1, "暂未开放！"));
          return;
        }
        ctx_.bus.sendMsg(MSG_GOTO_STACK_LAYER, engine::Value::record({{"layer", node->getString("mobileFunction")},
                                                                      {"name", node->getString("name")},
                                                                      {"direction", DIRECTION::HORIZONTAL}}));
      },
      rearm);
}

// ---- the hall connection -------------------------------------------------------------

void TotalScene::onLobbyReconnect(std::string_view state) {
  // Only a change of state acts. Of start, start, success, start, the second is ignored and the
  // last counts again because success came between.
  if (state == lobbyReconnectStatue_) return;
  lobbyReconnectStatue_ = std::string(state);
  if (state == "start") {
    // The loading dialog waits for kStateDelay, while the request to stop downloads below goes out
    // at once.
    scheduleOnce(
        [this](float) {
          ToolKit::removeLoadingDialog(fw_);
          ToolKit::addLoadingDialog(fw_, kReconnectLoadingSeconds, std::string(kReconnectLoadingText));
        },
        kStateDelay);
    ctx_.bus.sendMsg(MSG_STOP_DOWNLOAD);
  } else if (state == "success") {
    fw_.showToast(kReconnectedToast);
    ToolKit::removeLoadingDialog(fw_);
    closeReconnectDlg();
  } else if (state == "fail") {
    // The reconnect dialog is delayed in the same way and first clears the loading dialog that
    // start may have put up.
    scheduleOnce(
        [this](float) {
          ToolKit::removeLoadingDialog(fw_);
          showReconnectDlg();
        },
        kStateDelay);
  }
}

void TotalScene::onConnectUtilCallback(std::string_view event) {
  // Other watcher events are ignored. A device loss opens the dialog without touching
  // lobbyReconnectStatue_, which follows the bus messages alone.
  if (event != ConnectionUtil::NETWORK_DISCONNECTED_EVENT) return;
  scheduleOnce([this](float) { showReconnectDlg(); }, kStateDelay);
}

void TotalScene::showReconnectDlg() {
  // Closing the earlier dialog first keeps one reconnect dialog at most, whether a fail state or a
  // device loss asks for it.
  closeReconnectDlg();
  reconnectDlg_ = hallAlerts::showReconnect(fw_, [this] { reconnect(); }, [this] { exit(); });
}

void TotalScene::closeReconnectDlg() {
  // reconnectDlg_ is weak, so the lock fails harmlessly when the dialog has already gone by
  // another way.
  if (auto dlg = reconnectDlg_.lock()) dlg->closeDialog();
  reconnectDlg_.reset();
}

void TotalScene::reconnect() {
  closeReconnectDlg();
  if (ctx_.network) ctx_.network->connections().reconnect();
}

void TotalScene::exit() { exitGame(); }

void TotalScene::silenceNetworkWatcher() {
  // The empty callback stays in place until a scene claims the watcher again, as onEnter does
  // through takeNetworkCallback().
  if (ConnectionUtil* connection = fw_.connection()) connection->setCallback([](std::string_view) {});
}

void TotalScene::stopHeartbeat() {
  if (ctx_.network) ctx_.network->dispatcher().stopToSendHallPing();
}

// ---- the back key and the exits ----------------------------------------------------------

void TotalScene::onBackButtonClicked() {
  // Phones without a back key have no way here; the desktop takes Escape.
  const int platform = ctx_.bridge->targetPlatform();
  if (platform == native::TargetPlatform::IPhone || platform == native::TargetPlatform::IPad) return;
  StackLayerManager& stack = getStackLayerManager();
  // With exactly two pages the key goes back one page. A press during the page animation is
  // swallowed, and either way the return keeps it from opening an exit dialog.
  if (stack.size() == 2) {
    if (!stack.getAnimating()) (void)stack.popStackLayer();
    return;
  }
  if (ToolKit::getChannelType(ctx_.conf) == GlobalDefine::ChannelType::zxr)
    ZxrExitGame();
  else
    ThirdpartyExitGame();
}

std::shared_ptr<DlgAlert> TotalScene::ZxrExitGame() {
  return hallAlerts::showExitConfirm(fw_, this, [this] { exitGame(); });
}

std::shared_ptr<DlgAlert> TotalScene::ThirdpartyExitGame() {
  // One kind asks the player before the SDK request, another sends the request directly, and any
  // other value does nothing. The last two return null, so callers must not expect a dialog.
  const int kind = ToolKit::getThirdExitType(*ctx_.bridge);
  if (kind == GlobalDefine::ThirdExitType::zxr) return hallAlerts::showPartnerExitConfirm(fw_, [this] { reqThirdExitGame(); });
  if (kind == GlobalDefine::ThirdExitType::third) reqThirdExitGame();
  return nullptr;
}

void TotalScene::reqThirdExitGame() { ToolKit::reqThirdExitGame(ctx_); }

void TotalScene::exitGame() { ToolKit::exitGame(ctx_); }

void registerMainViews(ViewRegistry& registry, AppContext& ctx) {
  // The factory holds a pointer to ctx, so ctx has to outlive the registration.
  AppContext* c = &ctx;
  registry.registerScene(TotalScene::kModule, [c](const engine::Value&) { return TotalScene::create(*c); });
}

}  // namespace hall
