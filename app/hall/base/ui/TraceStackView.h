#pragma once
// ErrorDialog ("app.hall.base.ui.TraceStackView"): a run-time error's
// message and traceback on "csb/common/layer_hunter_error" ("layout_main"
// with "text_title" and the scroll view "scrollview" holding "text"). It has
// no button; it closes by the dialog base's rules (backdrop tap, back key).
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/ui/ZxrDialog.h"

namespace hall {

class ErrorDialog : public ZxrDialog {
 public:
  HALL_CLASS_NAME(ErrorDialog)
  static constexpr std::string_view kModule = "app.hall.base.ui.TraceStackView";
  static constexpr std::string_view kLayout = "csb/common/layer_hunter_error";
  static constexpr int kZOrder = 0x00ffffff;

  struct Item {
    std::string title;    // the error message
    std::string content;  // the traceback
  };

  ErrorDialog(UiFramework& fw, const Item& item);
  static std::shared_ptr<ErrorDialog> create(UiFramework& fw, const Item& item) {
    return std::make_shared<ErrorDialog>(fw, item);
  }
  void updateViews(const Item& item);
  engine::Node* node(std::string_view name) const { return layout_ ? layout_->findDescendant(name) : nullptr; }

 private:
  std::shared_ptr<engine::Node> layout_;
};

}  // namespace hall
