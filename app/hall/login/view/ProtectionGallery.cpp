// Gallery states of the protection dialogs: each layout arranged as its
// dialog arranges it, on the dialog base, over the login picture.
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/login/FreezeVerifyController.h"
#include "app/hall/login/view/FreezeTipsDialog.h"
#include "app/hall/login/view/LoginGallery.h"
#include "app/hall/login/view/PhoneVerifyDialog.h"
#include "app/hall/login/view/ResetAccountDialog.h"
#include "engine/ui/Button.h"

namespace hall {
namespace {

using gallery::Stage;

// Builds a state on the plain dialog base instead of the real dialog class, so no bus callback,
// timer or request is started by showing it. The arrange argument gets the layout root before it
// is attached. If the layout cannot be loaded, an empty dialog is still shown and returned.
template <typename Arrange>
std::shared_ptr<engine::Node> shown(Stage& s, std::string_view layout, Arrange arrange) {
  gallery::putLoginPicture(s);
  auto dlg = ZxrDialog::create(s.fw);
  if (auto root = loadDialogLayout(s.fw, layout)) {
    arrange(*root);
    dlg->addChild(root);
  }
  dlg->showDialog();
  return dlg;
}

}  // namespace

// Each entry calls the dialog's own static arrange with sample values, so a change there shows up
// here too. The entries are independent: each lambda builds its state anew from the stage it is
// given.
void addProtectionGallery(gallery::Registry& r) {
  r.add("FreezeTipsDialog", "with a bound phone", [](Stage& s) {
    return shown(s, FreezeTipsDialog::kLayout,
                 [](engine::Node& root) { FreezeTipsDialog::arrange(root, true, "400-800-8888"); });
  });
  // Same layout and service number as the state above; only the flag changes, to show the other
  // arrangement.
  r.add("FreezeTipsDialog", "without a phone", [](Stage& s) {
    return shown(s, FreezeTipsDialog::kLayout,
                 [](engine::Node& root) { FreezeTipsDialog::arrange(root, false, "400-800-8888"); });
  });
  r.add("PhoneVerifyDialog", "abnormal login, SMS code", [](Stage& s) {
    return shown(s, PhoneVerifyDialog::kLayout, [](engine::Node& root) {
      PhoneVerifyDialog::arrange(root, PhoneVerifyDialog::kindOf(PhoneVerifyDialog::phone), "13800138000");
    });
  });
  r.add("PhoneVerifyDialog", "unfreeze, code sent 20 s ago", [](Stage& s) {
    return shown(s, PhoneVerifyDialog::kLayout, [](engine::Node& root) {
      PhoneVerifyDialog::arrange(root, PhoneVerifyDialog::kindOf(PhoneVerifyDialog::phone_freeze), "13800138000");
      // The cool-down look is set by hand, as no counter runs here: 60 seconds less the 20 already
      // passed leaves 40.
      if (auto* send = dynamic_cast<engine::Button*>(root.findDescendant("btn_send"))) {
        send->setEnabled(false);
        send->setTitleText(std::string(PhoneVerifyDialog::kAgainTitle) + "40");
      }
    });
  });
  r.add("PhoneVerifyDialog", "ID number", [](Stage& s) {
    return shown(s, PhoneVerifyDialog::kLayout, [](engine::Node& root) {
      // The ID kind hides the phone panel, so the number can stay empty.
      PhoneVerifyDialog::arrange(root, PhoneVerifyDialog::kindOf(PhoneVerifyDialog::id), "");
    });
  });
  r.add("ResetAccountDialog", "new password", [](Stage& s) {
    return shown(s, ResetAccountDialog::kLayout,
                 [](engine::Node& root) { ResetAccountDialog::arrange(root, "13800138000"); });
  });
  // Does not use shown(), because the controller builds and returns the alert itself. The two
  // empty callbacks make its buttons do nothing in the gallery.
  r.add("FreezeVerifyController", "verification failed", [](Stage& s) {
    gallery::putLoginPicture(s);
    return FreezeVerifyController::showVerifyFailedAlert(s.fw, "400-800-8888", [] {}, [] {});
  });
}
}  // namespace hall
