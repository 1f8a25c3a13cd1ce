#pragma once
// SmallTipsDialog ("app.hall.base.ui.TextTips"): the toast, a one-line text
// that pops up in the middle of the running scene and fades away.
//
// Timeline: scale 0.8 -> 1.1 in 0.1 s -> 1.0 in 0.1 s; held until 1.5 s;
// then it leaves the list (ZXRTipsList) and fades over 2 s; at 3.5 s its
// finish callback runs and it is removed. A toast still listed is removed at
// once, without its callback, by a newer toast, by a toast on another scene
// and by clearAllDlg (the scene stack calls it on every push and replace);
// one already fading stays to its end.
//
// Toasts sit at z-order 16777215: above every counted dialog (whose
// z-orders stop one below), under only the top dialog.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/Node.h"

namespace hall {

class UiFramework;

class SmallTipsDialog : public engine::Node {
 public:
  static constexpr std::string_view kLayout = "csb/common/small_tips_layer";
  static constexpr std::string_view kWrapFont = "ttf/jcy.ttf";
  static constexpr int kZOrder = 0x00ffffff;
  static constexpr double kHold = 1.5;
  static constexpr double kFade = 2;
  static constexpr double kPop = 0.1;
  static constexpr float kLowMargin = 24;  // from the screen's bottom to a toast over a dialog
  using Callback = std::function<void()>;

  SmallTipsDialog(UiFramework& fw, std::string text, Callback callback);
  // Builds the toast and shows it on the running scene (nothing without one).
  static std::shared_ptr<SmallTipsDialog> create(UiFramework& fw, std::string text, Callback callback = {},
                                                 bool flag = false);

  const std::string& text() const { return text_; }
  // The layout's root ("tipsNode"); null when it could not be loaded.
  engine::Node* tipsNode() const { return tipsNode_.get(); }
  float bgHeight() const { return bgHeight_; }
  bool hasCallback() const { return bool(callback_); }
  // Shows the text on the label again and widens the background to it.
  void updateLabel();
  // The finish callback, then removal at once.
  void autoClose();
  // The finish callback once, for the end of the fade.
  void finish();

 private:
  std::shared_ptr<engine::Node> getTipsNode(const std::string& text);

  UiFramework& fw_;
  std::string text_;
  Callback callback_;
  std::shared_ptr<engine::Node> tipsNode_;
  float bgHeight_ = 0;
};

// ShowSmallMsg / TOAST: a toast that shows itself; flag turns it a quarter
// turn counter-clockwise.
void ShowSmallMsg(UiFramework& fw, std::string_view text, SmallTipsDialog::Callback callback = {}, bool flag = false);
inline void TOAST(UiFramework& fw, std::string_view text, SmallTipsDialog::Callback callback = {}, bool flag = false) {
  ShowSmallMsg(fw, text, std::move(callback), flag);
}
// Puts the toast on the running scene (see the file comment).
void showTipsDlg(UiFramework& fw, const std::shared_ptr<SmallTipsDialog>& toast, bool flag);
// Takes the first listed toast off the list and fades this one out.
void RemoveTipsDlg(UiFramework& fw, const std::shared_ptr<SmallTipsDialog>& toast);
// Removes every listed toast at once, without callbacks.
void clearAllDlg(UiFramework& fw);

}  // namespace hall
