/*
 * Sends the user centre's requests and turns their answers into broadcasts on the message bus.
 * Hall requests leave through sendLobby; those about SMS codes, phone accounts and password
 * recovery are handed to the login controller. The constructor ties each answer name to
 * netMsgHandler or LoginNetMsgHandler, which pass it on or let an on... method update the player
 * and the account store first. A phone binding and a password change remember what was typed until
 * the answer comes, so mark and clear let one of each run at a time. WeChat binding reports
 * through a stored callback instead, by way of tell.
 */
#include "app/newHall/message/UserCenterController.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/SocketTCP.h"
#include "app/hall/base/third/AliYunUtil.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/util/WechatAuthorizeGate.h"
#include "app/newHall/message/LoginController.h"
#include "app/newHall/message/LoginDeviceInfo.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "native/NativeBridge.h"

namespace hall {
namespace {

constexpr std::string_view kLobby = "LOBBY_SERVER";
constexpr std::string_view kLogin = "LOGIN_SERVER";
// The constructor registers exactly these names, so a hall answer needs both an entry here and a
// branch in netMsgHandler.
constexpr std::string_view kLobbyAnswers[] = {
    "CS_H2C_ModifyPassword_Ack",           "CS_H2C_ModifyNickName_Ack",
    "CS_H2C_ChangeAvatar_Ack",             "CS_H2C_ChangeAvatarFame_Ack",
    "CS_H2C_BindIDCard_Ack",               "CS_H2C_BindPhoneNumAck",
    "CS_H2C_ExchangeRes2OldPlatform_1_Ack", "CS_H2C_ExchangeRes2OldPlatform_2_Ack",
    "CS_H2C_GetExchangeRes2OldPlatformOrder_Ack", "CS_H2C_BindThirdPartyAcc_Ack"};
constexpr std::string_view kLoginAnswers[] = {"CS_L2C_FindPassword_1_Ack", "CS_L2C_FindPassword_2_Ack"};

// Login-server and hall servers of requestRegisterVerifyCode.
constexpr std::int64_t kOnHall = 1, kOnLogin = 2;

}  // namespace

// ---- requests ----

bool UserCenterController::getSmsNotice(std::string_view phone, std::int64_t noticeType) {
  LoginController* lc = ctx_.loginController.get();
  std::int64_t server;
  // The notice type alone picks the server. An unknown type stops here, before the login
  // controller is looked up, so nothing is requested for it.
  switch (noticeType) {
    case GETNOTICETYPE::ZhuCe:
    case GETNOTICETYPE::ZhaoHui: server = kOnLogin; break;
    case GETNOTICETYPE::BangDing:
    case GETNOTICETYPE::YinHangMiMa:
    case GETNOTICETYPE::DengLuMiMa: server = kOnHall; break;
    default:
      engine::log::print("UserCenterController: no SMS code of notice type", noticeType);
      return false;
  }
  if (!lc) {
    engine::log::warn("UserCenterController: no login controller for the SMS code");
    return false;
  }
  // Taken before the request is handed over, so it tells whether the hall was connected at the
  // time of the call, not whether a code was sent. The login controller gets the request either
  // way; for a login-server type the result is true without looking at a connection.
  const bool out = server == kOnLogin || ctx_.network->connections().isConnectSvr(kLobby) == true;
  lc->requestRegisterVerifyCode(noticeType, std::string(phone), server);
  return out;
}

// Converts the guest under the nickname the player has now. Without a login controller nothing is
// sent and the caller is not told.
void UserCenterController::RegularAccountByPhone(std::string_view phone, std::string_view password,
                                                 std::string_view code) {
  if (LoginController* lc = ctx_.loginController.get())
    lc->becomeRegularAccountReq(2, "", std::string(phone), std::string(password), std::string(code),
                                ctx_.player.getNickName());
}

void UserCenterController::changeHeadIcon(std::int64_t avatarId, std::optional<std::int64_t> option,
                                          std::optional<std::int64_t> thirdType) {
  // A missing option and 0 are the same case, and thirdType is then ignored: avatar 5 alone sends
  // {5, 0, 0}. With option 1 and no thirdType it sends {5, 1, 0}, so the request has three values
  // in both cases.
  if (!option || *option == 0)
    sendLobby("CS_C2H_ChangeAvatar_Req", {avatarId, 0, 0});
  else
    sendLobby("CS_C2H_ChangeAvatar_Req", {avatarId, *option, thirdType.value_or(0)});
}

void UserCenterController::changeHeadFrame(std::int64_t frameId) {
  sendLobby("CS_C2H_ChangeAvatarFame_Req", {frameId});
}

void UserCenterController::changeNickname(std::string_view nickname, std::int64_t costType) {
  std::int64_t item = costType;
  // Only 1, 2 and 3 are translated; other values pass through as item ids. Cost type 2 sends
  // 10001, while 207 given directly sends 207, the same as cost type 3.
  if (costType == 1) item = kCostGold;
  else if (costType == 2) item = kCostDiamond;
  else if (costType == 3) item = kCostRenameCard;
  sendLobby("CS_C2H_ModifyNickName_Req", {engine::Value(nickname), item});
}

void UserCenterController::bindingPhone(std::string_view phone, std::string_view smsCode) {
  // The mark comes before the number is stored. The other way round, a refused second call would
  // overwrite the number that the pending answer is about to write into the account record.
  if (!mark(bindPhoneMark_, "phone binding")) return;
  tempPhone_ = phone;
  sendLobby("CS_C2H_BindPhoneNumReq", {engine::Value(phone), engine::Value(smsCode)});
}

void UserCenterController::bindingID(std::string_view idCard, std::string_view realName) {
  sendLobby("CS_C2H_BindIDCard_Req", {engine::Value(idCard), engine::Value(realName)});
}

// The answer carries no password that onModifyPassword reads, so the new one is kept here for the
// account store. As in bindingPhone, a refused call must leave the remembered value alone. The
// request's order is old password, SMS code, new password, which differs from the parameter order.
void UserCenterController::changeLoginPwd(std::string_view oldPwd, std::string_view newPwd,
                                          std::string_view smsCode) {
  if (!mark(pwdMark_, "password change")) return;
  tempNewPwd_ = newPwd;
  sendLobby("CS_C2H_ModifyPassword_Req", {engine::Value(oldPwd), engine::Value(smsCode), engine::Value(newPwd)});
}

void UserCenterController::registPhoneAccount(std::string_view phone, std::string_view password,
                                              std::string_view code) {
  if (LoginController* lc = ctx_.loginController.get())
    lc->registPhoneAccount(std::string(phone), std::string(password), "", std::string(code));
}

void UserCenterController::switchAccountByPwd(std::string_view account, std::string_view password) {
  if (LoginController* lc = ctx_.loginController.get()) lc->switchAccount(std::string(account), std::string(password));
}

void UserCenterController::checkoutRewards() { sendLobby("CS_C2H_ExchangeRes2OldPlatform_1_Req"); }

void UserCenterController::applyExchangeRewards() { sendLobby("CS_C2H_ExchangeRes2OldPlatform_2_Req"); }

void UserCenterController::queryApplyRewards() { sendLobby("CS_C2H_GetExchangeRes2OldPlatformOrder_Req", {1, 999}); }

void UserCenterController::bingdingWx(std::function<void(int outcome)> callback) {
  // Stored before anything can fail, so that a client without the authorisation gate still reports
  // kNoAuthorisation to this caller.
  bindwxCallback_ = std::move(callback);
  if (!ctx_.wechatAuthorize) {
    engine::log::error("UserCenterController: no WeChat authorisation in this client");
    tell(kNoAuthorisation);
    return;
  }
  // The authorisation finishes later, perhaps after this object is gone. alive_ is the one owner
  // of its flag, so the weak pointer expires with the controller, and it must be tested before any
  // member is touched.
  ctx_.wechatAuthorize->getWechatAuthorizeCode([this, alive = std::weak_ptr<bool>(alive_)](bool ok) {
    if (alive.expired()) return;
    if (!ok) {
      tell(kNoAuthorisation);
      return;
    }
    sendWechatBinding();
  });
}

void UserCenterController::updataThirdPartyHeadIcon(std::int64_t accountId, std::int64_t avatarId,
                                                    const std::string& localPath) {
  if (!ctx_.aliYun) {
    ctx_.showToast(kUploadFailedToast);
    return;
  }
  // Account 1001 with avatar 7 gives the folder path followed by "1001/7.jpg". The folder has to
  // bring its own trailing slash, as none is added here.
  const std::string key =
      ctx_.aliYun->headPathFolder() + std::to_string(accountId) + "/" + std::to_string(avatarId) + ".jpg";
  // Runs when the upload ends, so it guards against a destroyed controller in the same way as
  // bingdingWx. The avatar change is asked for only after a result of 1; a failed upload ends with
  // a toast and leaves the avatar as it was.
  AliYunUtil::Done done = [this, alive = std::weak_ptr<bool>(alive_)](int result) {
    if (alive.expired()) return;
    if (result != 1) {
      ctx_.showToast(kUploadFailedToast);
      return;
    }
    // Stays empty without design data or when the lookup finds no login type. The image is already
    // uploaded by then, but no avatar change is sent.
    std::optional<std::int64_t> type;
    if (ctx_.design) type = ToolKit::getThirdLoginType(ctx_.conf, *ctx_.design, ctx_.bridge->targetPlatform());
    if (!type) {
      ctx_.showToast(kNoLoginTypeToast);
      return;
    }
    // Option 1 is not zero, so changeHeadIcon takes its second branch and the login type goes out
    // as the third value.
    changeHeadIcon(ctx_.player.getNextUploadAvatarID(), 1, *type);
  };
  ctx_.aliYun->uploadFile(key, localPath, std::move(done));
}

void UserCenterController::findPwdCheckPhone(std::string_view phone) {
  if (LoginController* lc = ctx_.loginController.get()) lc->findPwdCheckPhone(std::string(phone));
}

void UserCenterController::findPwdResetPwd(std::string_view phone, std::string_view newPwd, std::string_view code) {
  if (LoginController* lc = ctx_.loginController.get())
    lc->findPwdResetPwd(std::string(phone), std::string(newPwd), std::string(code));
}

// ---- construction and the sends ----

UserCenterController::UserCenterController(AppContext& ctx) : ctx_(ctx) {
  // The network must exist before this controller is made, since its dispatcher is used at once
  // and without a check.
  TotalController& tc = ctx_.network->dispatcher();
  for (std::string_view name : kLobbyAnswers)
    tc.registerNetMsgCallback(netOwner_, ConnectionId(kLobby), name,
                              [this](const std::string& n, const engine::Value& msg, std::int64_t) { netMsgHandler(n, msg); });
  for (std::string_view name : kLoginAnswers)
    tc.registerNetMsgCallback(netOwner_, ConnectionId(kLogin), name, [this](const std::string& n, const engine::Value& msg,
                                                                            std::int64_t) { LoginNetMsgHandler(n, msg); });
  // A closed hall connection answers nothing more: the marks go with it.
  ctx_.bus.addMsgCallBack(busOwner_, MSG_SOCKET_CONNECTION_EVENT, [this](std::string_view, const MsgArgs& args) {
    // The event's arguments are the connection name and then the event. Other connections are
    // ignored, because both marked requests travel over the hall connection.
    if (args.size() < 2 || args[0] != engine::Value(kLobby)) return;
    const engine::Value& event = args[1];
    if (event == engine::Value(SocketTCP::EVENT_CLOSED) || event == engine::Value(SocketTCP::EVENT_CLOSE)) {
      clear(bindPhoneMark_);
      clear(pwdMark_);
    }
  });
}

// The timers started by mark hold references to these two members, so they have to be cancelled
// before the members go.
UserCenterController::~UserCenterController() {
  clear(bindPhoneMark_);
  clear(pwdMark_);
}

// Claims the slot for one request and returns false while an earlier one holds it. The running
// timer is itself the mark: it is set when the request goes out and empties itself after
// kInFlightSeconds if no answer comes. Without a director no timer starts, so nothing is held
// back.
bool UserCenterController::mark(InFlight& m, std::string_view what) {
  if (m.timer) {
    engine::log::print("UserCenterController: a", what, "is unanswered; this one is not sent");
    return false;
  }
  if (ctx_.director)
    m.timer = ctx_.director->scheduler().scheduleOnce([&m](float) { m.timer = {}; }, kInFlightSeconds);
  return true;
}

// Cancelling matters as much as emptying the handle. Take a request sent at 0 s and answered at 3
// s, with the next one sent at 4 s: the old timer, left running, would free the slot at 10 s, only
// 6 s into the second request. Clearing an empty mark does nothing.
void UserCenterController::clear(InFlight& m) {
  if (m.timer && ctx_.director) ctx_.director->scheduler().unschedule(m.timer);
  m.timer = {};
}

void UserCenterController::sendLobby(std::string_view name, const engine::Value::List& values) {
  ctx_.network->connections().send2Server(kLobby, name, values);
}

// Reached only after a successful authorisation. The platform is settled first, so an unsupported
// one is reported to the callback and sends nothing.
void UserCenterController::sendWechatBinding() {
  const int target = ctx_.bridge->targetPlatform();
  int platformFlag;
  if (target == native::TargetPlatform::Android) {
    platformFlag = 1;
  } else if (native::isIos(target)) {
    platformFlag = 0;
  } else {
    // The caller waits for an outcome: without one it would wait forever.
    engine::log::print("UserCenterController: no WeChat binding on this platform");
    tell(kNoAuthorisation);
    return;
  }
  // Falls back to a default record when no WeChat information is stored, so the request always has
  // all five values.
  const WxUserInfor wx = ctx_.wxUserInfor.value_or(WxUserInfor{});
  engine::Value device = ctx_.loginController ? ctx_.loginController->getDeviceInfo() : buildDeviceInfo(ctx_);
  // The refresh token travels inside a record dumped to text, as one string value of the request.
  std::string extend = engine::Value::record({{"refresh_token", wx.refresh_token}}).dump();
  sendLobby("CS_C2H_BindThirdPartyAcc_Req",
            {engine::Value(wx.openid), platformFlag, engine::Value(wx.token), std::move(device), engine::Value(extend)});
}

// ---- answers ----

void UserCenterController::netMsgHandler(const std::string& name, const engine::Value& msg) {
  // An answer without m_nRetCode reads as -1, which counts as a failure since only 0 is success.
  const std::int64_t code = msg.getInt("m_nRetCode", -1);
  if (name == "CS_H2C_ChangeAvatar_Ack") {
    ctx_.bus.sendMsg(MSG_CHANGE_HEADICON_ASK, msg);
  } else if (name == "CS_H2C_ModifyNickName_Ack") {
    ctx_.bus.sendMsg(MSG_CHANGE_NICKNAME_SUCCES, code);
  } else if (name == "CS_H2C_ChangeAvatarFame_Ack") {
    ctx_.bus.sendMsg(MSG_CHANGE_HEADFRAME_ASK, msg);
  } else if (name == "CS_H2C_BindPhoneNumAck") {
    onBindPhone(msg);
  } else if (name == "CS_H2C_ModifyPassword_Ack") {
    onModifyPassword(msg);
  } else if (name == "CS_H2C_BindIDCard_Ack") {
    ctx_.bus.sendMsg(MSG_BINDING_ID_SUCCES, code);
  } else if (name == "CS_H2C_ExchangeRes2OldPlatform_1_Ack") {
    // The message is wrapped under "_data" here but under "__data", with two underscores, for the
    // order query below. Listeners read those exact keys, so the two cannot be swapped or unified
    // on this side alone.
    ctx_.bus.sendMsg(MSG_CHECKOUT_REWARDS_SUCCESS, engine::Value::record({{"_data", msg}}));
  } else if (name == "CS_H2C_ExchangeRes2OldPlatform_2_Ack") {
    ctx_.bus.sendMsg(MSG_APPLY_EXCHANG_REWARDS_SUCCESS, code);
  } else if (name == "CS_H2C_GetExchangeRes2OldPlatformOrder_Ack") {
    ctx_.bus.sendMsg(MSG_QUERY_REWARDS_STATUS_SUCCES, engine::Value::record({{"__data", msg}}));
  } else if (name == "CS_H2C_BindThirdPartyAcc_Ack") {
    onBindWechat(msg);
  }
}

// Both recovery answers are broadcast whole, result included; nothing is stored here, so the
// listener judges the result.
void UserCenterController::LoginNetMsgHandler(const std::string& name, const engine::Value& msg) {
  if (name == "CS_L2C_FindPassword_1_Ack") {
    ctx_.bus.sendMsg(MSG_FINDPWD_CHECK_PHONE_ASK, msg);
  } else if (name == "CS_L2C_FindPassword_2_Ack") {
    ctx_.bus.sendMsg(MSG_FINDPWD_RESET_ASK, msg);
  }
}

void UserCenterController::onBindPhone(const engine::Value& msg) {
  // Freed before the result is read, so a refused binding can be tried again at once.
  clear(bindPhoneMark_);
  const std::int64_t code = msg.getInt("m_nRetCode", -1);
  if (code == 0) {
    ctx_.player.applyBindPhoneAck(msg);
    // Null without a login controller or a current account. The player is updated all the same,
    // and only the saved record is skipped.
    AccountPtr record = ctx_.loginController ? ctx_.loginController->gameDataCtl().getCurAccount() : nullptr;
    if (record) {
      // The number comes from bindingPhone's copy. The record stops being a guest's and is then
      // written through addAccData; changing the fields alone would not save them.
      record->tell = tempPhone_;
      record->isVisitor = false;
      ctx_.loginController->gameDataCtl().addAccData();
    }
  }
  ctx_.bus.sendMsg(MSG_BIND_PHONE_SUCCESS, engine::Value::record({{"m_nRetCode", code}}));
}

// The store turns the typed password into its login digest as it writes.
void UserCenterController::onModifyPassword(const engine::Value& msg) {
  // As with phone binding, any answer frees the slot, even one that changes nothing.
  clear(pwdMark_);
  const std::int64_t code = msg.getInt("m_nRetCode", -1);
  if (code == 0 && ctx_.loginController) {
    GameDataController& store = ctx_.loginController->gameDataCtl();
    if (AccountPtr record = store.getCurAccount()) {
      record->password = tempNewPwd_;
      store.addAccData();
    }
  }
  // Dropped after success and failure alike, but only once the record has taken its copy.
  tempNewPwd_.clear();
  ctx_.bus.sendMsg(MSG_CHANGE_LOGIN_PWD_SUCCES, code);
}

void UserCenterController::onBindWechat(const engine::Value& msg) {
  // A missing m_nResult reads as -1 and so as a failure. The callback hears 1 for -326 and the
  // plain code for others, such as -5 for -5, while the error tip gets the server's own code in
  // both cases.
  const std::int64_t result = msg.getInt("m_nResult", -1);
  if (result != 0) {
    // Told before the tip, so a caller can react before the alert shows.
    tell(result == kBoundElsewhere ? kOtherPlayer : static_cast<int>(result));
    ctx_.bus.sendMsg(MSG_SHOW_ERROR_TIPS, result);
    return;
  }
  // Later steps write into this record, so one is created when none exists; its openid is then the
  // default one.
  if (!ctx_.wxUserInfor) ctx_.wxUserInfor.emplace();
  WxUserInfor& wx = *ctx_.wxUserInfor;
  std::optional<std::int64_t> type;
  if (ctx_.design) type = ToolKit::getThirdLoginType(ctx_.conf, *ctx_.design, ctx_.bridge->targetPlatform());
  ctx_.player.applyBindThirdPartyAck(msg, type, wx.openid);
  ctx_.bus.sendMsg(MSG_FUNCSWITCH_UPDATE);
  // The answer's token replaces the one that was sent. This must precede the store update below,
  // which saves wx.token as the record's password for later logins.
  wx.token = msg.getString("m_strToken");
  wx.headImgUrl = msg.getString("m_strAvatarURL");
  if (ctx_.loginController) {
    GameDataController& store = ctx_.loginController->gameDataCtl();
    if (AccountPtr record = store.getCurAccount()) {
      record->account = wx.openid;
      record->password = wx.token;
      // The login type has to change along with the account and password: LoginLayer uses a saved
      // openid and token only when the record is marked kWx.
      record->loginType = AccountRecord::kWx;
      store.addAccData();
    }
  }
  if (ctx_.userDefault) ToolKit::setLoginType(*ctx_.userDefault, GlobalDefine::LoginType::wx);
  ctx_.showToast(kBoundToast);
  // Told last, so the callback finds the player, the account store and the login type already
  // updated.
  tell(kBound);
}

void UserCenterController::tell(int outcome) {
  // Calls a copy, because the callback may start another binding and so replace bindwxCallback_
  // while it is still running. An empty callback is skipped. The stored one is kept after the
  // call.
  if (std::function<void(int)> callback = bindwxCallback_) callback(outcome);
}

}  // namespace hall
