#pragma once
// InfoWindow: the base of the hall screen's information windows (agent,
// mail, activity notice, share). Each shows what its layout holds: the
// layout at z 10000, shifted on a window wider than 1.78:1, adapted with
// onTouchCallback; its close control closes it at once with the close
// sound. A tabbed window gives its four tab controls the tags 1 to 4 and
// opens on tab 1.
#include <memory>
#include <string>
#include <string_view>

#include "app/newHall/QXLayer.h"

namespace engine {
class Node;
class Widget;
}  // namespace engine

namespace hall::childLayer {

class InfoWindow : public QXLayer {
 public:
  static constexpr int kLayoutZ = 10000;
  static constexpr float kWideAspect = 1.78f;
  static constexpr int kTabs = 4;

  InfoWindow(UiFramework& fw, std::string_view layout, std::string_view closeControl);

  void onTouchCallback(engine::Widget& sender);
  // Of QXLayer, without an exit: the close sound, the shade and the window
  // gone at once.
  void close() { QXLayer::close(); }

  engine::Node* root() const { return root_.get(); }
  engine::Node* node(std::string_view name) const;
  // The tab shown now (0 for an untabbed window).
  int currentTab() const { return tab_; }

 protected:
  // Builds the window; false when the layout does not load.
  [[nodiscard]] bool setupViews();
  // Tabbed windows find their controls and panels here.
  virtual void findTabs() {}
  virtual bool tabbed() const { return false; }
  virtual void selectTab(int k) { tab_ = k; }

  std::shared_ptr<engine::Node> root_;

 private:
  std::string layout_, close_;
  int tab_ = 0;
};

}  // namespace hall::childLayer
