/*
 * Shows the frozen-account notice and routes its three ways on: verifying by phone, calling
 * customer service or leaving. The constructor subscribes to the close message, loads the layout,
 * arranges it for the given phone and then binds the labels. Later lookups go through node(),
 * which yields null when the layout failed to load, so callers have to check.
 */
#include "app/hall/login/view/FreezeTipsDialog.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/toolkit/ToolKitDevice.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/view/PhoneVerifyDialog.h"
#include "engine/ui/Text.h"

namespace hall {

FreezeTipsDialog::FreezeTipsDialog(AppContext& ctx, std::string phone)
    : ZxrDialog(*ctx.uiFramework), ctx_(ctx), phone_(std::move(phone)) {
  // Subscribed before the layout is loaded, so a notice without a layout can still be closed by
  // the message.
  ctx_.bus.addMsgCallBack(busOwner_, MSG_FREEZE_CLOSE, [this](std::string_view, const MsgArgs&) { closeDialog(); });
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouch(sender); });
  enableTouch(false);
  if (!layout_) return;
  addChild(layout_);
  arrange(*layout_, hasPhone(), ToolKitDevice::customerServiceNumber(ctx_));
  if (engine::Node* verify = node("phone_ver"); verify && hasPhone())
    fw_.adapter().bindingLabelBtn(verify->findDescendant("txt_btn"), [this] { onVerifyByPhone(); });
  if (engine::Node* call = node("phone_call")) {
    // Captures the context rather than this, so the handler needs nothing from the dialog.
    AppContext* c = &ctx_;
    fw_.adapter().bindingLabelBtn(call->findDescendant("txt_2"), [c] { ToolKitDevice::showPhoneCall(*c); });
  }
}

// Works on a bare layout, without a dialog. With a phone the call item reads "3." at y 108;
// without one it reads "2." at y 155.
void FreezeTipsDialog::arrange(engine::Node& layout, bool hasPhone, const std::string& serviceNumber) {
  if (engine::Node* verify = layout.findDescendant("phone_ver")) verify->setVisible(hasPhone);
  engine::Node* call = layout.findDescendant("phone_call");
  if (!call) return;
  call->setPosition({call->getPosition().x, hasPhone ? kCallWithPhoneY : kCallWithoutPhoneY});
  auto* item = dynamic_cast<engine::Text*>(call->findDescendant("txt_3"));
  auto* number = dynamic_cast<engine::Text*>(call->findDescendant("txt_2"));
  // Set before the number is placed, since the new text decides the width that the number's x is
  // computed from.
  if (item) item->setString(std::to_string(hasPhone ? 3 : 2) + "." + std::string(kCallText));
  if (number) {
    number->setString(serviceNumber);
    // Right after the item's text, whatever its width.
    if (item)
      number->setPosition({item->getPosition().x + item->getContentSize().width, number->getPosition().y});
  }
}

engine::Node* FreezeTipsDialog::node(std::string_view name) const {
  return layout_ ? layout_->findDescendant(name) : nullptr;
}

void FreezeTipsDialog::onVerifyByPhone() {
  // The class itself: the identifier of the scene base's table may name another.
  std::make_shared<PhoneVerifyDialog>(ctx_, PhoneVerifyDialog::phone_freeze, phone_)->showDialog();
}

void FreezeTipsDialog::onTouch(engine::Widget& sender) {
  if (sender.getName() != "btn_close") return;
  closeDialog();
  // Without a network object the button only closes the notice.
  if (ctx_.network) ctx_.network->dispatcher().onExitApp();
}

void FreezeTipsDialog::onCleanup() {
  // Registrations go before the base cleanup, so no close message reaches a dialog being torn
  // down.
  busOwner_.removeAll();
  ZxrDialog::onCleanup();
}

}  // namespace hall
