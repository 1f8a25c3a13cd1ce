#pragma once
// The utility class's screen feedback: the single loading dialog, toasts,
// tips by result code or tip id, and the user agreement.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Scene;
}

namespace hall {

class DlgAlert;
class UiFramework;
class ZxrDialog;

class ToolKitScreens {
 public:
  ToolKitScreens() = delete;
  static constexpr std::string_view kNoRowPrefix = "错误码: ";

  // Replaces the loading dialog with a new one (3 s without a duration) on
  // the scene or the running one, with its 0.3-s delayed show.
  static void addLoadingDialog(UiFramework& fw, std::optional<double> seconds = std::nullopt, std::string text = {},
                               engine::Scene* scene = nullptr);
  static void removeLoadingDialog(UiFramework& fw);
  [[nodiscard]] static bool hasLoadingDialog(const UiFramework& fw);

  static void TOAST(UiFramework& fw, std::string_view text, std::function<void()> callback = {}, bool flag = false);
  static void ShowSmallMsg(UiFramework& fw, std::string_view text, std::function<void()> callback = {},
                           bool flag = false);

  // By the tip row's type: 1 toast, 2 and 3 a one-button alert, 4 a tips
  // alert (2 and 4 return it); no row: the toast "错误码: <id>".
  static std::shared_ptr<DlgAlert> showErrorTip(UiFramework& fw, std::int64_t id,
                                                std::function<void()> callback = {});

  // The given dialog, else a new user-agreement dialog, on the running
  // scene; the parent changes nothing.
  static void ShowUserAgreement(UiFramework& fw, const void* parent = nullptr,
                                std::shared_ptr<ZxrDialog> dialog = nullptr);
};

}  // namespace hall
