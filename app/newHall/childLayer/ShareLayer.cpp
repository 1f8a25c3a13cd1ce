/*
 * Collects the share window's four tabs with their content and empty-state nodes, then shows the
 * set that belongs to the chosen tab. findTabs() fills three lists that selectTab() indexes by tab
 * number minus one, so it has to run first, and once, since it appends without clearing.
 */
#include "app/newHall/childLayer/ShareLayer.h"

#include <string>

#include "engine/ui/Widget.h"

namespace hall::childLayer {

std::shared_ptr<ShareLayer> ShareLayer::create(UiFramework& fw) {
  auto layer = std::make_shared<ShareLayer>(fw);
  if (!layer->setupViews()) return nullptr;
  return layer;
}

void ShareLayer::findTabs() {
  engine::Node* content = node("image_bg") ? node("image_bg")->findDescendant("image_bgContent") : nullptr;
  engine::Node* list = content ? content->findDescendant("ListView_17") : nullptr;
  engine::Node* panels = content ? content->findDescendant("panel_contentPanel") : nullptr;
  for (int i = 1; i <= kTabs; ++i) {
    const std::string n = std::to_string(i);
    auto* tab = list ? dynamic_cast<engine::Widget*>(list->findDescendant("panel_tab_" + n)) : nullptr;
    if (tab) tab->setTag(i);
    // A missing node is stored as null rather than skipped, so that index i - 1 still means tab i
    // in each list.
    m_panelList.push_back(tab);
    m_contentList.push_back(panels ? panels->findDescendant("panel_content_" + n) : nullptr);
    if (i < kTabs) m_emptyList.push_back(panels ? panels->findDescendant("panel_empty_" + n) : nullptr);
  }
}

void ShareLayer::selectTab(int k) {
  InfoWindow::selectTab(k);
  for (int i = 1; i <= kTabs; ++i) {
    const bool on = i == k;
    if (engine::Widget* tab = m_panelList[i - 1]) {
      if (auto* n = tab->findDescendant("image_bgSelected")) n->setVisible(on);
      if (auto* n = tab->findDescendant("image_textSelected")) n->setVisible(on);
      // The plain caption makes way for the selected one.
      if (auto* n = tab->findDescendant("text_tabName")) n->setVisible(!on);
    }
    if (engine::Node* content = m_contentList[i - 1]) content->setVisible(on);
    // The last tab has no empty state, so the range test must come first: with i = 4 the list
    // holds three entries and index 3 would be past its end.
    if (i < kTabs && m_emptyList[i - 1]) m_emptyList[i - 1]->setVisible(on);
  }
}

}  // namespace hall::childLayer
