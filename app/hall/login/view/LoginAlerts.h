#pragma once
// The alerts of the login road that end it: web maintenance, a server's
// maintenance notice, a frozen account and a failed login connection. Each
// has one button that runs `exit` (the application ends), and neither a tap
// outside nor the back key closes it: closing would leave the player on a
// bare picture with nothing to do.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace hall {

class DlgAlert;
class UiFramework;

namespace loginAlerts {

inline constexpr std::string_view kMaintenanceTitle = "维护通知";
inline constexpr std::string_view kMaintenanceText = "游戏正在更新维护，预计维护时间：";
inline constexpr std::string_view kServerMaintenanceText = "服务器维护中，预计维护时间:\n";
inline constexpr std::string_view kFrozenText = "账号已被冻结，请退出游戏，如有疑问，请联系客服";
inline constexpr std::string_view kFrozenTitle = "异常提示";
inline constexpr std::string_view kLoginFailText = "登录服务器失败，请检查您的网络";
inline constexpr float kMaintenanceFontSize = 34;
inline constexpr float kFrozenFontSize = 28;

using Exit = std::function<void()>;

// The web service reports maintenance; start and end as shown ("%H:%M").
std::shared_ptr<DlgAlert> showWebMaintenance(UiFramework& fw, std::string_view start, std::string_view end, Exit exit);
// A login or hall server's maintenance notice ("%m月%d日%H:%M").
std::shared_ptr<DlgAlert> showServerMaintenance(UiFramework& fw, std::string_view start, std::string_view finish,
                                                Exit exit);
std::shared_ptr<DlgAlert> showFrozen(UiFramework& fw, Exit exit);
std::shared_ptr<DlgAlert> showLoginFail(UiFramework& fw, Exit exit);

}  // namespace loginAlerts
}  // namespace hall
