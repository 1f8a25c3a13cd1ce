/*
 * Shows the user agreement in a scrolling dialog and registers it by module name. The constructor
 * loads the layout, fills the label and fits the scroll area to it; a missing layout or node ends
 * that work early and leaves the dialog without the rest.
 */
#include "app/hall/userinfo/view/UserProtoLayer.h"

#include <algorithm>

#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "engine/base/Log.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace hall {

UserProtoLayer::UserProtoLayer(UiFramework& fw, std::string text) : ZxrDialog(fw) {
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouch(sender); });
  if (!layout_) return;
  addChild(layout_);
  if (text.empty()) text = agreementText(fw_);
  auto* scroll = dynamic_cast<engine::ScrollView*>(node("scrollview"));
  auto* label = dynamic_cast<engine::Text*>(node("text_content"));
  if (!label) return;
  label->setString(text);
  if (!scroll) return;
  const engine::Size view = scroll->getContentSize();
  // Measured after the text is set, because the label's height follows from it. A 700 high text in
  // a 500 high view gives 720 and puts the label at 710.
  const float h = std::max(view.height, label->getContentSize().height + 20);
  scroll->setInnerContainerSize({view.width, h});
  label->setPosition(label->getPosition().x, h - 10);
  scroll->jumpToTop();
}

std::string UserProtoLayer::agreementText(UiFramework& fw) {
  ConfigUtil* design = fw.design();
  if (!design) return {};
  auto table = design->designTable("UserProtoContent");
  // A read error is logged, but a table that is absent or not a string gives "" silently.
  if (!table) engine::log::error("UserProtoLayer:", table.error());
  else if (*table && (*table)->isString()) return (*table)->asString();
  return {};
}

void UserProtoLayer::onTouch(engine::Widget& sender) {
  if (sender.getName() == "btn_ok") closeDialog();
}

void registerUserInfoViews(ViewRegistry& registry, UiFramework& fw) {
  UiFramework* f = &fw;
  // The builder keeps a pointer to the framework, which must outlive the registration.
  registry.registerView(UserProtoLayer::kModule, [f](const engine::Value&) { return UserProtoLayer::create(*f); });
}

}  // namespace hall
