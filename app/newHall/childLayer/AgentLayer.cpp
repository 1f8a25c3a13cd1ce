/*
 * Builds the agent window's tab lists once, then switches tabs by showing and hiding nodes the
 * layout already holds. findTabs fills two parallel lists indexed by tab number minus one, plus a
 * shorter list of empty-state panels; selectTab reads all three by position, so it needs findTabs
 * to have run first.
 */
#include "app/newHall/childLayer/AgentLayer.h"

#include <string>

#include "engine/ui/Widget.h"

namespace hall::childLayer {

std::shared_ptr<AgentLayer> AgentLayer::create(UiFramework& fw) {
  auto layer = std::make_shared<AgentLayer>(fw);
  if (!layer->setupViews()) return nullptr;
  return layer;
}

void AgentLayer::findTabs() {
  engine::Node* bg = node("center") ? node("center")->findDescendant("image_Bg") : nullptr;
  engine::Node* top = bg ? bg->findDescendant("topTab") : nullptr;
  engine::Node* background = bg ? bg->findDescendant("Image_background") : nullptr;
  for (int i = 1; i <= kTabs; ++i) {
    const std::string n = std::to_string(i);
    auto* tab = top ? dynamic_cast<engine::Widget*>(top->findDescendant("button_" + n)) : nullptr;
    if (tab) tab->setTag(i);
    // Null is pushed for a missing tab or content, so slot i - 1 stays tab i's and selectTab's
    // indexing stays in range.
    m_panelList.push_back(tab);
    m_contentList.push_back(background ? background->findDescendant("panel_panel" + n) : nullptr);
    if (engine::Node* empty = background ? background->findDescendant("panel_empty_" + n) : nullptr)
      m_emptyList.push_back(empty);
  }
}

void AgentLayer::selectTab(int k) {
  InfoWindow::selectTab(k);
  for (int i = 1; i <= kTabs; ++i) {
    const bool on = i == k;
    if (engine::Widget* tab = m_panelList[i - 1]) {
      tab->setEnabled(!on);
      if (auto* t = tab->findDescendant("btntext_unSelected")) t->setVisible(!on);
      if (auto* t = tab->findDescendant("btntext_Selected")) t->setVisible(on);
    }
    if (engine::Node* content = m_contentList[i - 1]) content->setVisible(on);
    // The first empty panel kept is tab 2's, the second tab 4's.
    const std::size_t empty = i == 2 ? 0 : i == 4 ? 1 : m_emptyList.size();
    // With k = 4, i = 4 gives slot 1, which is shown. A tab without a panel gets size() as its
    // slot and fails this test.
    if (empty < m_emptyList.size()) m_emptyList[empty]->setVisible(on);
  }
}

}  // namespace hall::childLayer
