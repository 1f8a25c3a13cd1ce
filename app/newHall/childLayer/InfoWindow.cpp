/*
 * Builds an information window from its layout and routes its touches. setupViews finds the tabs
 * before it selects the first; after that onTouchCallback closes the window or picks a tab by its
 * tag.
 */
#include "app/newHall/childLayer/InfoWindow.h"

#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "engine/ui/Widget.h"

namespace hall::childLayer {
namespace {

// The desktop draws the design at its own width: no horizontal display
// scale, so the wide-window shift comes out as 0.
constexpr float kDisplayScaleX = 1;

}  // namespace

InfoWindow::InfoWindow(UiFramework& fw, std::string_view layout, std::string_view closeControl)
    : QXLayer(fw), layout_(layout), close_(closeControl) {}

engine::Node* InfoWindow::node(std::string_view name) const { return root_ ? root_->findDescendant(name) : nullptr; }

bool InfoWindow::setupViews() {
  root_ = fw_.adapter().createNode(layout_);
  if (!root_) return false;
  addChild(root_, kLayoutZ);
  if (winSize_.height > 0 && winSize_.width / winSize_.height > kWideAspect)
    root_->setPosition(root_->getPosition().x + (winSize_.width - winSize_.width / kDisplayScaleX) / 2,
                       root_->getPosition().y);
  // weak_from_this is empty until a shared_ptr owns the window, so setupViews cannot run in a
  // constructor. Locking it keeps the window alive while a touch is handled, even when that touch
  // closes it.
  std::weak_ptr<engine::Node> weak = weak_from_this();
  (void)fw_.adapter().adapter(root_.get(), [this, weak](engine::Widget& w) {
    if (auto keep = weak.lock()) onTouchCallback(w);
  });
  if (tabbed()) {
    findTabs();
    selectTab(1);
  }
  return true;
}

void InfoWindow::onTouchCallback(engine::Widget& sender) {
  if (sender.getName() == close_) {
    close();
    return;
  }
  if (tabbed() && sender.getTag() >= 1 && sender.getTag() <= kTabs) selectTab(sender.getTag());
}

}  // namespace hall::childLayer
