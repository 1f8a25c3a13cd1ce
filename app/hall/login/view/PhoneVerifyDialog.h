#pragma once
// PhoneVerifyDialog ("app.hall.login.view.PhoneNumLoginView"): the SMS code
// after an abnormal login (kind 1) or to lift a temporary freeze (kind 2),
// or the ID number (kind 3), on "csb/dlg_phone_id_verify". The send
// button's cool-down lives in the run's SMS counters, so a dialog opened
// again continues the count; this dialog's own 1-second timer only reads
// it. A passed answer closes the freeze notice and this dialog (kind 2
// first opens the password reset); a failed last answer shows the
// verification-failed alert above it. The close button ends the application.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/ui/ZxrDialog.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/view/VerifyAnswerGuard.h"
#include "engine/base/Value.h"

namespace engine {
class Button;
class TextField;
}  // namespace engine

namespace hall {

struct AppContext;

class PhoneVerifyDialog : public ZxrDialog {
 public:
  HALL_CLASS_NAME(PhoneVerifyDialog)
  static constexpr std::string_view kModule = "app.hall.login.view.PhoneNumLoginView";
  static constexpr std::string_view kLayout = "csb/dlg_phone_id_verify";
  static constexpr std::string_view kSendTitle = "发送验证码";
  static constexpr std::string_view kAgainTitle = "重新获取";
  static constexpr std::string_view kOnlyLettersDigits = "只能输入数字和字母";
  static constexpr std::string_view kEmptyEntry = "输入错误，请重新输入";
  static constexpr std::string_view kSent = "发送成功";
  static constexpr std::string_view kPassed = "验证通过！";
  static constexpr double kBindingTipsDelay = 3;
  // The login server carries these SMS requests.
  static constexpr std::int64_t kLoginServerRoute = 2;

  enum Verify_Type { phone = 1, phone_freeze = 2, id = 3 };
  struct Kind {
    int kind;
    std::string_view title, content;
    std::size_t maxLength;
    std::size_t slot;        // of the SMS counters
    std::int64_t smsType;    // purpose of the SMS request
  };
  // Kinds outside 1-3 are kind 2.
  static const Kind& kindOf(int kind);

  PhoneVerifyDialog(AppContext& ctx, int kind = phone_freeze, std::string phoneNumber = {});
  ~PhoneVerifyDialog() override;
  // params: {type, phone}, as the scene base gives them.
  static std::shared_ptr<PhoneVerifyDialog> create(AppContext& ctx, const engine::Value& params);

  // Panel, title and texts of a kind (also the gallery's).
  static void arrange(engine::Node& layout, const Kind& kind, const std::string& phoneNumber);

  int kind() const { return kind_.kind; }
  std::int64_t secondsShown() const { return seconds_; }
  bool answerInFlight() const { return guard_.inFlight(); }
  engine::Node* node(std::string_view name) const;
  // The entry of the visible panel.
  engine::TextField* field() const;
  engine::Button* sendButton() const;

  void onSend();
  void onConfirm();
  void tick();
  void onVerifyNotice(const engine::Value& msg);

 protected:
  void onCleanup() override;

 private:
  void onTouch(engine::Widget& sender);
  void onSmsAnswer(std::int64_t result);
  void filterEntry(engine::TextField& field);
  void startTimer();
  void stopTimer();
  std::int64_t counter() const;

  AppContext& ctx_;
  const Kind& kind_;
  std::string phone_;
  std::int64_t seconds_ = 0;
  std::shared_ptr<engine::Node> layout_;
  engine::TimerHandle timer_;
  bool smsPending_ = false;
  VerifyAnswerGuard guard_;
  // Last: its registrations go first.
  MsgOwner busOwner_;
};

}  // namespace hall
