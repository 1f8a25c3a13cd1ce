#pragma once
// NoticeCell ("app.hall.mail.view.NoticeCell", layout
// "csb/mail_notice/layer_notice_cell"): one bulletin title in the notice
// list's column, tagged with its position. A tap on "bg" selects it in the
// list; "img_spr" shows whether it is the selected one.
#include <functional>
#include <memory>
#include <string_view>

#include "engine/scene/Node.h"

namespace engine {
class TouchListener;
}

namespace hall {

class Bulletin;
class UiFramework;

namespace mail {

class NoticeCell : public engine::Node {
 public:
  static constexpr std::string_view kModule = "app.hall.mail.view.NoticeCell";
  static constexpr std::string_view kLayout = "csb/mail_notice/layer_notice_cell";
  static constexpr std::string_view kSelectedFrame = "sc_button_yellow.png";
  static constexpr std::string_view kNormalFrame = "sc_button_blue.png";
  static constexpr float kNameWidth = 200;

  // onTap gets the cell's own position (its tag).
  NoticeCell(UiFramework& fw, const Bulletin& data, int position, std::function<void(int)> onTap);
  ~NoticeCell() override;

  void refreshContent(bool selected);
  bool isSelected() const { return selected_; }
  engine::Node* node(std::string_view name) const { return layout_ ? layout_->findDescendant(name) : nullptr; }

 private:
  UiFramework& fw_;
  std::shared_ptr<engine::Node> layout_;
  std::shared_ptr<engine::TouchListener> tap_;
  bool selected_ = false;
};

}  // namespace mail
}  // namespace hall
