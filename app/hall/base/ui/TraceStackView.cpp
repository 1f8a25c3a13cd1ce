/*
 * Shows an error's title and traceback in a dialog whose scroll area is sized to the text. The
 * constructor loads the layout and fills it through updateViews, which finds its nodes by name and
 * passes over those the layout lacks.
 */
#include "app/hall/base/ui/TraceStackView.h"

#include <algorithm>

#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/UiFramework.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace hall {

ErrorDialog::ErrorDialog(UiFramework& fw, const Item& item) : ZxrDialog(fw) {
  layout_ = loadDialogLayout(fw_, kLayout);
  // With no layout, node() returns null for every name, so updateViews changes nothing.
  if (!layout_) return;
  addChild(layout_, 100);
  updateViews(item);
}

void ErrorDialog::updateViews(const Item& item) {
  if (auto* title = dynamic_cast<engine::Text*>(node("text_title"))) {
    title->setString(item.title);
    title->disableEffect();
  }
  auto* scroll = dynamic_cast<engine::ScrollView*>(node("scrollview"));
  auto* text = dynamic_cast<engine::Text*>(node("text"));
  if (!text) return;
  text->setString(item.content);
  text->disableEffect();
  if (!scroll) return;
  // The inner area grows with the traceback; the text hangs from its top.
  const engine::Size view = scroll->getContentSize();
  // In a view 300 high, text 500 high gives h = 520 and y = 510; text 100 high gives 300 and 290.
  const float h = std::max(view.height, text->getContentSize().height + 20);
  scroll->setInnerContainerSize({view.width, h});
  text->setPosition(text->getPosition().x, h - 10);
  scroll->jumpToTop();
}

}  // namespace hall
