// The login-server protocol of LoginController: the requests of each login
// kind and the handling of the login server's answers.
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/WechatAuthorizeGate.h"
#include "app/hall/share/control/ShareQRcodeController.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/newHall/message/LoginController.h"
#include "app/newHall/message/PlayerDataController.h"
#include "engine/base/Log.h"
#include "engine/platform/Preferences.h"

namespace hall {
namespace {

constexpr std::string_view kLogin = "LOGIN_SERVER";
constexpr std::string_view kLobby = "LOBBY_SERVER";
constexpr std::size_t kProofDigits = 40;

// Accepts digits and both letter cases but no prefix: "0aF" passes, while "0x1f" fails on the x.
// An empty string is refused as well.
bool isHex(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

}  // namespace

// ---- requests ----

void LoginController::sendStep(std::string_view name, const engine::Value::List& values, Step step) {
  engine::log::print("LoginController: send", name);
  ConnectManager& cm = ctx_.network->connections();
  // The step is recorded before the request goes out, because takes() drops an answer whose step
  // is not current.
  attempt_ = Attempt{step};
  awaitingVerifiedLogin_ = false;
  // Comparing with true makes an unknown connection state count as down too.
  if (cm.isConnectSvr(kLogin) != true) {
    abandonAttempt("the login connection is down");
    return;
  }
  std::optional<SendResult> sent = cm.send2Server(kLogin, name, values);
  // An empty result is also unequal to Ok, so it ends the attempt like a failed send.
  if (sent != SendResult::Ok) {
    abandonAttempt("the request could not be sent");
    return;
  }
  armStepTimer();
}

// Replaces the running timer, so each step gets the full wait and a timer of the previous step
// cannot end the present one.
void LoginController::armStepTimer() {
  scheduler_.unschedule(stepTimer_);
  stepTimer_ = later(settings_.stepTimeoutSeconds, [this] { abandonAttempt("no answer in time"); });
}

// The common end of a login that broke off. Without an attempt, late answers are dropped by
// takes(), and the SRP state is abandoned so that its values are not carried into the next login.
void LoginController::abandonAttempt(std::string_view why) {
  engine::log::warn("LoginController: login attempt ended:", why);
  attempt_.reset();
  scheduler_.unschedule(stepTimer_);
  if (srp_) srp_->abandon();
  ctx_.network->connections().closeConnect(kLogin);
  ctx_.bus.sendMsg(MSG_ROMOVE_LOADING);
  reportLoginConnectionFailed();
}

// Opens the password login. Only the account and the public value A are sent; the password itself
// stays in password_ until onSrp1 digests it, so the caller must have set it before.
void LoginController::loginAccount(const std::string& accountName) {
  ctx_.bus.sendMsg(MSG_ADD_LOADING, kLoadingSeconds, std::string(kLoadingText));
  account_ = accountName;
  std::string a = srp_->generateA();
  sendStep("CS_C2L_LoginReq", {account_, a, getDeviceInfo(), "", kLoginModePassword}, Step::Srp1);
}

// The server chooses the account name, while the password comes from the new local record.
// onVisitorAck completes the record once the name is known.
void LoginController::registVisitorAccount() {
  AccountPtr r = gameDataCtl_->getNewAccount();
  sendStep("CS_C2L_CreateVisitorAccountReq", {r->password, getDeviceInfo()}, Step::Visitor);
}

// Needs a JSON record in which both zxruserid and zxruserkey are strings. Otherwise the player
// gets a message and no request is sent.
void LoginController::registOldPlatformAccount() {
  std::optional<std::string> text = userLoginInfor_ ? userLoginInfor_() : std::nullopt;
  std::optional<engine::Value> v;
  if (text && text->size() > 1) v = engine::Value::parseJson(*text);
  if (!v || !v->isRecord() || !(*v)["zxruserid"].isString() || !(*v)["zxruserkey"].isString()) {
    toast("获取旧平台账号信息失败，请联系客服");
    return;
  }
  account_ = (*v)["zxruserid"].asString();
  // Keeps at most 32 bytes, so a key of 40 characters loses its last 8 and a shorter one is
  // unchanged.
  password_ = (*v)["zxruserkey"].asString().substr(0, 32);
  nick_ = v->getString("zxruserNickName");
  sendStep("CS_C2L_RegisteOldPlatformAccountReq", {account_, nick_, password_, getDeviceInfo()}, Step::OldPlatform);
}

// This login takes a single request: onThirdPartyAck goes straight to the hall without the SRP
// steps.
void LoginController::loginByThirdParty(const std::string& thirdAccount, std::int64_t accountType,
                                        std::int64_t loginMode, const std::string& tokenText,
                                        const std::string& extension) {
  sendStep("CS_C2L_ThirdPartyAccLogin_Req",
           {thirdAccount, accountType, loginMode, tokenText, getDeviceInfo(), extension}, Step::ThirdParty);
}

// Pads the hex proof on the left to 40 digits, which keeps its numeric value: 38 digits get two
// zeros in front. Text of 40 digits or more is returned as it is.
std::string LoginController::addZero(std::string m1) {
  if (m1.size() < kProofDigits) m1.insert(0, kProofDigits - m1.size(), '0');
  return m1;
}

// ---- answers ----

bool LoginController::takes(std::initializer_list<Step> steps, const std::string& name) {
  if (attempt_) {
    for (Step s : steps)
      if (attempt_->step == s) return true;
  }
  engine::log::print("LoginController: dropped", name, "outside its step");
  return false;
}

void LoginController::loginNetMsgHandler(const std::string& name, const engine::Value& msg) {
  engine::log::print("LoginController: received", name);
  if (name == "CS_L2C_SRP6_1_Ack") {
    if (takes({Step::Srp1}, name)) onSrp1(msg);
  } else if (name == "CS_L2C_SRP6_3_Ack") {
    if (takes({Step::Srp3}, name)) onSrp3(msg);
  } else if (name == "CS_L2C_LoginAck") {
    // onLoginAck sets the flag when it asks for a verification after a proven login. A new request
    // clears it in sendStep, so the flag cannot outlive the login it belongs to.
    if (!attempt_ && awaitingVerifiedLogin_) {
      // The answer that follows a passed verification, on the same connection.
      awaitingVerifiedLogin_ = false;
      attempt_ = Attempt{Step::LoginAnswer, true};
    }
    // The server may refuse before the proofs are exchanged, so the two SRP steps accept a login
    // answer too. A success at those steps is turned down in onLoginAck.
    if (takes({Step::Srp1, Step::Srp3, Step::LoginAnswer}, name)) onLoginAck(msg);
  } else if (name == "CS_L2C_CreateVisitorAccountAck") {
    if (takes({Step::Visitor}, name)) onVisitorAck(msg);
  } else if (name == "CS_L2C_RegisteOldPlatformAccountAck") {
    if (takes({Step::OldPlatform}, name)) onOldPlatformAck(msg);
  } else if (name == "CS_L2C_ThirdPartyAccLogin_Ack") {
    if (takes({Step::ThirdParty}, name)) onThirdPartyAck(msg);
  } else if (name == "CS_S2C_MaintanenceInfo_Nty") {
    ctx_.bus.sendMsg(MSG_MAINTANENCE_INFO, msg);
  } else if (name == "CS_GetNoticeSMSAck") {
    ctx_.bus.sendMsg(MSG_SEND_YZM_ASK, msg.getInt("m_nRetCode", -1));
  } else if (name == "CS_L2C_CreatePhoneNumAccountAck") {
    onCreatePhoneAccountAck(msg);
  } else if (name == "CS_L2C_CreateAccountAck") {
    onCreateAccountAck(msg);
  }
}

void LoginController::onSrp1(const engine::Value& msg) {
  std::string salt = msg.getString("m_strSalt"), b = msg.getString("m_strSRPB");
  // Both values are checked before they reach the SRP calculation, and a missing field counts as
  // malformed.
  if (!isHex(salt) || !isHex(b)) {
    abandonAttempt("malformed CS_L2C_SRP6_1_Ack");
    return;
  }
  std::string digest = GameDataController::loginDigest(password_);
  std::optional<std::string> m1 = srp_->generateSessionKey(salt, b, digest);
  if (!m1) {
    abandonAttempt("unusable CS_L2C_SRP6_1_Ack");
    return;
  }
  // sendStep moves the attempt to Srp3, so a repeated first answer is dropped from here on.
  sendStep("CS_C2L_SRP6_2_Req", {addZero(std::move(*m1))}, Step::Srp3);
}

void LoginController::onSrp3(const engine::Value& msg) {
  // Shows that the server derived the same session key. Without it the login must not go on,
  // because onLoginAck accepts a success only with proofVerified set.
  if (!srp_->verifyM2(msg.getString("m_strSessionKey"))) {
    abandonAttempt("the server proof does not verify");
    return;
  }
  engine::log::print("LoginController: server proof verified");
  attempt_->step = Step::LoginAnswer;
  attempt_->proofVerified = true;
  // The login answer follows without another request, so sendStep does not arm the timer for it.
  armStepTimer();
}

// Moves from the login server to the hall. keep stores the fields of the answer and runs only once
// the address is accepted, so an unusable answer leaves the account state alone.
bool LoginController::handOver(const engine::Value& msg, const std::function<void()>& keep) {
  std::string host = msg.getString("m_strDomainName");
  std::int64_t hallPort = msg.getInt("m_nPort", -1);
  // The upper bound protects the cast to 16 bits below: 65536 would become port 0. A missing port
  // reads as -1 and is refused as well.
  if (host.empty() || hallPort <= 0 || hallPort > 65535 || host.find_first_of(" \t\r\n/") != std::string::npos) {
    abandonAttempt("unusable hall address in the login answer");
    return false;
  }
  attempt_.reset();
  scheduler_.unschedule(stepTimer_);
  keep();
  // Created once and before the hall connects, so its message callbacks are registered when the
  // first hall message arrives.
  if (!ctx_.globals.GlobalPlayerDataController) {
    ctx_.globals.GlobalPlayerDataController = std::make_shared<PlayerDataController>(ctx_);
    AppContext* c = &ctx_;
    // The share controller is looked up at each call, so it may be created or removed after this
    // point.
    ctx_.globals.GlobalPlayerDataController->checkQRCode = [c] {
      if (auto& qr = c->globals.g_ShareQRcodeController) qr->checkQRCode();
    };
  }
  domainName_ = host;
  // Must be set before connecting. A loopback connect reports at once, and loginLobby starts its
  // timeout only while this is true.
  hallPending_ = true;
  port_ = static_cast<std::uint16_t>(hallPort);
  ConnectManager& cm = ctx_.network->connections();
  // A hall connection of an earlier login keeps its old address: forget it.
  if (cm.connection(ConnectionId(kLobby)) && cm.isConnectSvr(kLobby) != true) cm.closeConnect(kLobby);
  engine::log::print("LoginController: connecting the hall server");
  cm.connect2Server(kLobby, domainName_, *port_);
  return true;
}

void LoginController::onLoginAck(const engine::Value& msg) {
  std::int64_t result = msg.getInt("m_nResult", -1);
  // A success counts only after onSrp3, or after a verification that followed a proven login.
  if (result == 0 && !attempt_->proofVerified) {
    abandonAttempt("a login answer without a verified server proof");
    return;
  }
  ctx_.bus.sendMsg(MSG_ROMOVE_LOADING);
  engine::log::print("LoginController: login answer", result);
  if (result == 0) {
    handOver(msg, [&] {
      loginKey_ = msg.getInt("m_nLoginKey");
      accountID_ = msg.getInt("m_nAccountID");
      // During a switch or a creation the newest record is the previous
      // account's; the new one takes the id at the hall login.
      if (!isChangeAccount() && !iscreatAccount_)
        if (AccountPtr newest = gameDataCtl_->getLastAccountData()) newest->accountID = accountID_;
    });
    return;
  }
  // Saved before the reset, since the verification branch below still needs it.
  const bool proofVerified = attempt_->proofVerified;
  attempt_.reset();
  scheduler_.unschedule(stepTimer_);
  std::int64_t reason = msg.getInt("m_nVerifyReason");
  FreezeVerifyController& verify = *ctx_.globals.GlobalVerifyController;
  if (result == -305) {
    ctx_.bus.sendMsg(MSG_ACCOUNT_FROZEN, msg);
    return;
  }
  if (reason == kVerifyFreeze || reason == kVerifyDevice) {
    // After a passed verification the server sends another login answer with no new proof.
    // Remembering the result here lets loginNetMsgHandler accept it.
    awaitingVerifiedLogin_ = proofVerified;
    if (!verify.getOpenViewFlag()) ctx_.bus.sendMsg(MSG_ACCOUNT_UNNORMAL, msg);
    return;
  }
  if (result == -2) {
    ctx_.bus.sendMsg(MSG_TIME_OUT_NOTICE);
    verify.updateOpenView(true);
  } else {
    ctx_.bus.sendMsg(MSG_SHOW_ERROR_TIPS, result);
  }
  // A failed switch falls back to the newest record, which still belongs to the previous account.
  if (result == -301 && isChangeAccount()) {
    if (AccountPtr newest = gameDataCtl_->getLastAccountData()) {
      account_ = newest->account;
      password_ = newest->password;
    }
  }
  // The guest offer is left out during a switch or a reconnect, where the player already has an
  // account.
  if ((result == -300 || result == -301) && !isChangeAccount() && !isReconnect() && officialChannel())
    showCreateVisitorAccountDlg();
}

void LoginController::onVisitorAck(const engine::Value& msg) {
  attempt_.reset();
  scheduler_.unschedule(stepTimer_);
  ctx_.bus.sendMsg(MSG_ROMOVE_LOADING);
  std::int64_t result = msg.getInt("m_nResult", -1);
  std::string name = msg.getString("m_strAccountName");
  AccountPtr cur = gameDataCtl_->getCurAccount();
  // A success needs both a name to store and a current record to put it in.
  if (result == 0 && (name.empty() || !cur)) {
    abandonAttempt("a guest account without a name");
    return;
  }
  if (result != 0) {
    engine::log::print("LoginController: guest account refused", result, "; asking again in 10 s");
    ctx_.bus.sendMsg(MSG_SHOW_ERROR_TIPS, result);
    // Goes back through start() and not straight to the request, so the login begins again from
    // its first step.
    later(kVisitorRetrySeconds, [this] { start(); });
    return;
  }
  cur->account = name;
  cur->isVisitor = true;
  gameDataCtl_->addAccData();
  // onSrp1 digests password_, so it must hold the new record's password before the login starts.
  password_ = cur->password;
  setStoredLoginType(GlobalDefine::LoginType::zxr);
  loginAccount(name);
}

void LoginController::onOldPlatformAck(const engine::Value& msg) {
  attempt_.reset();
  scheduler_.unschedule(stepTimer_);
  ctx_.bus.sendMsg(MSG_ROMOVE_LOADING);
  std::int64_t result = msg.getInt("m_nResult", -1);
  if (result != 0) {
    ctx_.bus.sendMsg(MSG_SHOW_ERROR_TIPS, result);
    return;
  }
  // The fields were set by registOldPlatformAccount. Saving them first gives onLoginAck a newest
  // record that can take the account id.
  AccountPtr r = gameDataCtl_->getNewAccount();
  r->account = account_;
  r->nick = nick_;
  r->password = password_;
  gameDataCtl_->addAccData();
  loginAccount(account_);
}

// Handles the answer to the single external request. On success the account, picture address and
// token are only kept in members; storeLoginRecord uses them once the hall has accepted the login.
void LoginController::onThirdPartyAck(const engine::Value& msg) {
  changeWxAcc_ = false;
  std::int64_t result = msg.getInt("m_nResult", -1);
  engine::log::print("LoginController: external login answer", result);
  if (result == 0) {
    handOver(msg, [&] {
      loginKey_ = msg.getInt("m_nLoginKey");
      accountID_ = msg.getInt("m_nAccountID");
      account_ = msg.getString("m_strAccount");
      headiconURL_ = msg.getString("m_strAvatarURL");
      token_ = msg.getString("m_strToken");
    });
    return;
  }
  attempt_.reset();
  scheduler_.unschedule(stepTimer_);
  bool official = officialChannel();
  switch (result) {
    case -305:
      ctx_.bus.sendMsg(MSG_ACCOUNT_FROZEN, msg);
      break;
    case -324:
      if (!official) {
        ctx_.bus.sendMsg(MSG_LOGIN_ERROR_CLOSE_GAME);
        break;
      }
      // The authorization may finish after this controller is gone, so the callback tests the weak
      // pointer before it touches any member.
      ctx_.wechatAuthorize->getWechatAuthorizeCode([this, alive = std::weak_ptr<bool>(alive_)](bool ok) {
        if (alive.expired()) return;
        if (ok) {
          if (ctx_.loginController) ctx_.loginController->login();
          return;
        }
        later(0.5, [this] { toast("微信授权失败，请退出游戏然后登录微信，微信登录成功后重新登录游戏！"); });
      });
      break;
    case -327:
      toast("您已登录，不要重复登录");
      break;
    case -328:
      if (official) {
        ctx_.bus.sendMsg(MSG_RE_BIND_WX);
      } else {
        ctx_.bus.sendMsg(MSG_SHOW_ERROR_TIPS, result);
      }
      break;
    default:
      if (!isChangeAccount() && !isReconnect() && official) showCreateVisitorAccountDlg();
      ctx_.bus.sendMsg(MSG_SHOW_ERROR_TIPS, result);
  }
}

}  // namespace hall
