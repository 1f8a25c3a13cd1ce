#pragma once
// NoticeLayer ("app.hall.mail.view.NoticeLayer", layout
// "csb/mail_notice/layer_notice"): the notice board's titles in a column of
// NoticeCells, 100 apart, beside one text area with the selected
// bulletin's content as stored. It reads the board once, when it is made.
#include <memory>
#include <string_view>
#include <vector>

#include "app/hall/base/ui/ZxrDialog.h"

#include "app/hall/notice/control/NoticeController.h"

namespace hall::mail {

class NoticeCell;

class NoticeLayer : public ZxrDialog {
 public:
  HALL_CLASS_NAME(NoticeLayer)
  static constexpr std::string_view kModule = "app.hall.mail.view.NoticeLayer";
  static constexpr std::string_view kLayout = "csb/mail_notice/layer_notice";
  static constexpr float kColumnWidth = 232, kRowStep = 100, kMinHeight = 500, kCellX = 3;

  NoticeLayer(UiFramework& fw, const BulletinController::List& notices);

  void updateContent(int position);
  int selectIndex() const { return selectIndex_; }
  engine::Node* node(std::string_view name) const { return layout_ ? layout_->findDescendant(name) : nullptr; }
  const std::vector<NoticeCell*>& cells() const { return cells_; }

 private:
  void onTouch(engine::Widget& sender);

  BulletinController::List notices_;
  int selectIndex_ = 1;
  std::shared_ptr<engine::Node> layout_;
  std::vector<NoticeCell*> cells_;
};

}  // namespace hall::mail
