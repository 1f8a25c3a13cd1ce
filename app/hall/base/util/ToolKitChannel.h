#pragma once
// What kind of build is running and how the player logs in: official or
// app-store channel (from the channel id), the login type remembered for the
// next start, the SDK type and external login type that login requests
// carry, the calls into a store SDK on Android, the recharge extras of a
// store channel, and the WeChat and hand-over checks.
//
// Reads of the build configuration the channel id (10 digits: product 3,
// channel 4, version 3; channel "0001" is official), DEBUG_MODE and the
// channel file's SDK_TYPE and LOGIN_TYPE.
// Everything is computed anew at each call from what is passed in; the one
// value that lasts between starts is the preference "loginType". The WeChat
// authorisation with its cool-down keeps state and lives in
// WechatAuthorizeGate.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/define/GlobalConf.h"
#include "engine/base/Value.h"

namespace engine {
class Node;
class Preferences;
}  // namespace engine
namespace native {
class NativeBridge;
}

namespace hall {

struct AppContext;
class ConfigUtil;
class RollNoticeService;

using Toast = std::function<void(std::string_view text)>;
using OpenUrl = std::function<void(std::string_view url)>;
// The store channel's extra pay information: a record, or "" when the
// channel needs none.
using PayExtInfo = std::function<engine::Value(std::int64_t itemId, double price, std::string_view goodsName)>;

// The nine texts of a store payment, in the order the SDK takes them.
struct ThirdPartyOrder {
  std::string userId, account, orderNumber, amountYuan, itemCount, itemId, subject, body, extra;
};

class ToolKitChannel {
 public:
  ToolKitChannel() = delete;

  static constexpr std::string_view kLoginTypeKey = "loginType";
  static constexpr std::string_view kWechatPackage = "com.tencent.mm";

  // GlobalDefine::ChannelType: official (zxr) for channel "0001" or in debug mode.
  static int getChannelType(const GlobalConf& conf);
  // Official builds of version 401 and later are the WeChat-login packages.
  static bool checkOfficialWxLogin(const GlobalConf& conf);

  // GlobalDefine::LoginType; 0 when never written.
  static int getLoginType(const engine::Preferences& prefs);
  // Written at once (flushed): it must survive the next start. Nothing
  // writes nothing, with a log line.
  static void setLoginType(engine::Preferences& prefs, std::optional<int> loginType);

  // Nothing, with a log line, when the platform table is missing or has no
  // row for the channel.
  static std::optional<std::int64_t> getSdkType(const GlobalConf& conf, ConfigUtil& design);
  static std::optional<std::int64_t> getThirdLoginType(const GlobalConf& conf, ConfigUtil& design,
                                                       int targetPlatform);

  // Store SDK on Android; the other platforms get the fallbacks.
  static std::string getThirdLoginExt(native::NativeBridge& bridge);  // elsewhere "\"\""
  static std::optional<std::string> getThirdpartyUserID(native::NativeBridge& bridge);
  static std::optional<std::string> getThirdpartyAccesstoken(native::NativeBridge& bridge);
  static void setScriptInit(native::NativeBridge& bridge);
  // GlobalDefine::ThirdExitType; 1 (own dialog) elsewhere and on failure.
  static int getThirdExitType(native::NativeBridge& bridge);
  static void sendUserInforToSdk(native::NativeBridge& bridge, std::string_view id, std::string_view account,
                                 std::string_view vipLevel, std::string_view level);
  static void thirdPartyRechaege(native::NativeBridge& bridge, const ThirdPartyOrder& order);

  // The recharge id of the channel for a goods type (GlobalDefine::GoodsType).
  static std::optional<std::int64_t> getRechargeId(const GlobalConf& conf, ConfigUtil& design,
                                                   std::optional<int> goodsType);
  // Android: what the store channel adds to an order; elsewhere "".
  static engine::Value getThirdRechargeExtInfor(int targetPlatform, const PayExtInfo& payExtInfo,
                                                std::int64_t itemId, double price, std::string_view goodsName);
  // The running client's (the store channels' extras) is ToolKit's own.

  // False, after the toast "没有安装微信", when WeChat is not installed;
  // otherwise opens it (phones) and answers true.
  static bool openWX(native::NativeBridge& bridge, const Toast& toast, const OpenUrl& openUrl);
  // bindThirdAccList: the player's JSON list of {type, thirdAcc}.
  static bool checkBindWx(const GlobalConf& conf, std::string_view bindThirdAccList);
  // Whether the older platform handed an account over to this program.
  static bool checkFromOldPlatform(native::NativeBridge& bridge);

  // Binds the current WeChat account to the player through the user
  // centre; the callback gets 0 (bound), 1 (bound to another player), 2
  // (no authorisation) or the server's code. Nothing before the first login
  // controller made the user centre.
  static void bindingWx(AppContext& ctx, std::function<void(int result)> callback);
  // Switches to the account of the current WeChat authorisation (the login
  // controller).
  static void loginByWx(AppContext& ctx, std::function<void(int result)> callback);
  // The maintenance state of a room (0: the hall), answered by broadcast.
  static void checkServerStatus(AppContext& ctx, std::int64_t roomId);

  // Starts the rolling-notice controller when it has not started yet, then
  // hands it the notice for that many seconds (5 when absent). Nothing
  // without a controller.
  static void addBeginGameNotice(RollNoticeService* controller, std::shared_ptr<engine::Node> notice,
                                 std::optional<double> seconds);
};

// Hands the player's account id to the Android activity.
void g_GetUserId(native::NativeBridge& bridge, std::string_view accountId);

}  // namespace hall
