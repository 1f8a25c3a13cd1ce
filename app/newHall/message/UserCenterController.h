#pragma once
// UserCenterController (g_UserCenterController, module UserMainController):
// the user centre's client. Made by the first login controller and kept for
// the run; its handlers stay registered across logouts, so every answer is
// broadcast once whichever scene runs. Requests of the hall go out here;
// SMS codes, phone accounts, the guest conversion, account switches and
// password recovery go through the login controller, which owns the login
// connection and those answers.
//
// An answer changes the player record or the account store only when its
// result is 0, and is broadcast whatever its result.
//
// WeChat binding: an authorisation through the cool-down gate, then
// CS_C2H_BindThirdPartyAcc_Req {openid, 1 Android / 0 iOS, token, device
// information, {"refresh_token"}}. The remembered callback hears 0 (bound),
// 1 (the WeChat account belongs to another player, -326), 2 (no
// authorisation, or a platform without the binding) or the server's code.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/network/NetMsgCallbacks.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Value.h"

namespace hall {

struct AppContext;

class UserCenterController {
 public:
  static constexpr std::int64_t kBoundElsewhere = -326;
  static constexpr int kBound = 0, kOtherPlayer = 1, kNoAuthorisation = 2;
  static constexpr std::string_view kBoundToast = "绑定微信成功";
  static constexpr std::string_view kNoLoginTypeToast = "获取登录类型失败，无法更换头像！";
  static constexpr std::string_view kUploadFailedToast = "头像上传失败,请稍后重试";
  // An unanswered phone binding or password change holds the next one back
  // this long at most.
  static constexpr double kInFlightSeconds = 10;
  // Items a nickname change is paid with, by cost type 1, 2 and 3.
  static constexpr std::int64_t kCostGold = 10000, kCostDiamond = 10001, kCostRenameCard = 207;

  explicit UserCenterController(AppContext& ctx);
  ~UserCenterController();
  UserCenterController(const UserCenterController&) = delete;
  UserCenterController& operator=(const UserCenterController&) = delete;

  // Types 1 and 3 on the login server, 2, 6 and 7 on the hall, others
  // nothing; MSG_SEND_YZM_ASK from the login controller. True when the
  // request goes out: the hall connection is up, or the login controller
  // takes it (it connects first when it must).
  bool getSmsNotice(std::string_view phone, std::int64_t noticeType);
  // The guest made a phone account; MSG_BECOME_REGULAR_ACCOUNT.
  void RegularAccountByPhone(std::string_view phone, std::string_view password, std::string_view code);
  // Without an option (or 0) an ordinary change {id, 0, 0}.
  void changeHeadIcon(std::int64_t avatarId, std::optional<std::int64_t> option = std::nullopt,
                      std::optional<std::int64_t> thirdType = std::nullopt);
  void changeHeadFrame(std::int64_t frameId);
  // Cost type 1 gold, 2 diamonds, 3 the rename card, else the item id itself.
  void changeNickname(std::string_view nickname, std::int64_t costType);
  // Remembers the number for the answer; MSG_BIND_PHONE_SUCCESS {m_nRetCode}.
  // Not sent while an earlier one is unanswered.
  void bindingPhone(std::string_view phone, std::string_view smsCode);
  void bindingID(std::string_view idCard, std::string_view realName);
  // Remembers the new password for the answer; not sent while an earlier
  // one is unanswered.
  void changeLoginPwd(std::string_view oldPwd, std::string_view newPwd, std::string_view smsCode);
  void registPhoneAccount(std::string_view phone, std::string_view password, std::string_view code);
  void switchAccountByPwd(std::string_view account, std::string_view password);
  void checkoutRewards();
  void applyExchangeRewards();
  void queryApplyRewards();
  // Replaces any earlier callback; a second call inside the authorisation
  // cool-down authorises nothing, and only the newest callback is told.
  void bingdingWx(std::function<void(int outcome)> callback);
  // Uploads the file to the head-image folder as "<account>/<avatar>.jpg",
  // then asks for the external platform's avatar.
  void updataThirdPartyHeadIcon(std::int64_t accountId, std::int64_t avatarId, const std::string& localPath);
  void findPwdCheckPhone(std::string_view phone);
  void findPwdResetPwd(std::string_view phone, std::string_view newPwd, std::string_view code);

  void netMsgHandler(const std::string& name, const engine::Value& msg);
  void LoginNetMsgHandler(const std::string& name, const engine::Value& msg);

  bool phoneBindingInFlight() const { return static_cast<bool>(bindPhoneMark_.timer); }
  bool passwordChangeInFlight() const { return static_cast<bool>(pwdMark_.timer); }

 private:
  struct InFlight {
    engine::TimerHandle timer;
  };
  bool mark(InFlight& m, std::string_view what);
  void clear(InFlight& m);
  void sendLobby(std::string_view name, const engine::Value::List& values = {});
  void sendWechatBinding();
  void onBindPhone(const engine::Value& msg);
  void onModifyPassword(const engine::Value& msg);
  void onBindWechat(const engine::Value& msg);
  void tell(int outcome);

  AppContext& ctx_;
  NetMsgOwner netOwner_;
  MsgOwner busOwner_;
  std::string tempPhone_;
  std::string tempNewPwd_;
  InFlight bindPhoneMark_, pwdMark_;
  std::function<void(int)> bindwxCallback_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace hall
