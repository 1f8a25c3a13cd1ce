#pragma once
// The account protection controller: carries the verification answers and
// the password reset to the login server and rebroadcasts the replies
// (MSG_VERIFY_NOTICE, MSG_RESET_PASSWD_NOTICE); keeps the flag that a
// protection dialog is open (raised by the scene base when it opens one, and
// by a time-out answer, after which no further dialog opens) and the
// identifiers of the three protection dialogs, which only the view registry
// resolves. One instance for the whole run, in the context's
// GlobalVerifyController slot; it is also the screen framework's
// VerifyDialogs.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/network/NetMsgCallbacks.h"
#include "app/hall/base/ui/UiServices.h"
#include "engine/base/Value.h"

namespace hall {

struct AppContext;
class DlgAlert;
class MsgEvent;
class NetworkCore;
class UiFramework;

class FreezeVerifyController final : public VerifyDialogs {
 public:
  static constexpr std::string_view kFreezeTipsPath = "app.hall.login.view.AccFrozenView";
  static constexpr std::string_view kPhoneVerifyPath = "app.hall.login.view.PhoneNumLoginView";
  static constexpr std::string_view kQuestionVerifyPath = "app.hall.login.view.QuestionLoginView";
  static constexpr std::string_view kFailedTitle = "验证失败";
  static constexpr std::string_view kFailedText = "验证失败，请联系客服：";
  static constexpr float kFailedFontSize = 28;

  // Without a network nothing is sent or heard (tests of the flag alone).
  FreezeVerifyController() = default;
  // Registers the reply handlers on the login connection for good.
  FreezeVerifyController(NetworkCore& network, MsgEvent& bus);
  FreezeVerifyController(const FreezeVerifyController&) = delete;
  FreezeVerifyController& operator=(const FreezeVerifyController&) = delete;

  // The SMS code, the ID number or a question's answer, unchecked.
  void sendVerifyStr(const std::string& answer);
  void resetPassword(const std::string& password);
  void netMsgHandler(const std::string& name, const engine::Value& msg);

  void updateOpenView(bool open) override { isOpenView_ = open; }
  bool isOpenView() const override { return isOpenView_; }
  bool getOpenViewFlag() const { return isOpenView_; }

  // Each identifier left out gets its default back.
  void setFreezeVerifyPath(std::optional<std::string> freezeTips = std::nullopt,
                           std::optional<std::string> phoneVerify = std::nullopt,
                           std::optional<std::string> questionVerify = std::nullopt) {
    freezeTipsPath_ = freezeTips.value_or(std::string(kFreezeTipsPath));
    phoVerPath_ = phoneVerify.value_or(std::string(kPhoneVerifyPath));
    queVerPath_ = questionVerify.value_or(std::string(kQuestionVerifyPath));
  }
  std::string getFreePath() const override { return freezeTipsPath_; }
  std::string getPhonePath() const override { return phoVerPath_; }
  std::string getQuestionPath() const override { return queVerPath_; }

  // The alert of a failed verification with no further step: no tap
  // outside, one button that ends the application, and the customer-service
  // number as a text button that opens the call prompt. Shown above the
  // verification dialog, which stays.
  static std::shared_ptr<DlgAlert> showVerifyFailedAlert(AppContext& ctx);
  // The same alert with its actions given (the gallery's, the tests').
  static std::shared_ptr<DlgAlert> showVerifyFailedAlert(UiFramework& fw, const std::string& serviceNumber,
                                                         std::function<void()> exitApp,
                                                         std::function<void()> callService);

 private:
  void send(std::string_view name, const std::string& value);

  NetworkCore* network_ = nullptr;
  MsgEvent* bus_ = nullptr;
  bool isOpenView_ = false;
  std::string freezeTipsPath_{kFreezeTipsPath};
  std::string phoVerPath_{kPhoneVerifyPath};
  std::string queVerPath_{kQuestionVerifyPath};
  // Last: its registrations go first.
  NetMsgOwner netOwner_;
};

}  // namespace hall
