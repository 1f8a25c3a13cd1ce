/*
 * Shows feedback to the user through the UiFramework passed in, which also holds the one loading
 * dialog. Tips start from an id: its design row selects a toast or a kind of alert, and an id
 * without a row becomes a toast with the number. The caller's callback travels on to whichever of
 * these is shown.
 */
#include "app/hall/base/ui/ToolKitScreens.h"

#include "app/hall/base/ui/LoadingView.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/TextTips.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "engine/base/Log.h"

namespace hall {

// The old dialog is removed first, so two are never registered at once. The new one is handed to
// the framework last, which is how the remove and has calls find it.
void ToolKitScreens::addLoadingDialog(UiFramework& fw, std::optional<double> seconds, std::string text,
                                      engine::Scene* scene) {
  removeLoadingDialog(fw);
  auto dialog = ZxrLoadingDialog::create(fw, seconds, std::move(text));
  dialog->showDialog(scene);
  dialog->setDelayShow();
  fw.setLoadingDialog(dialog);
}

void ToolKitScreens::removeLoadingDialog(UiFramework& fw) { fw.removeLoadingDialog(); }

bool ToolKitScreens::hasLoadingDialog(const UiFramework& fw) { return fw.hasLoadingDialog(); }

void ToolKitScreens::TOAST(UiFramework& fw, std::string_view text, std::function<void()> callback, bool flag) {
  ShowSmallMsg(fw, text, std::move(callback), flag);
}

void ToolKitScreens::ShowSmallMsg(UiFramework& fw, std::string_view text, std::function<void()> callback,
                                  bool flag) {
  // The hall:: prefix is needed: without it the name would resolve to this member, which would
  // call itself without end.
  hall::ShowSmallMsg(fw, text, std::move(callback), flag);
}

// Without design data the id is treated like one without a row. An empty tip of type 1 and an
// unknown type show nothing, and then the callback is never called.
std::shared_ptr<DlgAlert> ToolKitScreens::showErrorTip(UiFramework& fw, std::int64_t id,
                                                       std::function<void()> callback) {
  std::optional<TipRow> row;
  if (ConfigUtil* design = fw.design()) {
    auto tip = design->errorTip(id);
    if (!tip.error().empty()) engine::log::error("showErrorTip:", tip.error());
    row = tip.optional();
  }
  if (!row) {
    TOAST(fw, std::string(kNoRowPrefix) + std::to_string(id), std::move(callback));
    return nullptr;
  }
  DlgAlert::CloseCallback onClose;
  // The callback is copied, not moved, because the toast case below still needs it. Without one,
  // onClose stays empty.
  if (callback) onClose = [callback](ZxrDialog&) { callback(); };
  const DlgAlert::Param param{row->title, row->tip, std::nullopt, std::nullopt};
  switch (row->type) {
    case 1:
      if (!row->tip.empty()) TOAST(fw, row->tip, std::move(callback));
      return nullptr;
    case 2:
      return DlgAlert::showRightAlert(fw, param, std::move(onClose));
    case 3:
      DlgAlert::showErrorAlert(fw, param, std::move(onClose));
      return nullptr;
    case 4:
      return DlgAlert::showTipsAlert(fw, param, std::move(onClose));
    default:
      return nullptr;
  }
}

void ToolKitScreens::ShowUserAgreement(UiFramework& fw, const void* /*parent*/, std::shared_ptr<ZxrDialog> dialog) {
  // The user centre's dialog, reached by its module path: the framework
  // knows no feature.
  constexpr std::string_view kUserAgreement = "src.app.hall.userinfo.view.UserProtoLayer";
  // If the view cannot be created or is not a ZxrDialog, the cast leaves null and nothing is
  // shown.
  if (!dialog) dialog = std::dynamic_pointer_cast<ZxrDialog>(fw.registry().createView(kUserAgreement, engine::Value()));
  if (dialog) dialog->showDialog();
}

}  // namespace hall
