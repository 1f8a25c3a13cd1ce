#pragma once
// The account protection controller, as far as the login needs it: the flag
// that a protection dialog is open (raised by the scene base when it opens
// one, and by a time-out answer, after which no further dialog opens) and
// the identifiers of the three protection dialogs, resolved by the scene
// base's view registry. One instance for the whole run, in the context's
// GlobalVerifyController slot.
#include <optional>
#include <string>
#include <string_view>

namespace hall {

class FreezeVerifyController {
 public:
  static constexpr std::string_view kFreezeTipsPath = "app.hall.login.view.AccFrozenView";
  static constexpr std::string_view kPhoneVerifyPath = "app.hall.login.view.PhoneNumLoginView";
  static constexpr std::string_view kQuestionVerifyPath = "app.hall.login.view.QuestionLoginView";

  void updateOpenView(bool open) { isOpenView_ = open; }
  bool getOpenViewFlag() const { return isOpenView_; }

  // Each identifier left out gets its default back.
  void setFreezeVerifyPath(std::optional<std::string> freezeTips = std::nullopt,
                           std::optional<std::string> phoneVerify = std::nullopt,
                           std::optional<std::string> questionVerify = std::nullopt) {
    freezeTipsPath_ = freezeTips.value_or(std::string(kFreezeTipsPath));
    phoVerPath_ = phoneVerify.value_or(std::string(kPhoneVerifyPath));
    queVerPath_ = questionVerify.value_or(std::string(kQuestionVerifyPath));
  }
  const std::string& getFreePath() const { return freezeTipsPath_; }
  const std::string& getPhonePath() const { return phoVerPath_; }
  const std::string& getQuestionPath() const { return queVerPath_; }

 private:
  bool isOpenView_ = false;
  std::string freezeTipsPath_{kFreezeTipsPath};
  std::string phoVerPath_{kPhoneVerifyPath};
  std::string queVerPath_{kQuestionVerifyPath};
};

}  // namespace hall
