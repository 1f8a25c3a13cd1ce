#pragma once
// AgentLayer (module "app.newHall.childLayer.AgentLayer"): the agent
// window on "dt/ShareWindow", four tabs (how to invite, the rebate rules,
// a sample earnings table, contact). The selected tab is disabled; tabs 2
// and 4 show an empty-state panel beside their content.
#include <memory>
#include <string_view>
#include <vector>

#include "app/newHall/childLayer/InfoWindow.h"

namespace hall::childLayer {

class AgentLayer : public InfoWindow {
 public:
  HALL_CLASS_NAME(AgentLayer)
  static constexpr std::string_view kModule = "app.newHall.childLayer.AgentLayer";
  static constexpr std::string_view kLayout = "dt/ShareWindow";
  static constexpr std::string_view kClose = "button_closeBtn";

  explicit AgentLayer(UiFramework& fw) : InfoWindow(fw, kLayout, kClose) {}
  static std::shared_ptr<AgentLayer> create(UiFramework& fw);

  const std::vector<engine::Widget*>& tabs() const { return m_panelList; }
  const std::vector<engine::Node*>& contents() const { return m_contentList; }
  const std::vector<engine::Node*>& empties() const { return m_emptyList; }

 protected:
  bool tabbed() const override { return true; }
  void findTabs() override;
  void selectTab(int k) override;

 private:
  // Owned by the layout.
  std::vector<engine::Widget*> m_panelList;
  std::vector<engine::Node*> m_contentList, m_emptyList;
};

}  // namespace hall::childLayer
