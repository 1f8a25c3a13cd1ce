#pragma once
// MailNoticeDlg ("app.hall.mail.view.MailNoticeDlg", layout
// "csb/mail_notice/mail_notice_dialog_layer"): two tabs, the mail box and
// the notice board, one row ("csb/mail_notice/mail_box_dialog_cell") per
// mail or bulletin, 114 apart. A row tap opens one MailDetail over the
// dialog; a mail row's delete asks first and takes effect on the server's
// answer, one delete at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/ui/ZxrDialog.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Scheduler.h"

#include "app/hall/mail/control/MailController.h"
#include "app/hall/notice/control/NoticeController.h"

namespace engine {
class TouchListener;
}

namespace hall::bag {
class GoodsData;
}

namespace hall::mail {

class MailNoticeDlg : public ZxrDialog {
 public:
  HALL_CLASS_NAME(MailNoticeDlg)
  static constexpr std::string_view kModule = "app.hall.mail.view.MailNoticeDlg";
  static constexpr std::string_view kLayout = "csb/mail_notice/mail_notice_dialog_layer";
  static constexpr std::string_view kCellLayout = "csb/mail_notice/mail_box_dialog_cell";
  enum FUNC_TYPE { MAIL = 1, NOTICE = 2 };
  static constexpr int TAG_INDEX = 100000;
  static constexpr int kDeleteTag = 10000;
  static constexpr float kRowStep = 114, kRowX = 20, kAreaWidth = 1074;
  static constexpr float kMailMinHeight = 460, kNoticeMinHeight = 500;
  static constexpr int kFirstLineChars = 20;
  static constexpr float kFirstPageDelay = 0.2f;
  static constexpr std::string_view kUnreadIcon = "email_tubiao_yj.png";
  static constexpr std::string_view kReadIcon = "email_tubiao_yidu.png";
  static constexpr std::string_view kClickSound = "audio/click_audio.mp3";
  static constexpr std::string_view kUnclaimedTip = "您有附件未领取，无法删除！";

  // mails may be null (a sample box, nothing sent); box and notices are the
  // lists shown, read at each redraw.
  MailNoticeDlg(UiFramework& fw, MsgEvent* bus, const bag::GoodsData* goods, MailController* mails,
                MailController::MailList& box, BulletinController::List& notices);
  ~MailNoticeDlg() override;

  void showFunc(FUNC_TYPE type);
  // The mail rows again, on every mail box change.
  void refreshMail();
  // A row's tap (k from 1): the click, then one detail over the dialog.
  void openDetail(std::size_t k);
  // "<br>" gone, every "<…>" gone, "&nbsp;" a space.
  static std::string trimText(std::string_view text);

  FUNC_TYPE funcType() const { return funcType_; }
  bool deleteLocked() const { return deleteMailLock_; }
  engine::Node* node(std::string_view name) const { return layout_ ? layout_->findDescendant(name) : nullptr; }
  // The rows of the list on screen, in order.
  const std::vector<engine::Node*>& rows() const { return rows_; }

 private:
  void onTouch(engine::Widget& sender);
  void drawNotices();
  void clearLists();
  std::shared_ptr<engine::Node> addRow(engine::Node& list, float height, std::size_t k);
  void deleteMail(std::size_t k);

  const bag::GoodsData* goods_;
  MailController* mails_;
  MailController::MailList& box_;
  BulletinController::List& notices_;
  FUNC_TYPE funcType_ = MAIL;
  bool deleteMailLock_ = false;
  std::shared_ptr<engine::Node> layout_;
  std::vector<engine::Node*> rows_;
  std::vector<std::shared_ptr<engine::TouchListener>> rowTaps_;
  MsgOwner busOwner_;
  engine::TimerHandle firstPage_{};
};

}  // namespace hall::mail
