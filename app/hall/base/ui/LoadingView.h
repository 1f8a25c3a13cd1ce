#pragma once
// ZxrLoadingDialog ("app.hall.base.ui.LoadingView"): the modal wait
// indicator. A top dialog (z-order 999999999) with the shaded backdrop, no
// grow-in, not closed by a backdrop tap or the back key; it loops the
// "hall_loading" animation with an optional text above it.
//
// Screens never make it themselves: ToolKit's addLoadingDialog keeps at
// most one, in UiFramework's loading slot. setDelayShow hides the content
// for 0.3 s while the backdrop fades in, so a short wait only darkens the
// screen. After its duration (3 s by default) on screen it shows the toast
// "加载超时，稍后请重试…", removes the recorded loading dialog, then runs its
// callback; closing it earlier cancels that (the timer is the dialog's own).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/ui/ZxrDialog.h"

namespace engine {
class Armature;
class Label;
}  // namespace engine

namespace hall {

class ZxrLoadingDialog : public ZxrDialog {
 public:
  HALL_CLASS_NAME(ZxrLoadingDialog)
  static constexpr std::string_view kModule = "app.hall.base.ui.LoadingView";
  static constexpr std::string_view kAnimationPath = "res/tx/";
  static constexpr std::string_view kAnimation = "hall_loading";
  static constexpr double kDelayShow = 0.3;
  static constexpr double kDefaultDuration = 3;
  // From the spinner's foot to the middle of its text.
  static constexpr float kTextGap = 20;
  static constexpr std::string_view kTimeoutText = "加载超时，稍后请重试…";

  ZxrLoadingDialog(UiFramework& fw, std::optional<double> duration, std::string text, std::function<void()> callback);
  static std::shared_ptr<ZxrLoadingDialog> create(UiFramework& fw, std::optional<double> duration = std::nullopt,
                                                  std::string text = {}, std::function<void()> callback = {});

  void setDelayShow();
  double duration() const { return duration_; }
  const std::string& text() const { return text_; }
  engine::Node* box() const { return box_.get(); }
  engine::Armature* animation() const { return animation_.get(); }
  engine::Label* label() const { return label_.get(); }

  void onEnter() override;

 private:
  void onTimeout();

  double duration_;
  std::string text_;
  std::function<void()> callback_;
  std::shared_ptr<engine::Node> box_;
  std::shared_ptr<engine::Armature> animation_;
  std::shared_ptr<engine::Label> label_;
  bool timeoutStarted_ = false;
};

}  // namespace hall
