#pragma once
// MailBoxDialog ("app.hall.mail.view.MaiTypeView", layout
// "csb/mail_notice/mail_box_dialog_layer"): the mail list beside the
// selected mail, with up to five attachments, a claim and a delete button.
// It asks for page 1 shortly after opening and for the next page when the
// list reaches its bottom; it redraws on every mail box change.
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/hall/base/ui/ZxrDialog.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Scheduler.h"

#include "app/hall/mail/control/MailController.h"

namespace engine {
class Armature;
}

namespace hall::bag {
class GoodsData;
}

namespace hall::mail {

class MailBoxDialog : public ZxrDialog {
 public:
  HALL_CLASS_NAME(MailBoxDialog)
  static constexpr std::string_view kModule = "app.hall.mail.view.MaiTypeView";
  static constexpr std::string_view kLayout = "csb/mail_notice/mail_box_dialog_layer";
  static constexpr float kFirstPageDelay = 0.2f;
  static constexpr int kSlots = 5;
  static constexpr double kLoadingSeconds = 10.0;
  static constexpr std::string_view kAnimationPath = "res/tx/";
  static constexpr std::string_view kAnimation = "youjiankongzhuangtai";

  // mails may be null (a sample box, nothing sent); box is then the list shown.
  MailBoxDialog(UiFramework& fw, MsgEvent* bus, const bag::GoodsData* goods, MailController* mails,
                MailController::MailList& box);
  ~MailBoxDialog() override;

  void updateViews();
  void clearContent();
  std::int64_t currentSelectedIndex() const { return selected_; }
  void setCurrentSelectedIndex(std::int64_t index) { selected_ = index; }
  engine::Node* node(std::string_view name) const { return layout_ ? layout_->getChildByName(name) : nullptr; }
  engine::Armature* emptyAnimation() const { return animation_.get(); }

 private:
  void onTouch(engine::Widget& sender);
  void showSelected();
  void runEmptyAnimation();

  const bag::GoodsData* goods_;
  MailController* mails_;
  MailController::MailList& box_;
  std::int64_t selected_ = 1;
  std::shared_ptr<engine::Node> layout_;
  std::shared_ptr<engine::Armature> animation_;
  MsgOwner busOwner_;
  engine::TimerHandle firstPage_{};
};

}  // namespace hall::mail
