/*
 * Makes the two share dialogs available by name, as factories in the view registry and as sample
 * states in the gallery. The gallery does not create the real dialogs: it puts their layouts on a
 * plain ZxrDialog and calls their static drawing functions, so it needs neither an AppContext nor
 * a share utility.
 */
#include "app/hall/share/view/ShareViews.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/share/view/DailyShareDialog.h"
#include "app/hall/share/view/GetTeleFareLayer.h"

namespace hall {

void registerShareViews(ViewRegistry& registry, AppContext& ctx) {
  // The factories keep this pointer, so the context must outlive their use.
  AppContext* c = &ctx;
  registry.registerView(GetTeleFareLayer::kModule, [c](const engine::Value&) { return GetTeleFareLayer::create(*c); });
  registry.registerView(DailyShareDialog::kModule, [c](const engine::Value&) { return DailyShareDialog::create(*c); });
}

namespace {

template <typename Arrange>
std::shared_ptr<engine::Node> shown(gallery::Stage& s, std::string_view layout, Arrange arrange) {
  // A layout that fails to load still gives a dialog, shown empty.
  auto dlg = ZxrDialog::create(s.fw);
  if (auto root = loadDialogLayout(s.fw, layout)) {
    arrange(*root);
    dlg->addChild(root);
  }
  dlg->showDialog();
  return dlg;
}

}  // namespace

void addShareGallery(gallery::Registry& r) {
  r.add("GetTeleFareLayer", "18 yuan for a share", [](gallery::Stage& s) {
    return shown(s, GetTeleFareLayer::kLayout, [&s](engine::Node& root) { GetTeleFareLayer::drawAmount(s.ui, root); });
  });
  r.add("DailyShareDialog", "reward of the day's share", [](gallery::Stage& s) {
    const engine::Value record = engine::Value::record(
        {{"m_shareRewardList", engine::Value::list({engine::Value::record({{"m_itemId", 10000}, {"m_count", 2000}})})}});
    // Capturing the local record by reference works because shown() calls the lambda before it
    // returns and does not keep it.
    return shown(s, DailyShareDialog::kLayout, [&record](engine::Node& root) { DailyShareDialog::showReward(root, &record); });
  });
}

}  // namespace hall
