#pragma once
// ShareLayer (module "app.newHall.childLayer.ShareLayer", beside the share
// feature's own share module): the share window on "dt/ShareSys", four tabs
// whose first three show an empty state beside their content. Tabs are
// never disabled; the panel "panel_closepanel" closes it.
#include <memory>
#include <string_view>
#include <vector>

#include "app/newHall/childLayer/InfoWindow.h"

namespace hall::childLayer {

class ShareLayer : public InfoWindow {
 public:
  HALL_CLASS_NAME(ShareLayer)
  static constexpr std::string_view kModule = "app.newHall.childLayer.ShareLayer";
  static constexpr std::string_view kLayout = "dt/ShareSys";
  static constexpr std::string_view kClose = "panel_closepanel";

  explicit ShareLayer(UiFramework& fw) : InfoWindow(fw, kLayout, kClose) {}
  static std::shared_ptr<ShareLayer> create(UiFramework& fw);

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
