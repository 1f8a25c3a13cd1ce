#pragma once
// QuestionVerifyDialog ("app.hall.login.view.QuestionLoginView"): the
// security questions of an abnormal login on "csb/dlg_question_verify".
// One of four questions is shown ("question_1" to "question_4"); its bars
// open the wheel picker, "btn_conf" sends the answer, and the login server
// leads on to the next question or ends the verification. The marks under
// "show_ver" show how earlier questions went. "btn_close" closes and ends
// the application; a tap outside does nothing.
//
// Answers are never logged.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/ui/ZxrDialog.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/view/QuestionAnswers.h"
#include "app/hall/login/view/QuestionPickUpDialog.h"
#include "app/hall/login/view/VerifyAnswerGuard.h"
#include "engine/base/Value.h"

namespace engine {
class Text;
class TouchListener;
}

namespace hall {

struct AppContext;

// What the verification dialogs call outside the screen framework.
struct VerifyDialogServices {
  MsgEvent* bus = nullptr;  // MSG_VERIFY_NOTICE in, MSG_PHONE_BINGDING_TPIS out; none: nothing heard
  std::function<void(const std::string& answer)> sendVerifyStr;
  std::function<void()> showVerifyFailedAlert;
  std::function<void()> exitApp;
  // The running client's.
  static VerifyDialogServices of(AppContext& ctx);
};

class QuestionVerifyDialog : public ZxrDialog {
 public:
  HALL_CLASS_NAME(QuestionVerifyDialog)
  static constexpr std::string_view kModule = "app.hall.login.view.QuestionLoginView";
  static constexpr std::string_view kLayout = "csb/dlg_question_verify";
  static constexpr std::string_view kChooseAnswer = "请选择验证答案";
  static constexpr std::string_view kRightAnswer = "问题答案正确！";
  static constexpr std::string_view kPassed = "验证通过！";
  static constexpr double kBindingTipDelay = 3;
  static constexpr float kTapSlide = 10;
  static constexpr float kRegionFontSize = 26;

  // id: the question (4 when absent); par: its parameter (JSON or "");
  // result: the answer history (JSON array or "").
  QuestionVerifyDialog(UiFramework& fw, VerifyDialogServices services, std::optional<std::int64_t> id,
                       std::string par, std::string result);
  static std::shared_ptr<QuestionVerifyDialog> create(UiFramework& fw, VerifyDialogServices services,
                                                      std::optional<std::int64_t> id = std::nullopt,
                                                      std::string par = {}, std::string result = {}) {
    return std::make_shared<QuestionVerifyDialog>(fw, std::move(services), id, std::move(par), std::move(result));
  }
  // The registry's form: {id, par, result}.
  static std::shared_ptr<QuestionVerifyDialog> fromParams(UiFramework& fw, VerifyDialogServices services,
                                                          const engine::Value& params);

  void onEnter() override;

  std::int64_t questionId() const { return id_; }
  const std::vector<std::int64_t>& history() const { return history_; }
  bool answerInFlight() const { return guard_.inFlight(); }
  bool pickerOpen() const { return pickerOpen_; }
  std::shared_ptr<QuestionPickUpDialog> picker() const { return picker_.lock(); }
  engine::Node* node(std::string_view name) const { return layout_ ? layout_->findDescendant(name) : nullptr; }
  // The options the one-wheel picker would open with now.
  question::Options oneWheelOptions() const;

  // What the picker hands back; public for the picker's callback.
  void onPicked(const QuestionPickUpDialog::Choice& choice);
  void onVerifyNotice(const engine::Value& ack);

 private:
  void onTouch(engine::Widget& sender);
  engine::Node* panel() const;
  void showQuestion();
  void drawMarks();
  void attachBars();
  void openPicker(bool threeWheels);
  void confirm();

  VerifyDialogServices services_;
  std::int64_t id_;
  std::optional<engine::Value> par_;
  std::vector<std::int64_t> history_;
  std::optional<std::int64_t> waitingResult_;
  bool pickerOpen_ = false;
  std::weak_ptr<QuestionPickUpDialog> picker_;
  std::optional<std::size_t> onePage_;
  std::optional<std::array<std::size_t, 3>> threePages_;
  question::Options regions_, games_, ranges_;
  engine::Text* answerLabel_ = nullptr;  // owned by layout_
  std::shared_ptr<engine::Node> layout_;
  std::vector<std::shared_ptr<engine::TouchListener>> barListeners_;
  bool failedShown_ = false;
  // Heard when no bus is given (the gallery's states).
  MsgEvent ownBus_;
  VerifyAnswerGuard guard_;
  MsgOwner owner_;  // last: its registrations go first
};

class ViewRegistry;
// Both dialogs under their identifiers.
void registerQuestionViews(ViewRegistry& registry, AppContext& ctx);

}  // namespace hall
