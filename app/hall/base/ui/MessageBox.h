#pragma once
// DlgAlert ("app.hall.base.ui.MessageBox"): the message box. A dialog with
// a title bar, a content area (500 x 128) and either one button or two, on
// the layout "csb/common/alert_layer". Tip texts go in a fresh copy of
// "csb/common/yzm_tip_layer" ("txt_tips") added to the content area.
//
// Taps: "btn_confirm" and "btn_cancle" run their stored callbacks only;
// "btn_only_one" runs its callback and stays open, or closes the box when it
// has none; "btn_close" closes. The two static tips forms' buttons close the
// box until a caller gives them actions (otherwise a tips row shown by
// showErrorTip would show two dead buttons).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/ui/ZxrDialog.h"

namespace engine {
class Node;
class Text;
}  // namespace engine

namespace hall {

class DlgAlert : public ZxrDialog {
 public:
  HALL_CLASS_NAME(DlgAlert)
  static constexpr std::string_view kModule = "app.hall.base.ui.MessageBox";
  static constexpr std::string_view kLayout = "csb/common/alert_layer";
  static constexpr std::string_view kTipLayout = "csb/common/yzm_tip_layer";
  static constexpr std::string_view kDefaultTitle = "提示";
  // More bytes than this in the local code page: left-aligned.
  static constexpr std::size_t kCentreBytes = 26;
  static constexpr float kContentYWithTitle = 146;
  static constexpr float kContentYWithoutTitle = 187;
  using Callback = std::function<void()>;

  // The static forms' record (a tip row fits it).
  struct Param {
    std::optional<std::string> title;
    std::optional<std::string> tip;
    std::optional<float> tip_size;
    std::optional<engine::Size> areaSize;
  };
  // TowSubmitAlert's record.
  struct SubmitParam {
    std::optional<std::string> title;
    std::optional<std::string> message;
    std::optional<std::string> leftStr;
    std::optional<std::string> rightStr;
  };

  explicit DlgAlert(UiFramework& fw);
  static std::shared_ptr<DlgAlert> create(UiFramework& fw) { return std::make_shared<DlgAlert>(fw); }

  void setTitle(const std::optional<std::string>& text);
  void setTitleVisible(bool visible);
  void setContent(std::shared_ptr<engine::Node> node);
  void setSingleBtn(const std::optional<std::string>& text, Callback callback);
  void setBtnAndCallBack(const std::optional<std::string>& text1, const std::optional<std::string>& text2,
                         Callback callback1, Callback callback2);
  void showCloseBtn(bool show);
  // Fills the box as a confirmation whose buttons run their callback, then
  // close; the caller shows it.
  void TowSubmitAlert(const SubmitParam& param, Callback callback1 = {}, Callback callback2 = {});

  // Each builds, fills and shows a new box on the running scene; the
  // callback, when given, becomes its close callback.
  static std::shared_ptr<DlgAlert> showRightAlert(UiFramework& fw, const Param& param, CloseCallback callback = {});
  static void showErrorAlert(UiFramework& fw, const Param& param, CloseCallback callback = {});
  static std::shared_ptr<DlgAlert> showTipsAlert(UiFramework& fw, const Param& param, CloseCallback callback = {});
  static std::shared_ptr<DlgAlert> customTipsAlert(UiFramework& fw, const Param& param, CloseCallback callback = {});

  // Left-aligned when the text takes more than 26 bytes in GBK.
  static bool leftAligned(std::string_view text);
  // A fresh tip layout (null when it cannot be loaded).
  std::shared_ptr<engine::Node> newTip() const;
  static engine::Text* tipText(engine::Node* tip);

  void onTouchEvent(engine::Widget& sender);
  engine::Node* node(std::string_view name) const;
  engine::Node* getContentLayout() const { return node("layout_content"); }

 private:
  static std::shared_ptr<DlgAlert> build(UiFramework& fw, const Param& param);
  void setTipText(engine::Node* tip, const std::optional<std::string>& text, bool alignRule);

  std::shared_ptr<engine::Node> layout_;
  Callback singleCallback_;
  Callback leftCallback_;
  Callback rightCallback_;
};

}  // namespace hall
