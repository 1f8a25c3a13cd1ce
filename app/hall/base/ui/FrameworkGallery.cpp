// Gallery states of the screen framework's own view, the dialog base over
// its backdrop. Its content is a plain framed panel.
#include "app/hall/base/ui/BaseGallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/base/ui/ZxrDialog.h"

namespace hall {

using gallery::framedPanel;
using gallery::Stage;

void addFrameworkGallery(gallery::Registry& r) {
  r.add("ZxrDialog", "content over the backdrop", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    auto dialog = ZxrDialog::create(s.fw);
    dialog->addChild(framedPanel(s, s.fw.winSize(), "签到", "今日签到可领取 500 金币"));
    dialog->showDialog();
    return dialog;
  });
  r.add("ZxrDialog", "tinted backdrop", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    auto dialog = ZxrDialog::create(s.fw);
    dialog->setColorAndOpacity({30, 7, 10}, 220);
    dialog->addChild(framedPanel(s, s.fw.winSize(), "提示", "您的金币不足，请前往商城"));
    dialog->showDialog();
    return dialog;
  });
}
}  // namespace hall
