/*
 * Checks typed account names, passwords and phone numbers, and sets up the password field. The
 * check functions are pure and answer a tip id; the bool forms pass that id through report, which
 * turns it into a tip on screen and a yes or no. Rules run in a fixed order, so the first broken
 * one decides the tip.
 */
#include "app/hall/base/util/ToolKitInput.h"

#include <algorithm>

#include "app/hall/base/util/ConfigUtil.h"
#include "engine/base/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextField.h"

namespace hall {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Runs of digits a password may not be part of; both wrap round through 0.
constexpr std::string_view kAscending = "01234567890";
constexpr std::string_view kDescending = "09876543210";

// Expects text that is not empty: an empty view is found at position 0 and would count as a run.
bool isRunOrRepeat(std::string_view text) {
  // A run is a substring of the digit string, so 34567890 matches from index 3, while 13572468
  // does not match at all.
  if (kAscending.find(text) != std::string_view::npos) return true;
  if (kDescending.find(text) != std::string_view::npos) return true;
  return std::all_of(text.begin(), text.end(), [&](char c) { return c == text.front(); });
}

// Turns a tip id into the caller's verdict. With no show action the failure is still returned, but
// nothing is displayed and onClosed is dropped without being run.
bool report(int tipId, const ShowErrorTips& show, std::function<void()> onClosed) {
  if (tipId == 0) return true;
  if (show) show(tipId, std::move(onClosed));
  return false;
}

}  // namespace

int ToolKitInput::checkAccount(std::string_view text) {
  if (text.empty()) return tip::kAccountEmpty;
  // Lengths are bytes, so a name of four three-byte characters has 12, passes here and fails on
  // the format below.
  if (text.size() < kUserNameMin || text.size() > kUserNameMax) return tip::kAccountLength;
  for (char c : text)
    if (!isLetter(c) && !isDigit(c) && c != '_') return tip::kAccountFormat;
  return 0;
}

int ToolKitInput::checkPassword(std::string_view text) {
  if (text.empty()) return tip::kPasswordEmpty;
  if (text.size() < kUserPwdMin || text.size() > kUserPwdMax) return tip::kPasswordLength;
  for (char c : text)
    if (!isLetter(c) && !isDigit(c)) return tip::kPasswordFormat;
  // This comes before the digits-only rule so that 12345678 gets the more precise tip 1107;
  // 13572468 goes on to 1108.
  if (isRunOrRepeat(text)) return tip::kPasswordRunOrRepeat;
  if (std::all_of(text.begin(), text.end(), isDigit)) return tip::kPasswordDigitsOnly;
  return 0;
}

int ToolKitInput::checkPhoneNumber(std::optional<std::string_view> number) {
  if (!number) return 0;
  std::string_view n = *number;
  // The length test must stay first, since it guards the reads of n[0] and n[1]. 12800000000 has
  // 11 digits but fails because its second digit is not in the set.
  bool ok = n.size() == 11 && n[0] == '1' && std::string_view("34578").find(n[1]) != std::string_view::npos &&
            std::all_of(n.begin() + 2, n.end(), isDigit);
  return ok ? 0 : tip::kPhoneFormat;
}

bool ToolKitInput::onEditIsAccountOK(std::string_view text, const ShowErrorTips& show) {
  if (!report(checkAccount(text), show, {})) return false;
  // The account name is the player's login: its length is enough to follow.
  engine::log::debug("t = ", "<account of " + std::to_string(text.size()) + " bytes>");
  return true;
}

bool ToolKitInput::onEditIsPasswordOK(std::string_view text, const ShowErrorTips& show,
                                      std::function<void()> onClosed) {
  return report(checkPassword(text), show, std::move(onClosed));
}

bool ToolKitInput::isPhoneNumber(std::optional<std::string_view> number, const ShowErrorTips& show) {
  return report(checkPhoneNumber(number), show, {});
}

std::string ToolKitInput::getCapcha(std::mt19937& random) {
  static constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Both bounds of the distribution are inclusive, hence the size minus one.
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string code;
  for (int i = 0; i < 4; ++i) code.push_back(kAlphabet[pick(random)]);
  return code;
}

void ToolKitInput::setPwdshowHide(engine::TextField& field, engine::Button& button, ConfigUtil& design) {
  // The text is set again so the field draws it in the new mode.
  std::string text = field.getString();
  if (field.isPasswordEnabled()) {
    field.setPasswordEnabled(false);
    button.setTitleText(design.STR(16, 1));
  } else {
    button.setTitleText(design.STR(17, 1));
    field.setPasswordEnabled(true);
  }
  field.setString(std::move(text));
}

void ToolKitInput::setPwdTextfield(engine::TextField* field) {
  // A null field is logged and left alone, so callers can pass the result of a failed lookup.
  if (!field) {
    engine::log::error("[ERROR]: 输 入 框 获 取 失 败 !");
    return;
  }
  field->setMaxLengthEnabled(true);
  field->setMaxLength(kUserPwdMax);
  field->setPlaceHolder(std::string(kPasswordHint));
}

}  // namespace hall
