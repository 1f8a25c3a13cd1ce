#pragma once
// PhoneRegisterLayer: the phone form on "login/RegisterView". Register (and
// no open type) turns the guest account into a phone account on the hall:
// a code of notice type 2 kept on counter 1, then the conversion. Reset is
// the forgotten-password road on the login server: a code of type 3 on its
// own counter, then findPwdResetPwd; a reset that succeeds stores the
// account with the new password's digest and closes the form.
//
// The code button is disabled while its counter runs, from the moment a
// request goes out (a held tap would flood the phone); the countdown starts
// only when the request went out. The counters live in SmsCoolTimeList, so
// a form opened again mid-count shows the rest.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/util/MsgEvent.h"
#include "app/newHall/QXLayer.h"
#include "app/newHall/childLayer/UserCenterServices.h"
#include "engine/base/Scheduler.h"

namespace engine {
class Button;
class TextField;
}  // namespace engine

namespace hall {

class PhoneRegisterLayer : public QXLayer {
 public:
  HALL_CLASS_NAME(PhoneRegisterLayer)
  enum class OpenType { Register = 1, Reset = 2 };
  static constexpr std::string_view kLayout = "login/RegisterView";
  static constexpr std::string_view kRegisterTitle = "login/image/pulvex_zhuce/jik_zc5.png";
  static constexpr std::string_view kResetTitle = "login/image/pulvex_zhuce/jik_zc15.png";
  static constexpr double kLoadingSeconds = 30;
  static constexpr std::string_view kLoadingText = "加载中，请稍等…";
  static constexpr std::string_view kShortNumber = "你输入的号码缺少";
  static constexpr std::string_view kShortNumberTail = "位数字";
  static constexpr std::string_view kNoCode = "请输入验证码！";
  static constexpr std::string_view kPasswordsDiffer = "两次密码输入不同！";
  static constexpr std::string_view kRegular = "转正成功！";
  static constexpr std::string_view kCodeSent = "获取验证码成功！";
  static constexpr std::string_view kResetDone = "密码重置成功";

  PhoneRegisterLayer(UiFramework& fw, UserCenterServices services, std::optional<OpenType> type);
  ~PhoneRegisterLayer() override;
  // Null when the layout does not load.
  static std::shared_ptr<PhoneRegisterLayer> create(UiFramework& fw, UserCenterServices services,
                                                    std::optional<OpenType> type = std::nullopt);

  void onCleanup() override;

  engine::Node* node(std::string_view name) const;
  std::optional<OpenType> openType() const { return type_; }
  bool ticking() const { return static_cast<bool>(timer_); }
  // The notice type of the codes and the counter they run on.
  std::int64_t noticeType() const;
  std::size_t counterSlot() const;

 private:
  bool build();
  void onTouch(engine::Widget& sender);
  void startTimer();
  void stopTimer();
  void tick();
  void askCode();
  void submit();
  std::int64_t counter() const;
  std::string text(std::string_view field) const;
  void onRegular(std::int64_t code);
  void onCode(std::int64_t code);
  void onReset(std::int64_t code);

  UserCenterServices services_;
  std::optional<OpenType> type_;
  MsgOwner busOwner_;
  std::shared_ptr<engine::Node> root_;
  engine::Button* codeButton_ = nullptr;
  engine::TimerHandle timer_;
  std::string phone_, resetPassword_;
  std::int64_t shown_ = 0;
  bool closing_ = false;
};

}  // namespace hall
