/*
 * Drives the client's connections and decides which kind of login to run. login() opens the login
 * connection, and its connected event runs either a deferred request or start(), which picks the
 * kind from the channel, the flags and the stored type. When the hall connection reports
 * connected, the hall login is sent with accountID_ and loginKey_. teardown() closes what is open,
 * and onCallbackReConnect() polls until both are down before it calls login() again. attempt_ and
 * stepTimer_ describe the step being waited for, so the paths that drop a connection clear them
 * together.
 */
#include "app/newHall/message/LoginController.h"

#include "app/assetmgr/util/UpdateFunctions.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/HttpUrl.h"
#include "app/hall/base/network/HttpUtil.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/SocketTCP.h"
#include "app/hall/base/third/OutsideServices.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/Platform.h"
#include "app/hall/base/util/WechatAuthorizeGate.h"
#include "app/hall/login/OldPlateLoginInfor.h"
#include "app/hall/notice/control/NoticeController.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/newHall/message/LoginDeviceInfo.h"
#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Director.h"

namespace hall {
namespace {

constexpr std::string_view kLogin = "LOGIN_SERVER";
constexpr std::string_view kLobby = "LOBBY_SERVER";

}  // namespace

LoginController::LoginController(AppContext& ctx, std::weak_ptr<LoginSceneHooks> scene)
    : ctx_(ctx), scene_(std::move(scene)), settings_(LoginSettings::load(ctx.files)),
      scheduler_(ctx.director->scheduler()) {
  srp_ = native::SRP6Util::create(settings_.srpGroup, settings_.srpHash);
  if (!srp_) {
    engine::log::error("LoginController: unknown SRP-6 group or hash in the settings; the defaults are used");
    srp_ = native::SRP6Util::create("1024", "sha1");
  }
  // The host's two entry points reach whichever controller is current.
  native::NativeBridge::Entries& entries = ctx_.bridge->entries();
  // The entries capture the context and not this controller, so they stay usable after it is
  // destroyed; the context itself has to outlive them.
  entries.g_ENTER_GAME = [&ctx] { g_ENTER_GAME(ctx); };
  entries.g_ThirdSwitchAccount = [&ctx] { g_ThirdSwitchAccount(ctx); };
  // The default source of the older platform's account text, which is empty without a platform
  // object; setUserLoginInfor() can replace it.
  userLoginInfor_ = [&ctx]() -> std::optional<std::string> {
    return ctx.platform ? ctx.platform->getUserLoginInfor() : std::nullopt;
  };
  myInit();
}

// The functions given to later() capture this, and the scheduler belongs to the director, so
// timers still waiting must be removed before the members go.
LoginController::~LoginController() { scheduler_.unscheduleAllFor(this); }

void LoginController::myInit() {
  loginKey_ = 0;
  accountID_ = 0;
  account_.clear();
  password_.clear();
  phone_.clear();
  nick_.clear();
  accountCallBack_ = nullptr;
  regularType_ = 1;
  iscreatAccount_ = false;
  setChangeAccount(false);
  domainName_.clear();
  port_.reset();
  gameDataCtl_ = std::make_unique<GameDataController>(ctx_.files.writablePath(), settings_.accountStore);
  // The event carries the connection's tag and the event name; a message with fewer than two
  // arguments, or whose second is no string, is ignored.
  ctx_.bus.addMsgCallBack(busOwner_, MSG_SOCKET_CONNECTION_EVENT, [this](std::string_view, const MsgArgs& args) {
    if (args.size() >= 2 && args[1].isString()) onSocketEventMsgRecived(args[0], args[1].asString());
  });
  registerHandlers();
  // Has to come before createMissing(), which would otherwise fill the slot with a controller
  // built without the network and the bus.
  if (!ctx_.globals.GlobalVerifyController)
    ctx_.globals.GlobalVerifyController = std::make_shared<FreezeVerifyController>(*ctx_.network, ctx_.bus);
  // The scene base opens the protection dialogs under this controller's flag.
  if (ctx_.uiFramework) ctx_.uiFramework->setVerify(ctx_.globals.GlobalVerifyController);
  ctx_.globals.createMissing(ctx_);
  // 0 before the first login of the run.
  const std::int64_t id = ctx_.player.getAccountID();
  // Relies on createMissing() having filled the slot, as the pointer is not tested. The two
  // requests differ only in sub-type: type 0, sub-type 1, page 1, then type 0, sub-type 2, page 1.
  ctx_.globals.GlobalRankController->reqTdRankList(engine::Value::list({0, 1, 1}), id);
  ctx_.globals.GlobalRankController->reqTdRankList(engine::Value::list({0, 2, 1}), id);
}

// Ties message names to the three handlers for each connection. SMS answers, maintenance notices
// and kick notices are registered on both, as they can arrive on either. The callbacks capture
// this, so netOwner_ must drop them no later than the controller's end.
void LoginController::registerHandlers() {
  TotalController& tc = ctx_.network->dispatcher();
  auto login = [this](const std::string& name, const engine::Value& msg, std::int64_t) { loginNetMsgHandler(name, msg); };
  auto kick = [this](const std::string& name, const engine::Value& msg, std::int64_t) { kickMsgHandler(name, msg); };
  auto lobby = [this](const std::string& name, const engine::Value& msg, std::int64_t) { lobbyNetMsgHandler(name, msg); };
  const ConnectionId L(kLogin), H(kLobby);
  for (std::string_view name :
       {"CS_L2C_CreateAccountAck", "CS_L2C_SRP6_1_Ack", "CS_L2C_SRP6_3_Ack", "CS_L2C_LoginAck",
        "CS_L2C_CreateVisitorAccountAck", "CS_L2C_CreatePhoneNumAccountAck", "CS_GetNoticeSMSAck",
        "CS_L2C_RegisteOldPlatformAccountAck", "CS_L2C_ThirdPartyAccLogin_Ack", "CS_S2C_MaintanenceInfo_Nty"})
    tc.registerNetMsgCallback(netOwner_, L, name, login);
  tc.registerNetMsgCallback(netOwner_, L, "CS_H2C_KickNotice_Nty", kick);
  for (std::string_view name : {"CS_GetNoticeSMSAck", "CS_H2C_LoginAck", "CS_H2C_BecomeRegularAccountAck",
                                "CS_H2C_FuncSwitchNty", "CS_S2C_MaintanenceInfo_Nty"})
    tc.registerNetMsgCallback(netOwner_, H, name, lobby);
  tc.registerNetMsgCallback(netOwner_, H, "CS_H2C_KickNotice_Nty", kick);
  tc.registerNetMsgCallback(netOwner_, H, "CS_H2C_KickNty", kick);
  tc.registerNetMsgCallback(netOwner_, H, "CS_H2C_MailBrief_Nty", lobby);
}

// Both flags live in the connection manager, so the network layer and this controller work with
// one value and not with two copies.
bool LoginController::isReconnect() const { return ctx_.network->connections().isReconnecting(); }
bool LoginController::isChangeAccount() const { return ctx_.network->connections().isChangingAccount(); }
void LoginController::setChangeAccount(bool changing) { ctx_.network->connections().setChangingAccount(changing); }

bool LoginController::officialChannel() const {
  return ToolKit::getChannelType(ctx_.conf) == GlobalDefine::ChannelType::zxr;
}
int LoginController::storedLoginType() const { return ToolKit::getLoginType(*ctx_.userDefault); }
void LoginController::setStoredLoginType(int type) { ToolKit::setLoginType(*ctx_.userDefault, type); }

void LoginController::toast(std::string_view text) { ctx_.showToast(text); }

// Runs fn once after the given seconds. Having this as its target is what lets
// unscheduleAllFor(this) cancel it, so fn may use the controller without a check of its own.
engine::TimerHandle LoginController::later(double seconds, std::function<void()> fn) {
  engine::Scheduler::Request r;
  r.fn = [fn = std::move(fn)](float) { fn(); };
  r.interval = seconds;
  r.delay = seconds;
  r.count = 1;
  r.target = this;
  return scheduler_.add(std::move(r));
}

// ---- connecting and the connection events ----

void LoginController::login() {
  // The old attempt and its timer go before the connection does, so a late timeout cannot end the
  // login that is about to start.
  attempt_.reset();
  scheduler_.unschedule(stepTimer_);
  ConnectManager& cm = ctx_.network->connections();
  if (cm.connection(ConnectionId(kLogin))) cm.disConnectSvr(kLogin);
  std::optional<std::uint16_t> loginPort;
  // The port is configured as text. One that does not parse, or a 0, leaves loginPort empty and is
  // treated like a missing address.
  if (ctx_.conf.LOGIN_SERVER_PORT) {
    auto n = engine::parseWholeNumber<std::uint16_t>(*ctx_.conf.LOGIN_SERVER_PORT);
    if (n && *n > 0) loginPort = n;
  }
  if (!ctx_.conf.LOGIN_SERVER_IP || ctx_.conf.LOGIN_SERVER_IP->empty() || !loginPort) {
    engine::log::error("LoginController: no usable login server address in the configuration");
    reportLoginConnectionFailed();
    return;
  }
  // A connection keeps the address it was made with; the configuration may
  // have changed since (debug picker, a new settings file).
  if (SocketUtil* old = cm.connection(ConnectionId(kLogin));
      old && (old->getIp() != *ctx_.conf.LOGIN_SERVER_IP || old->getPort() != *loginPort))
    cm.closeConnect(kLogin);
  engine::log::print("LoginController: connecting the login server");
  cm.connect2Server(kLogin, *ctx_.conf.LOGIN_SERVER_IP, *loginPort);
}

void LoginController::reportLoginConnectionFailed() {
  serverConnectFailed_ = true;
  // The next login counts hall refusals afresh.
  hallRefusals_ = 0;
  // The flag has three states. Only a maintenance answer of normal (false) lets the alert through;
  // while it is still empty, or true, the scene is not told here.
  if (webConnectFailed_ == false) {
    if (auto s = scene_.lock()) s->onLoginFail();
  }
}

void LoginController::onSocketEventMsgRecived(const engine::Value& tag, std::string_view event) {
  if (!tag.isString()) return;
  const std::string& id = tag.asString();
  if (id == kLogin) {
    if (event == SocketTCP::EVENT_CONNECTED) {
      serverConnectFailed_ = false;
      if (accountCallBack_) {
        // Taken out of the member before it runs, so that it runs once and can itself install a
        // follow-up that is not wiped afterwards.
        auto callback = std::move(accountCallBack_);
        accountCallBack_ = nullptr;
        callback();
      } else {
        start();
      }
    } else if (event == SocketTCP::EVENT_CONNECT_FAILURE) {
      attempt_.reset();
      scheduler_.unschedule(stepTimer_);
      // A deferred request would otherwise stand in for the next login.
      accountCallBack_ = nullptr;
      // During a reconnect the connection manager is told of the failure and the login scene is
      // left alone.
      if (isReconnect()) {
        ctx_.network->connections().finishReconnect(false);
      } else {
        reportLoginConnectionFailed();
      }
    } else if (event == SocketTCP::EVENT_CLOSED) {
      // The verified proof belonged to the connection that just closed, so a login answer on a
      // later one must not profit from it.
      awaitingVerifiedLogin_ = false;
      if (attempt_) {
        // A lost connection ends the attempt; nothing more can come of it.
        attempt_.reset();
        scheduler_.unschedule(stepTimer_);
        ctx_.bus.sendMsg(MSG_ROMOVE_LOADING);
      }
      reportLoginConnectionFailed();
    }
  } else if (id == kLobby) {
    if (event == SocketTCP::EVENT_CONNECTED) {
      // Sent on each hall connect, the first as well as a reconnect; the last argument tells the
      // two apart.
      loginLobby(accountID_, loginKey_, isReconnect());
    } else if (event == SocketTCP::EVENT_CONNECT_FAILURE) {
      if (isReconnect()) {
        ctx_.network->connections().finishReconnect(false);
      } else if (hallPending_) {
        hallLoginFailed("the hall server cannot be reached");
      }
    } else if (event == SocketTCP::EVENT_CLOSED || event == SocketTCP::EVENT_CLOSE) {
      // Both closing events empty the rolling notices, but only EVENT_CLOSED drops a running
      // reconnect or fails a hall login still waiting for its answer.
      clearRollNotice();
      if (event == SocketTCP::EVENT_CLOSED && isReconnect()) ctx_.network->connections().dropReconnect();
      if (event == SocketTCP::EVENT_CLOSED && hallPending_) hallLoginFailed("the hall closed before its login answer");
    }
  }
}

// Built at the first request and kept, so later requests of this controller send the same values.
// The reference stays valid as long as the controller does.
const engine::Value& LoginController::getDeviceInfo() {
  if (!deviceInfo_) deviceInfo_ = buildDeviceInfo(ctx_);
  return *deviceInfo_;
}

// ---- the choice of login kind ----

void LoginController::start() {
  // The order decides. Another channel never reaches the stored type below. Next come a switch or
  // a new account, whose account_ is already set. changeWxAcc_ then overrides the types none and
  // zxr but not oldPlat: with zxr stored and the flag set, WeChat is used.
  if (!officialChannel()) {
    thirdChannelStart();
    return;
  }
  int stored = storedLoginType();
  if (isChangeAccount() || iscreatAccount_) {
    loginAccount(account_);
  } else if (stored == GlobalDefine::LoginType::oldPlat) {
    registOldPlatformAccount();
  } else if (stored == GlobalDefine::LoginType::wx || changeWxAcc_) {
    loginWithWechat();
  } else if (stored == GlobalDefine::LoginType::none) {
    checkLocalLoginInfor();
  } else if (stored == GlobalDefine::LoginType::zxr) {
    loginNewestRecord();
  } else {
    engine::log::warn("LoginController: stored login type", stored, "chooses nothing");
  }
}

void LoginController::loginNewestRecord() {
  AccountPtr newest = gameDataCtl_->getLastAccountData();
  if (!newest) {
    // The type says an account was stored, but none is: start as new.
    engine::log::warn("LoginController: login type zxr without a stored account; a guest account is made");
    registVisitorAccount();
    return;
  }
  // loginAccount() receives only the name, so the password must be in its member before the call.
  password_ = newest->password;
  loginAccount(newest->account);
}

// A configured type wins over everything. Without one the official channel gives 0 on iOS and 1
// elsewhere, and any other channel gives nothing, which thirdChannelStart() reports as a failure.
std::optional<std::int64_t> LoginController::thirdLoginType() const {
  if (ctx_.conf.LOGIN_TYPE) return *ctx_.conf.LOGIN_TYPE;
  if (officialChannel()) {
    int platform = ctx_.updateFunctions.targetPlatform();
    // WeChat on phones by their rows; the desktop (open) takes 1.
    return native::isIos(platform) ? 0 : 1;
  }
  return std::nullopt;
}

void LoginController::thirdChannelStart() {
  std::optional<std::string> uid = ToolKit::getThirdpartyUserID(*ctx_.bridge);
  // An id of two bytes or fewer counts as missing: "12" is refused, "123" goes on.
  if (!uid || uid->size() <= 2) {
    toast("获取第三方uid失败，请联系客服");
    return;
  }
  int stored = storedLoginType();
  // With this word in place of an id the channel falls back on local accounts: type none looks for
  // an older login or makes a guest, type zxr takes the newest record.
  if (*uid == "noLogin") {
    if (stored == GlobalDefine::LoginType::none) {
      checkLocalLoginInfor();
    } else if (stored == GlobalDefine::LoginType::zxr) {
      loginNewestRecord();
    }
    return;
  }
  std::optional<std::int64_t> type = thirdLoginType();
  if (!type) {
    toast("获取第三方登录类型失败，请联系客服");
    return;
  }
  loginByThirdParty(*uid, *type, 1, ToolKit::getThirdpartyAccesstoken(*ctx_.bridge).value_or(""),
                    ToolKit::getThirdLoginExt(*ctx_.bridge));
}

void LoginController::loginWithWechat() {
  if (!ctx_.wxUserInfor) ctx_.wxUserInfor.emplace();
  WxUserInfor& wx = *ctx_.wxUserInfor;
  engine::Value ext = engine::Value::record({{"refresh_token", wx.refresh_token}});
  // If either half is missing, both are replaced from the current record, or else the newest one,
  // with its account as openid and its password as token. The mode localToken marks such a login.
  // Without a record both become empty strings.
  if (wx.openid.empty() || wx.token.empty()) {
    AccountPtr cur = gameDataCtl_->getCurAccount();
    if (!cur) cur = gameDataCtl_->getLastAccountData();
    wx.openid = cur ? cur->account : std::string();
    wx.token = cur ? cur->password : std::string();
    wx.wx_loginType = GlobalDefine::wxLoginType::localToken;
  }
  loginByThirdParty(wx.openid, thirdLoginType().value_or(1), wx.wx_loginType.value_or(1), wx.token, ext.dump());
}

void LoginController::checkLocalLoginInfor() {
  const std::string& writable = ctx_.files.writablePath();
  if (OldPlateLoginInfor::exists(writable)) {
    OldPlateLoginInfor old(writable, settings_.oldState);
    if (auto last = old.getLastAccountAndLastPassWord()) {
      AccountPtr r = gameDataCtl_->getNewAccount();
      r->account = last->first;
      r->password = last->second;
      gameDataCtl_->addAccData();
      // From now on the type is zxr, so the next start() takes the account from the store and does
      // not read the older platform's state again.
      setStoredLoginType(GlobalDefine::LoginType::zxr);
      password_ = r->password;
      loginAccount(r->account);
      return;
    }
    engine::log::print("LoginController: the older platform's state holds no login; a guest account is made");
  }
  registVisitorAccount();
}

// ---- close and log in again ----

void LoginController::ThirdChangeAccount() { teardown(); }

void LoginController::loginByWx(std::function<void(int result)> callback) {
  // The callback and the flag are set first because teardown() calls login() directly when nothing
  // is connected.
  wxLoginCallback_ = std::move(callback);
  changeWxAcc_ = true;
  teardown();
}

void LoginController::teardown() {
  ConnectManager& cm = ctx_.network->connections();
  attempt_.reset();
  scheduler_.unschedule(stepTimer_);
  closeTimes_ = 0;
  // The logout needs the hall connection, so it is sent before the closes. Where something was
  // open the new login waits for the timer; where nothing was, it starts right here.
  if (cm.isConnectSvr(kLobby) == true) {
    cm.send2Server(kLobby, "CS_C2H_LogoutRep");
    cm.closeConnect(kLogin);
    cm.closeConnect(kLobby);
    later(kTeardownCheckSeconds, [this] { onCallbackReConnect(); });
  } else if (cm.isConnectSvr(kLogin) == true) {
    cm.closeConnect(kLogin);
    later(kTeardownCheckSeconds, [this] { onCallbackReConnect(); });
  } else {
    ctx_.network->dispatcher().stopToSendHallPing();
    login();
  }
}

void LoginController::onCallbackReConnect() {
  ConnectManager& cm = ctx_.network->connections();
  if (cm.isConnectSvr(kLogin) == true || cm.isConnectSvr(kLobby) == true) {
    // The counter starts at 0, so six checks close again and raise it to 6, and the seventh, about
    // seven seconds after teardown(), gives up. The next teardown() sets it back to 0.
    if (closeTimes_ > kMaxCloseTimes) {
      engine::log::warn("LoginController: the connections do not close; the new login is given up");
      return;
    }
    ++closeTimes_;
    cm.closeConnect(kLogin);
    cm.closeConnect(kLobby);
    later(kTeardownCheckSeconds, [this] { onCallbackReConnect(); });
    return;
  }
  closeTimes_ = 0;
  ctx_.network->dispatcher().stopToSendHallPing();
  login();
}

// ---- maintenance check, notices, teardown ----

void LoginController::checkServerStatus(std::int64_t gameId) {
  // An empty value is how listeners learn that the status could not be found out; the loading
  // dialog is removed first.
  auto fail = [this] {
    ctx_.bus.sendMsg(MSG_ROMOVE_LOADING);
    ctx_.bus.sendMsg(MSG_CHECK_SERVER_STATUS, engine::Value());
  };
  std::optional<std::string> url = ctx_.httpUrl.get(HttpUrl::CHECK_SERVER);
  if (!url) {
    engine::log::warn("LoginController: no maintenance endpoint for this build");
    // Goes through the scheduler, so the caller gets its answer after this call has returned, much
    // as with a real request.
    later(0, fail);
    return;
  }
  statusCheck_ = std::make_unique<HttpUtil>(ctx_.network->http(), *url,
                                            HttpSettings::fromValue(HttpUrl::loadSettings(ctx_.files)));
  statusCheck_->get("gameId", engine::Value(gameId), [this, fail](std::int64_t, const HttpEvent& e) {
    // Progress reports come through the same callback and are no answer yet, so the dialog stays.
    if (e.name == HttpEvent::kProgress) return;
    if (!e.completed()) {
      fail();
      return;
    }
    ctx_.bus.sendMsg(MSG_ROMOVE_LOADING);
    std::optional<engine::Value> body;
    // Only a 200 with text is parsed. A body that is not JSON, or is JSON but no record, such as a
    // bare list, is broadcast as the same empty value a failure gives.
    if (e.status == 200 && !e.text.empty()) body = engine::Value::parseJson(e.text);
    ctx_.bus.sendMsg(MSG_CHECK_SERVER_STATUS, body && body->isRecord() ? *body : engine::Value());
  });
}

void LoginController::clearRollNotice() {
  if (ctx_.globals.GlobalBulletinController) ctx_.globals.GlobalBulletinController->getRollNoticeList().clear();
}

void LoginController::showCreateVisitorAccountDlg() { ctx_.bus.sendMsg(MSG_RE_CREATE_VISITOR); }

void LoginController::onDestory() {
  // The registrations go first, so no event or message can start something new while the rest is
  // taken down.
  busOwner_.removeAll();
  netOwner_.removeAll();
  // Timers of a controller that is gone must not log in for its successor.
  scheduler_.unscheduleAllFor(this);
  attempt_.reset();
  if (srp_) srp_->abandon();
}

// ---- the host's entry points ----

void g_ENTER_GAME(AppContext& ctx) {
  ctx.bus.sendMsg(MSG_ADD_LOADING, 30, "登录中...");
  if (ctx.loginController) ctx.loginController->login();
}

void g_ThirdSwitchAccount(AppContext& ctx) {
  ctx.bus.sendMsg(MSG_ADD_LOADING, 30, "登录中...");
  // Takes the teardown way because a hall login may be up; login() alone replaces the login
  // connection and would leave the hall connection open.
  if (ctx.loginController) ctx.loginController->ThirdChangeAccount();
}

}  // namespace hall
