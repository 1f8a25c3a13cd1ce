/*
 * Takes a new password typed twice, checks it and hands it to the verification controller, then
 * waits for the result on the message bus. The typed password is kept in the dialog between the
 * request and the notice, because the notice is read only for its result code. On success the
 * password is stored with the account, the dialog closes and a login starts with it; on a refusal
 * the dialog stays open for another try.
 */
#include "app/hall/login/view/ResetAccountDialog.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/util/ErrorTipsBroadcast.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/ToolKitInput.h"
#include "app/hall/login/FreezeVerifyController.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/newHall/message/LoginController.h"
#include "engine/base/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace hall {

// An account passed in wins, even an empty one. Otherwise the newest local record is used, and
// without a controller or a record the account stays empty. If the layout cannot be loaded the
// constructor stops early, and node() and field() then return null.
ResetAccountDialog::ResetAccountDialog(AppContext& ctx, std::optional<std::string> account)
    : ZxrDialog(*ctx.uiFramework), ctx_(ctx) {
  if (account) {
    account_ = std::move(*account);
  } else if (ctx_.loginController) {
    if (AccountPtr newest = ctx_.loginController->gameDataCtl().getLastAccountData()) account_ = newest->account;
  }
  ctx_.bus.addMsgCallBack(busOwner_, MSG_RESET_PASSWD_NOTICE, [this](std::string_view, const MsgArgs& args) {
    if (!args.empty()) onResetNotice(args[0]);
  });
  enableTouch(false);
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouch(sender); });
  if (!layout_) return;
  addChild(layout_);
  arrange(*layout_, account_);
}

// Static and working only on the layout it is given, so it can prepare one that belongs to no
// dialog. Both bars name their input "edit_text", so each input is looked up inside its own bar.
void ResetAccountDialog::arrange(engine::Node& layout, const std::string& account) {
  for (std::string_view bar : {"img_bar", "img_bar1"}) {
    engine::Node* b = layout.findDescendant(bar);
    if (auto* f = b ? dynamic_cast<engine::TextField*>(b->findDescendant("edit_text")) : nullptr) {
      f->setMaxLengthEnabled(true);
      f->setMaxLength(kMaxLength);
      f->setPasswordEnabled(true);
    }
  }
  if (auto* t = dynamic_cast<engine::Text*>(layout.findDescendant("txt_number"))) t->setString(account);
  if (auto* b = dynamic_cast<engine::Button*>(layout.findDescendant("btn_show"))) b->setTitleText(std::string(kShowTitle));
}

engine::Node* ResetAccountDialog::node(std::string_view name) const {
  return layout_ ? layout_->findDescendant(name) : nullptr;
}

engine::TextField* ResetAccountDialog::field(int which) const {
  engine::Node* bar = node(which == 1 ? "img_bar" : "img_bar1");
  return bar ? dynamic_cast<engine::TextField*>(bar->findDescendant("edit_text")) : nullptr;
}

void ResetAccountDialog::onTouch(engine::Widget& sender) {
  if (sender.getName() == "btn_show") {
    onShow();
  } else if (sender.getName() == "btn_conf_pho") {
    onConfirm();
  }
}

void ResetAccountDialog::onShow() {
  shown_ = !shown_;
  if (auto* b = dynamic_cast<engine::Button*>(node("btn_show")))
    b->setTitleText(std::string(shown_ ? kHideTitle : kShowTitle));
  for (int which : {1, 2})
    if (engine::TextField* f = field(which)) {
      f->setPasswordEnabled(!shown_);
      f->setString(f->getString());  // redraws in the new mode
    }
}

// The order decides which message the player sees: two different entries bring the mismatch toast
// before any password rule is tried, and the rules then report through the tips action. Without a
// controller nothing is sent and password_ stays as it was.
void ResetAccountDialog::onConfirm() {
  engine::TextField* first = field(1);
  engine::TextField* second = field(2);
  if (!first || !second) return;
  const std::string text = first->getString();
  if (text != second->getString()) {
    ToolKitScreens::TOAST(fw_, kMismatch);
    return;
  }
  ShowErrorTips show = ctx_.errorTips ? ctx_.errorTips->action() : ShowErrorTips{};
  if (!ToolKitInput::onEditIsPasswordOK(text, show)) return;
  FreezeVerifyController* verify = ctx_.globals.GlobalVerifyController.get();
  if (!verify) {
    engine::log::warn("ResetAccountDialog: no protection controller; nothing sent");
    return;
  }
  password_ = text;
  verify->resetPassword(password_);
}

// A closed dialog ignores the notice. A message without a code reads as -1 and so counts as a
// refusal.
void ResetAccountDialog::onResetNotice(const engine::Value& msg) {
  if (isClosed()) return;
  std::int64_t code = msg.getInt("m_nRetCode", -1);
  if (code != 0) {
    ToolKitScreens::showErrorTip(fw_, code);
    return;
  }
  // A copy of the pointer, so the controller stays alive through closeDialog() until the login at
  // the end.
  std::shared_ptr<LoginController> login = ctx_.loginController;
  if (login) {
    // Must run before password_ is cleared, and before the login below, which uses the stored
    // credentials.
    login->saveAccountForResetPwd(account_, password_);
  } else {
    engine::log::warn("ResetAccountDialog: no login controller; the new password is not stored");
  }
  password_.clear();
  ToolKitScreens::TOAST(fw_, kDone);
  closeDialog();
  // The refused login is over and nothing else would follow: the player
  // would sit on the login picture for good. Go on with the new password.
  if (login) login->loginWithCurrentCredentials();
}

// Drops the bus callback at cleanup already, without waiting for the destructor, as the callback
// captures this dialog.
void ResetAccountDialog::onCleanup() {
  busOwner_.removeAll();
  ZxrDialog::onCleanup();
}

}  // namespace hall
