#pragma once
// MailDetail ("app.hall.mail.view.MailContent", layout
// "csb/mail_notice/mail_box_dialog_detail"): one mail with its date, body,
// attachment strip and claim button, or one bulletin's text. The strip
// holds a cell ("…_detail_award") per reward, 120 apart, in a content at
// least 570 wide. The claim button is enabled at most once per opening.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/ui/ZxrDialog.h"

namespace hall::bag {
class GoodsData;
}

namespace hall::mail {

class Mail;
class MailController;

class MailDetail : public ZxrDialog {
 public:
  HALL_CLASS_NAME(MailDetail)
  static constexpr std::string_view kModule = "app.hall.mail.view.MailContent";
  static constexpr std::string_view kLayout = "csb/mail_notice/mail_box_dialog_detail";
  static constexpr std::string_view kCellLayout = "csb/mail_notice/mail_box_dialog_detail_award";
  static constexpr float kCellStep = 120, kStripMin = 570, kStripHeight = 110;

  // A mail at its position in the box (funType 1).
  MailDetail(UiFramework& fw, const bag::GoodsData* goods, MailController* mails, std::shared_ptr<Mail> mail,
             std::int64_t index);
  // A bulletin's text (funType 2).
  MailDetail(UiFramework& fw, std::string bulletinContent);

  // "<br>" a line break, every "<…>" gone, "&nbsp;" a space, and the
  // entities a template put in for markup characters back as text.
  static std::string trimBody(std::string_view body);

  int funType() const { return funType_; }
  engine::Node* node(std::string_view name) const { return layout_ ? layout_->findDescendant(name) : nullptr; }

 private:
  bool load();
  void onTouch(engine::Widget& sender);
  void buildStrip(const bag::GoodsData* goods);

  std::shared_ptr<Mail> mail_;
  MailController* mails_ = nullptr;
  std::int64_t index_ = 0;
  int funType_ = 1;
  std::shared_ptr<engine::Node> layout_;
};

}  // namespace hall::mail
