#pragma once
// Checks of what the player types before a request leaves: account names,
// passwords and mobile numbers. Each failure is a local tip id (rows of the
// text tip table). The check* functions only answer the tip id (0 when the
// text passes); the onEdit* forms also hand a failure to the "show error
// tips" action, which the hall wires to the MSG_SHOW_ERROR_TIPS broadcast.
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace engine {
class Button;
class TextField;
}  // namespace engine

namespace hall {

class ConfigUtil;

// Local tip ids of the input checks.
namespace tip {
inline constexpr int kAccountEmpty = 1101;
inline constexpr int kAccountLength = 1102;
inline constexpr int kAccountFormat = 1103;
inline constexpr int kPasswordEmpty = 1104;
inline constexpr int kPasswordLength = 1105;
inline constexpr int kPasswordFormat = 1106;
inline constexpr int kPasswordRunOrRepeat = 1107;
inline constexpr int kPasswordDigitsOnly = 1108;
inline constexpr int kPhoneFormat = 228;
}  // namespace tip

// Shows the tip of an id; onClosed (may be empty) runs when its alert closes.
using ShowErrorTips = std::function<void(int tipId, std::function<void()> onClosed)>;

class ToolKitInput {
 public:
  ToolKitInput() = delete;

  // Byte lengths, minimum and maximum.
  static constexpr std::size_t kUserNameMin = 6, kUserNameMax = 12;
  static constexpr std::size_t kUserPwdMin = 8, kUserPwdMax = 18;

  // 0 when the text passes, else the tip id of the first rule it breaks.
  static int checkAccount(std::string_view text);
  static int checkPassword(std::string_view text);
  // No number at all passes.
  static int checkPhoneNumber(std::optional<std::string_view> number);

  static bool onEditIsAccountOK(std::string_view text, const ShowErrorTips& show);
  static bool onEditIsPasswordOK(std::string_view text, const ShowErrorTips& show,
                                 std::function<void()> onClosed = {});
  static bool isPhoneNumber(std::optional<std::string_view> number, const ShowErrorTips& show);

  // Four characters drawn uniformly from 0-9, a-z and A-Z.
  static std::string getCapcha(std::mt19937& random);

  // Flips a password field between hidden and shown text; the button's
  // title (UI strings 16 and 17) names what a tap does next.
  static void setPwdshowHide(engine::TextField& field, engine::Button& button, ConfigUtil& design);
  // A password field: at most kUserPwdMax characters, with its hint.
  static void setPwdTextfield(engine::TextField* field);
  static constexpr std::string_view kPasswordHint = "8-18位字母、数字组合";
};

}  // namespace hall
