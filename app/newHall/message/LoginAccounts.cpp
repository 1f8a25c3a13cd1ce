// The account services of LoginController: SMS codes, phone and name
// accounts, a guest made regular, the two find-password steps, a reset
// password stored, and the switch to another account. Requests of the login
// server connect it first when it is not up; their answers are broadcasts.
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/newHall/message/LoginController.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

constexpr std::string_view kLogin = "LOGIN_SERVER";
constexpr std::string_view kLobby = "LOBBY_SERVER";
constexpr std::int64_t kMobileTerminal = 2;
constexpr int kRegularByPhone = 2;

}  // namespace

// The sender takes no arguments because it may run much later, so callers put its values into
// members first. With the connection up it runs at once; otherwise the connected event runs it in
// place of start(), and a failed connect discards it.
void LoginController::deferToLogin(void (LoginController::*sender)()) {
  if (ctx_.network->connections().isConnectSvr(kLogin) == true) {
    (this->*sender)();
    return;
  }
  // One deferred request at a time: a later one replaces it.
  accountCallBack_ = [this, sender] { (this->*sender)(); };
  login();
}

// Only the message name is logged, because the values can hold passwords and SMS codes. A failed
// send is just a warning: no attempt is started and no step timer runs for these requests.
void LoginController::sendOnLogin(std::string_view name, const engine::Value::List& values) {
  engine::log::print("LoginController: send", name);
  if (ctx_.network->connections().send2Server(kLogin, name, values) != SendResult::Ok)
    engine::log::warn("LoginController:", name, "could not be sent");
}

// ---- SMS codes ----

void LoginController::requestRegisterVerifyCode(std::int64_t purpose, const std::string& phoneNumber,
                                                std::optional<std::int64_t> server) {
  // With no server or 1 the request goes straight out on the hall connection; a 2, for example,
  // takes the deferred way through getSmsNotice(), which can open the login connection first.
  if (!server || *server == 1) {
    engine::log::print("LoginController: send CS_GetNoticeSMSReq on the hall");
    ctx_.network->connections().send2Server(kLobby, "CS_GetNoticeSMSReq", {purpose, phoneNumber, kMobileTerminal});
    return;
  }
  getSmsNotice(purpose, phoneNumber);
}

void LoginController::getSmsNotice(std::int64_t purpose, const std::string& phoneNumber) {
  pending_.smsType = purpose;
  pending_.smsPhone = phoneNumber;
  deferToLogin(&LoginController::getSmsNoticeCallback);
}

void LoginController::getSmsNoticeCallback() {
  // The loading dialog is asked for here and not in getSmsNotice(), so it appears when the request
  // is sent, not while the connection is still being made.
  ctx_.bus.sendMsg(MSG_ADD_LOADING, kLoadingSeconds, std::string(kLoadingText));
  sendOnLogin("CS_GetNoticeSMSReq", {pending_.smsType, pending_.smsPhone, kMobileTerminal});
}

// ---- creating accounts ----

void LoginController::registPhoneAccount(const std::string& phoneNumber, const std::string& pwd,
                                         const std::string& nickname, const std::string& code) {
  account_ = phoneNumber;
  phone_ = phoneNumber;
  nick_ = nickname;
  password_ = pwd;
  pending_.createCode = code;
  // Once the account exists the client logs in anew, and this flag makes start() use account_
  // instead of the stored login type. The answer handler clears it on a refusal.
  iscreatAccount_ = true;
  deferToLogin(&LoginController::registPhoneAccountCallback);
}

void LoginController::registPhoneAccountCallback() {
  sendOnLogin("CS_C2L_CreatePhoneNumAccountReq", {phone_, password_, nick_, pending_.createCode, getDeviceInfo()});
}

void LoginController::registAccount(const std::string& accountName, const std::string& nickname,
                                    const std::string& pwd) {
  account_ = accountName;
  nick_ = nickname;
  password_ = pwd;
  iscreatAccount_ = true;
  deferToLogin(&LoginController::registAccountCallback);
}

void LoginController::registAccountCallback() {
  sendOnLogin("CS_C2L_CreateAccountReq", {account_, nick_, password_, getDeviceInfo()});
}

// The logout goes out first because it needs the hall connection that is closed next. closeTimes_
// restarts at 0 so that onCallbackReConnect() has its full number of tries before it calls
// login().
void LoginController::logoutAndLogInAgain() {
  ConnectManager& cm = ctx_.network->connections();
  cm.send2Server(kLobby, "CS_C2H_LogoutRep");
  ctx_.network->dispatcher().stopToSendHallPing();
  cm.closeConnect(kLobby);
  cm.closeConnect(kLogin);
  closeTimes_ = 0;
  later(kTeardownCheckSeconds, [this] { onCallbackReConnect(); });
}

void LoginController::onCreatePhoneAccountAck(const engine::Value& msg) {
  // A missing result reads as -1 and so counts as a refusal, never as the success value 0.
  std::int64_t result = msg.getInt("m_nResult", -1);
  engine::log::print("LoginController: phone account answer", result);
  pending_.createCode.clear();
  if (result == 0) {
    logoutAndLogInAgain();
  } else {
    // A refused creation must not make the next start log in with it.
    iscreatAccount_ = false;
  }
  ctx_.bus.sendMsg(MSG_CREAT_PHONE_ACCOUNT, result);
}

void LoginController::onCreateAccountAck(const engine::Value& msg) {
  std::int64_t result = msg.getInt("m_nResult", -1);
  engine::log::print("LoginController: name account answer", result);
  ConnectManager& cm = ctx_.network->connections();
  // A success is handled by what is connected. With the hall up, both connections are closed and
  // the login starts over; with only the login server up, the account is stored and logged in on
  // that same connection; with neither, only the broadcast below follows.
  if (result != 0) {
    iscreatAccount_ = false;
  } else if (cm.isConnectSvr(kLobby) == true) {
    logoutAndLogInAgain();
  } else if (cm.isConnectSvr(kLogin) == true) {
    AccountPtr r = gameDataCtl_->getNewAccount();
    r->account = account_;
    r->password = password_;
    gameDataCtl_->addAccData();
    setStoredLoginType(GlobalDefine::LoginType::zxr);
    loginAccount(account_);
  }
  ctx_.bus.sendMsg(MSG_CREAT_NAME_ACCOUNT, result);
}

// ---- a guest made regular ----

void LoginController::becomeRegularAccountReq(int type, const std::string& accountName,
                                              const std::string& phoneNumber, const std::string& pwd,
                                              const std::string& code, const std::string& nickname) {
  // Kept because onBecomeRegularAck() reads only a result code from the answer and must still know
  // which kind of change was asked for.
  regularType_ = type;
  // By name the account is the new name; the phone number alone would
  // leave it empty for the next hall login.
  account_ = type == kRegularByPhone ? phoneNumber : accountName;
  phone_ = phoneNumber;
  password_ = pwd;
  nick_ = nickname;
  engine::log::print("LoginController: send CS_C2H_BecomeRegularAccountReq");
  ctx_.network->connections().send2Server(kLobby, "CS_C2H_BecomeRegularAccountReq",
                                          {type, accountName, phoneNumber, pwd, code});
}

void LoginController::onBecomeRegularAck(const engine::Value& msg) {
  std::int64_t result = msg.getInt("m_nRetCode", -1);
  if (result != 0) {
    ctx_.bus.sendMsg(MSG_BECOME_REGULAR_ACCOUNT, result);
    return;
  }
  // Set before the broadcast, so listeners that look at the player find the regular state already
  // in place.
  ctx_.player.setIsRegularAccount(1);
  ctx_.bus.sendMsg(MSG_BECOME_REGULAR_ACCOUNT, 0);
  setStoredLoginType(GlobalDefine::LoginType::zxr);
  AccountPtr cur = gameDataCtl_->getCurAccount();
  if (regularType_ != kRegularByPhone || !cur) return;
  cur->account = phone_;
  cur->tell = phone_;
  cur->isVisitor = false;
  cur->nick = nick_;
  cur->password = password_;
  gameDataCtl_->addAccData();
}

// ---- finding a lost password ----

void LoginController::findPwdCheckPhone(const std::string& phoneNumber) {
  pending_.findPhone = phoneNumber;
  deferToLogin(&LoginController::onFindPwdCheckPhone);
}

void LoginController::onFindPwdCheckPhone() { sendOnLogin("CS_C2L_FindPassword_1_Req", {pending_.findPhone}); }

void LoginController::findPwdResetPwd(const std::string& phoneNumber, const std::string& newPwd,
                                      const std::string& code) {
  // The three values wait in pending_ until the sender runs, which is either now or when the login
  // connection comes up.
  pending_.resetPhone = phoneNumber;
  pending_.resetPwd = newPwd;
  pending_.resetCode = code;
  deferToLogin(&LoginController::onFindpwdResetPwd);
}

void LoginController::onFindpwdResetPwd() {
  sendOnLogin("CS_C2L_FindPassword_2_Req", {pending_.resetPhone, pending_.resetPwd, pending_.resetCode});
  // The new password and the code are wiped as soon as the send was tried, even if it failed, so
  // another try must go through findPwdResetPwd() with fresh values. The phone number stays.
  pending_.resetPwd.clear();
  pending_.resetCode.clear();
}

// Sets the members as well as the stored record: loginWithCurrentCredentials() logs in from
// account_, while a later start() with type zxr reads the store.
void LoginController::saveAccountForResetPwd(const std::string& accountName, const std::string& pwd) {
  account_ = accountName;
  password_ = pwd;
  AccountPtr r = gameDataCtl_->getNewAccount();
  r->account = accountName;
  r->password = pwd;
  gameDataCtl_->addAccData();
}

void LoginController::loginWithCurrentCredentials() {
  setStoredLoginType(GlobalDefine::LoginType::zxr);
  // Installed before login(), so that the connected event finds it and logs in account_ directly
  // instead of letting start() choose a kind.
  onNextLoginConnect([this] { loginAccount(account_); });
  login();
}

// ---- switching to another account ----

void LoginController::switchAccount(const std::string& accountName, const std::string& pwd) {
  account_ = accountName;
  password_ = pwd;
  if (accountName == ctx_.player.getAccountName()) {
    ctx_.bus.sendMsg(MSG_SHOW_ERROR_TIPS, kTipSameAccount);
    // Left set, the flag would keep the hall reconnect off.
    setChangeAccount(false);
    return;
  }
  // Must be set before teardown(), which can call login() at once: on the official channel start()
  // checks this flag ahead of the stored type and then uses the account_ set above.
  setChangeAccount(true);
  for (const AccountPtr& r : gameDataCtl_->getAllAccounts())
    if (r->account == accountName && r->isVisitor == true) loginVisitor_ = true;
  teardown();
}

}  // namespace hall
