#include "app/newHall/message/UserCenterController.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/WechatAuthorizeGate.h"
#include "app/newHall/message/LoginController.h"
#include "app/newHall/message/LoginDeviceInfo.h"
#include "engine/base/Log.h"
#include "native/NativeBridge.h"

namespace hall {
namespace {

constexpr std::string_view kLobby = "LOBBY_SERVER";
constexpr std::string_view kHandled[] = {"CS_H2C_BindPhoneNumAck", "CS_H2C_BindThirdPartyAcc_Ack"};

}  // namespace

UserCenterController::UserCenterController(AppContext& ctx) : ctx_(ctx) {
  TotalController& tc = ctx_.network->dispatcher();
  for (std::string_view name : kHandled)
    tc.registerNetMsgCallback(netOwner_, ConnectionId(kLobby), name,
                              [this](const std::string& n, const engine::Value& msg, std::int64_t) { netMsgHandler(n, msg); });
}

void UserCenterController::bindingPhone(std::string_view phone, std::string_view smsCode) {
  tempPhone_ = phone;
  ctx_.network->connections().send2Server(kLobby, "CS_C2H_BindPhoneNumReq",
                                          {engine::Value(phone), engine::Value(smsCode)});
}

void UserCenterController::bingdingWx(std::function<void(int outcome)> callback) {
  bindwxCallback_ = std::move(callback);
  if (!ctx_.wechatAuthorize) {
    engine::log::error("UserCenterController: no WeChat authorisation in this client");
    tell(kNoAuthorisation);
    return;
  }
  ctx_.wechatAuthorize->getWechatAuthorizeCode([this, alive = std::weak_ptr<bool>(alive_)](bool ok) {
    if (alive.expired()) return;
    if (!ok) {
      tell(kNoAuthorisation);
      return;
    }
    sendWechatBinding();
  });
}

void UserCenterController::sendWechatBinding() {
  const int target = ctx_.bridge->targetPlatform();
  int platformFlag;
  if (target == native::TargetPlatform::Android) {
    platformFlag = 1;
  } else if (native::isIos(target)) {
    platformFlag = 0;
  } else {
    engine::log::print("UserCenterController: no WeChat binding on this platform");
    return;
  }
  const WxUserInfor wx = ctx_.wxUserInfor.value_or(WxUserInfor{});
  engine::Value device = ctx_.loginController ? ctx_.loginController->getDeviceInfo() : buildDeviceInfo(ctx_);
  std::string extend = engine::Value::record({{"refresh_token", wx.refresh_token}}).dump();
  ctx_.network->connections().send2Server(
      kLobby, "CS_C2H_BindThirdPartyAcc_Req",
      {engine::Value(wx.openid), platformFlag, engine::Value(wx.token), std::move(device), engine::Value(extend)});
}

void UserCenterController::netMsgHandler(const std::string& name, const engine::Value& msg) {
  if (name == "CS_H2C_BindPhoneNumAck") {
    onBindPhone(msg);
  } else if (name == "CS_H2C_BindThirdPartyAcc_Ack") {
    onBindWechat(msg);
  }
}

void UserCenterController::onBindPhone(const engine::Value& msg) {
  const std::int64_t code = msg.getInt("m_nRetCode", -1);
  if (code == 0) {
    ctx_.player.applyBindPhoneAck(msg);
    AccountPtr record = ctx_.loginController ? ctx_.loginController->gameDataCtl().getCurAccount() : nullptr;
    if (record) {
      record->tell = tempPhone_;
      record->isVisitor = false;
      ctx_.loginController->gameDataCtl().addAccData();
    }
  }
  ctx_.bus.sendMsg(MSG_BIND_PHONE_SUCCESS, engine::Value::record({{"m_nRetCode", code}}));
}

void UserCenterController::onBindWechat(const engine::Value& msg) {
  const std::int64_t result = msg.getInt("m_nResult", -1);
  if (result != 0) {
    // Told before the tip, so a caller can react before the alert shows.
    tell(result == kBoundElsewhere ? kOtherPlayer : static_cast<int>(result));
    ctx_.bus.sendMsg(MSG_SHOW_ERROR_TIPS, result);
    return;
  }
  if (!ctx_.wxUserInfor) ctx_.wxUserInfor.emplace();
  WxUserInfor& wx = *ctx_.wxUserInfor;
  std::optional<std::int64_t> type;
  if (ctx_.design) type = ToolKit::getThirdLoginType(ctx_.conf, *ctx_.design, ctx_.bridge->targetPlatform());
  ctx_.player.applyBindThirdPartyAck(msg, type, wx.openid);
  ctx_.bus.sendMsg(MSG_FUNCSWITCH_UPDATE);
  wx.token = msg.getString("m_strToken");
  wx.headImgUrl = msg.getString("m_strAvatarURL");
  if (ctx_.loginController) {
    GameDataController& store = ctx_.loginController->gameDataCtl();
    if (AccountPtr record = store.getCurAccount()) {
      record->account = wx.openid;
      record->password = wx.token;
      record->loginType = AccountRecord::kWx;
      store.addAccData();
    }
  }
  if (ctx_.userDefault) ToolKit::setLoginType(*ctx_.userDefault, GlobalDefine::LoginType::wx);
  ctx_.showToast(kBoundToast);
  tell(kBound);
}

void UserCenterController::tell(int outcome) {
  if (std::function<void(int)> callback = bindwxCallback_) callback(outcome);
}

}  // namespace hall
