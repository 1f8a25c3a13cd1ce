#pragma once
// UserCenterController (g_UserCenterController): the user centre's client
// on the hall connection. Made by the first login controller and kept for
// the run; its handlers stay registered across logouts. This build has the
// phone and WeChat bindings and what their answers write into the player
// record and the account store; the user-centre screens come later.
//
// WeChat binding: an authorisation through the cool-down gate, then
// CS_C2H_BindThirdPartyAcc_Req {openid, 1 Android / 0 iOS, token, device
// information, {"refresh_token"}} (other platforms send nothing). The
// remembered callback hears 0 (bound), 1 (the WeChat account belongs to
// another player, -326), 2 (no authorisation) or the server's code.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/network/NetMsgCallbacks.h"
#include "engine/base/Value.h"

namespace hall {

struct AppContext;

class UserCenterController {
 public:
  static constexpr std::int64_t kBoundElsewhere = -326;
  static constexpr int kBound = 0, kOtherPlayer = 1, kNoAuthorisation = 2;
  static constexpr std::string_view kBoundToast = "绑定微信成功";

  explicit UserCenterController(AppContext& ctx);
  UserCenterController(const UserCenterController&) = delete;
  UserCenterController& operator=(const UserCenterController&) = delete;

  // Remembers the number for the answer; MSG_BIND_PHONE_SUCCESS {m_nRetCode}.
  void bindingPhone(std::string_view phone, std::string_view smsCode);
  // Replaces any earlier callback; a second call inside the authorisation
  // cool-down authorises nothing, and only the newest callback is told.
  void bingdingWx(std::function<void(int outcome)> callback);

  void netMsgHandler(const std::string& name, const engine::Value& msg);

 private:
  void sendWechatBinding();
  void onBindPhone(const engine::Value& msg);
  void onBindWechat(const engine::Value& msg);
  void tell(int outcome);

  AppContext& ctx_;
  NetMsgOwner netOwner_;
  std::string tempPhone_;
  std::function<void(int)> bindwxCallback_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace hall
