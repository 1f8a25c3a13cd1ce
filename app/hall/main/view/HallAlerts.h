#pragma once
// The message boxes of the hall scene: the kick-outs, the time-out, the
// other-device notice, the server maintenance, the installer offer, the
// reconnect dialog, the exit confirmations and the regular-account
// reminder. Each builds and shows its box (on the running scene unless a
// scene is given) and returns it; the scene decides what the buttons do.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Scene;
}

namespace hall {

class DlgAlert;
class UiFramework;

namespace gallery {
class Registry;
}

namespace hallAlerts {

using Action = std::function<void()>;

inline constexpr std::string_view kKickTitle = "异常提示";
inline constexpr std::string_view kKickLead = "您的账号已在其他";
inline constexpr std::string_view kKickTail = "使用常用设备登录，如非本人操作，请及时修改密码或联系客服";
inline constexpr std::string_view kPc = "电脑";
inline constexpr std::string_view kPhone = "手机";
inline constexpr std::string_view kFrozenText = "账号已被冻结，请退出游戏，如有疑问，请联系客服";
inline constexpr std::string_view kTimeOutText = "操作超时！";
inline constexpr std::string_view kOtherLead = "您的账号刚才正在其他";
inline constexpr std::string_view kOtherTail = "登录，如非您本人操作，请及时修改密码或联系客服";
inline constexpr std::string_view kMaintenanceText = "服务器维护中，预计维护时间:\n";
inline constexpr std::string_view kMaintenanceFormat = "%m月%d日%H:%M";
inline constexpr std::string_view kMaintenanceKickTitle = "维护通知";
inline constexpr std::string_view kMaintenanceKickText = "系统即将维护，请关闭游戏！";
inline constexpr std::string_view kInstallText = "我们在wifi环境下自动为您下载\n新版本安装包, 是否立即安装?";
inline constexpr std::string_view kReconnectText = "与服务器断开，请检查网络后进行重连";
inline constexpr std::string_view kExitText = "要退出游戏吗？";
inline constexpr std::string_view kPartnerExitText = "您要退出游戏吗？";
inline constexpr std::string_view kRegularText = "您的账号还未转正，转正后将自动保留所有财产和账户信息";
inline constexpr float kWideTipSize = 28;
inline constexpr float kTipSize = 34;

// "电脑" for 1, "手机" for 2, empty otherwise.
std::string deviceName(UiFramework& fw, std::int64_t terminalType);

// Another login took the account over (terminal type 1 or 2); the button
// exits. Neither a tap outside nor the back key closes it.
std::shared_ptr<DlgAlert> showKick(UiFramework& fw, std::int64_t terminalType, Action exit);
std::shared_ptr<DlgAlert> showFrozen(UiFramework& fw, Action exit);
std::shared_ptr<DlgAlert> showTimeOut(UiFramework& fw, Action exit);
// The session on the other device was ended; the box closes by its button,
// a tap outside or the back key.
std::shared_ptr<DlgAlert> showOtherDevice(UiFramework& fw, std::int64_t terminalType);
// Start and finish as shown; the button closes the box, nothing else does.
std::shared_ptr<DlgAlert> showMaintenancePeriod(UiFramework& fw, std::string_view start, std::string_view finish);
std::shared_ptr<DlgAlert> showMaintenanceKick(UiFramework& fw, Action exit);
std::shared_ptr<DlgAlert> showInstallOffer(UiFramework& fw, Action install);
// Its buttons run their actions and leave closing to them.
std::shared_ptr<DlgAlert> showReconnect(UiFramework& fw, Action reconnect, Action exit);
std::shared_ptr<DlgAlert> showExitConfirm(UiFramework& fw, engine::Scene* scene, Action exit);
std::shared_ptr<DlgAlert> showPartnerExitConfirm(UiFramework& fw, Action exit);
std::shared_ptr<DlgAlert> showRegularReminder(UiFramework& fw, Action goRegular, Action cancel);

void addGallery(gallery::Registry& r);

}  // namespace hallAlerts
}  // namespace hall
