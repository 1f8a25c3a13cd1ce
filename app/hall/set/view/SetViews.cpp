/*
 * Makes the settings dialog reachable by its module path and offers two still states of it to the
 * gallery, which draws the switches from given numbers without touching the managers.
 */
#include "app/hall/set/view/SetViews.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/set/view/NewSettingLayer.h"

namespace hall {

void registerSetViews(ViewRegistry& registry, AppContext& ctx) {
  // The factory keeps a copy of this pointer, so the context must outlive the registry. Arguments
  // sent with the open request are ignored.
  AppContext* c = &ctx;
  registry.registerView(NewSettingLayer::kModule, [c](const engine::Value&) { return NewSettingLayer::create(*c); });
}

namespace {

std::shared_ptr<engine::Node> settings(gallery::Stage& s, int music, int sound, int vib, int voice) {
  auto dlg = ZxrDialog::create(s.fw);
  // If the layout does not load, the dialog is still shown, only without content.
  if (auto root = loadDialogLayout(s.fw, NewSettingLayer::kLayout)) {
    NewSettingLayer::drawSwitch(*root, "btn_music", "img_music", music);
    NewSettingLayer::drawSwitch(*root, "btn_sound", "img_sound", sound);
    NewSettingLayer::drawSwitch(*root, "btn_vib", "img_vib", vib);
    NewSettingLayer::drawSwitch(*root, "btn_voice", "img_voice", voice);
    NewSettingLayer::arrangeRows(*root, false);
    dlg->addChild(root);
  }
  dlg->showDialog();
  return dlg;
}

}  // namespace

void addSetGallery(gallery::Registry& r) {
  r.add("NewSettingLayer", "everything on", [](gallery::Stage& s) { return settings(s, 0, 0, 0, 0); });
  // A 1 means off, so music and vibration are the first and third numbers.
  r.add("NewSettingLayer", "music and vibration off", [](gallery::Stage& s) { return settings(s, 1, 0, 1, 0); });
}

}  // namespace hall
