// The hall side of LoginController: the hall login and its answer, what an
// accepted one starts, the function switches that move the login scene on,
// the hall's notices and the application token through the service relay.
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/newHall/message/CloudKeys.h"
#include "app/newHall/message/LoginController.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace hall {
namespace {

constexpr std::string_view kLogin = "LOGIN_SERVER";
constexpr std::string_view kLobby = "LOBBY_SERVER";

}  // namespace

// Sends the key that the login server issued, with 1 as the last value for a reconnect and 0
// otherwise. The answer comes back through lobbyNetMsgHandler to onHallLoginAck.
void LoginController::loginLobby(std::int64_t accountId, std::int64_t key, bool reconnecting) {
  engine::log::print("LoginController: hall login", "CS_C2H_LoginReq");
  ctx_.network->connections().send2Server(kLobby, "CS_C2H_LoginReq",
                                          {accountId, key, getDeviceInfo(), reconnecting ? 1 : 0});
  // handOver sets hallPending_, so the timeout guards only a hall login that follows a login
  // answer. An earlier timer is dropped first, which leaves one running.
  if (hallPending_) {
    scheduler_.unschedule(hallTimer_);
    hallTimer_ = later(kHallLoginTimeoutSeconds, [this] { hallLoginFailed("no hall login answer in time"); });
  }
}

void LoginController::hallLoginDone() {
  hallPending_ = false;
  scheduler_.unschedule(hallTimer_);
}

// Ends the hall login for good, after a timeout or too many refusals. The switch and creation
// flags are cleared so that the next login is not stored as a new account.
void LoginController::hallLoginFailed(std::string_view why) {
  engine::log::warn("LoginController: hall login ended:", why);
  hallLoginDone();
  hallRefusals_ = 0;
  iscreatAccount_ = false;
  setChangeAccount(false);
  ConnectManager& cm = ctx_.network->connections();
  // The ping stops before its connection is closed, for the reason given in kickMsgHandler.
  ctx_.network->dispatcher().stopToSendHallPing();
  cm.closeConnect(kLobby);
  cm.closeConnect(kLogin);
  ctx_.bus.sendMsg(MSG_ROMOVE_LOADING);
  reportLoginConnectionFailed();
  // Comes last because the callback may start something new, and by then the state of the failed
  // login is gone.
  answerWxLogin(1);
}

// Reports 0 for an accepted login and 1 for a failed one. The callback is moved out and cleared
// before it runs, so it is called once at most and may itself set a successor.
void LoginController::answerWxLogin(int result) {
  if (!wxLoginCallback_) return;
  auto callback = std::move(wxLoginCallback_);
  wxLoginCallback_ = nullptr;
  callback(result);
}

void LoginController::lobbyNetMsgHandler(const std::string& name, const engine::Value& msg) {
  engine::log::print("LoginController: hall message", name);
  if (name == "CS_H2C_LoginAck") {
    onHallLoginAck(msg);
  } else if (name == "CS_H2C_FuncSwitchNty") {
    onFuncSwitch(msg);
  } else if (name == "CS_S2C_MaintanenceInfo_Nty") {
    ctx_.bus.sendMsg(MSG_MAINTANENCE_INFO, msg);
  } else if (name == "CS_H2C_MailBrief_Nty") {
    ctx_.bus.sendMsg(MSG_SHOW_MAIL_RED, msg);
  } else if (name == "CS_GetNoticeSMSAck") {
    ctx_.bus.sendMsg(MSG_SEND_YZM_ASK, msg.getInt("m_nRetCode", -1));
  } else if (name == "CS_H2C_BecomeRegularAccountAck") {
    onBecomeRegularAck(msg);
  }
}

void LoginController::kickMsgHandler(const std::string& name, const engine::Value& msg) {
  engine::log::print("LoginController: kick notice", name);
  if (name == "CS_H2C_KickNotice_Nty") {
    ctx_.bus.sendMsg(MSG_KICKPLAY_MAINTANENCE, msg);
  } else if (name == "CS_H2C_KickNty") {
    // The beat must not reconnect a session the server has ended.
    ctx_.network->dispatcher().stopToSendHallPing();
    ctx_.bus.sendMsg(MSG_KICK_NOTIVICE, msg);
  }
}

// A missing m_nResult reads as -1 and so counts as a refusal. Acceptance stores the account and
// starts the ping and the key and token requests. A refusal leads to a fresh login until the limit
// is reached.
void LoginController::onHallLoginAck(const engine::Value& msg) {
  std::int64_t result = msg.getInt("m_nResult", -1);
  ctx_.bus.sendMsg(MSG_ROMOVE_LOADING);
  ctx_.bus.sendMsg(MSG_LOGIN_LOBBY_ASK, result);
  engine::log::print("LoginController: hall login answer", result);
  if (result == 0) {
    hallLoginDone();
    hallRefusals_ = 0;
    ctx_.player.setAccountName(account_);
    if (std::int64_t other = msg.getInt("m_nOtherBeforeTermType"); other != 0)
      later(kKickTipDelaySeconds, [this, other] { ctx_.bus.sendMsg(MSG_KICK_OTHER_TIPS, other); });
    // Runs before the wx callback is answered, so that callback already finds the record stored.
    storeLoginRecord();
    if (isReconnect()) ctx_.network->connections().finishReconnect(true);
    askAliyunKey(ctx_);
    ctx_.network->dispatcher().beginToSendHallPing();
    requestApplyToken();
    answerWxLogin(0);
    return;
  }
  // The count includes this refusal and survives the new login below. Only an accepted login or
  // hallLoginFailed sets it back to 0.
  if (++hallRefusals_ >= kMaxHallRefusals) {
    hallLoginFailed("the hall refused the login key three times");
    return;
  }
  ConnectManager& cm = ctx_.network->connections();
  // The timer must go before the new login starts, or it could end that login as overdue.
  hallLoginDone();
  cm.closeConnect(kLogin);
  cm.closeConnect(kLobby);
  // Cleared before the new login connects (a loopback connect reports at
  // once), so it follows the stored type.
  setChangeAccount(false);
  iscreatAccount_ = false;
  answerWxLogin(1);
  login();
}

// Picks one case in fixed order: a switch, a creation, then a wx login with an openid. A plain
// login matches none of them, since onLoginAck has already put the id into its record.
void LoginController::storeLoginRecord() {
  GameDataController& store = *gameDataCtl_;
  // A switched-to or created account becomes the newest record.
  auto storeNew = [&](bool visitor, const std::string& nickname, const std::string& tell) {
    // The record is filled completely before addAccData is called.
    AccountPtr r = store.getNewAccount();
    if (visitor) r->isVisitor = true;
    r->account = account_;
    r->password = password_;
    r->nick = nickname;
    r->tell = tell;
    r->accountID = accountID_;
    store.addAccData();
    setStoredLoginType(GlobalDefine::LoginType::zxr);
    // With the wx data gone, a later hall login cannot fall into the wx case below.
    ctx_.wxUserInfor.reset();
  };
  if (isChangeAccount()) {
    setChangeAccount(false);
    storeNew(loginVisitor_, "", "");
    loginVisitor_ = false;
  } else if (iscreatAccount_) {
    iscreatAccount_ = false;
    storeNew(false, nick_, phone_);
  } else if (ctx_.wxUserInfor && !ctx_.wxUserInfor->openid.empty()) {
    AccountPtr r = store.getNewAccount();
    // A wx record keeps the openid as its account and the server's token as its password.
    r->account = ctx_.wxUserInfor->openid;
    r->password = token_;
    r->loginType = AccountRecord::kWx;
    r->accountID = accountID_;
    store.addAccData();
    ctx_.wxUserInfor->headImgUrl = headiconURL_;
    setStoredLoginType(GlobalDefine::LoginType::wx);
  }
}

// Each notice replaces the whole set. Entries that are not integers are skipped, so [3, "7", 3]
// leaves {3}, and a value that is not a list leaves the set empty.
void LoginController::onFuncSwitch(const engine::Value& msg) {
  std::set<int> open;
  if (const engine::Value& ids = msg["m_OpenNodeIDList"]; ids.isList())
    for (const engine::Value& id : ids.asList())
      if (id.isInt()) open.insert(static_cast<int>(id.asInt()));
  ctx_.funcOpenList = std::move(open);
  // Only the first notice moves the login scene on. The flag is set before the call, so a notice
  // arriving during loginSuccess cannot repeat it, and the switches are already in place for
  // whatever that call opens.
  if (!sceneHandedOver_) {
    sceneHandedOver_ = true;
    if (auto s = scene_.lock()) s->loginSuccess();
    scene_.reset();
  }
  ctx_.bus.sendMsg(MSG_FUNCSWITCH_UPDATE);
}

// Builds the inner request with the hall connection's own packing, then sends it as the payload of
// a relay message. The answer returns as CS_H2C_TransMsg_Ack, which
// PlayerDataController::onRelayAnswer unpacks.
void LoginController::requestApplyToken() {
  ConnectManager& cm = ctx_.network->connections();
  SocketUtil* hall = cm.connection(ConnectionId(kLobby));
  std::optional<std::string> body = hall ? hall->makePacket("CS_C2A_GetApplyToken_Req", {}, false) : std::nullopt;
  if (!body) {
    engine::log::warn("LoginController: no application token request without the hall connection");
    return;
  }
  cm.send2Server(kLobby, "CS_C2H_TransMsg_Req", {kTokenService, *body});
}

}  // namespace hall
