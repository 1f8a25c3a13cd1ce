/*
 * Puts one full-screen background sprite behind a view as soon as the view is built. Setup picks
 * an index, the table turns it into an image path, and the sprite is stretched to the visible
 * area. Timer handles are cancelled on clean-up and again on destruction.
 */
#include "app/hall/base/ui/ThemeLayer.h"

#include "app/hall/base/ui/UiFramework.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"

namespace hall {

const std::map<int, std::string>& AutoSwitchBgLayer::lobbyBgImg() {
  static const std::map<int, std::string> table{{1, "res/ui/dt_bg3.jpg"}};
  return table;
}

AutoSwitchBgLayer::AutoSwitchBgLayer(UiFramework& fw) : ViewBase(fw) { setupBg(); }

// Both the clean-up and the destruction cancel the timers (a destructor
// callback of the base would run after this class is gone).
AutoSwitchBgLayer::~AutoSwitchBgLayer() { cancelTimers(); }

void AutoSwitchBgLayer::onCleanup() {
  cancelTimers();
  ViewBase::onCleanup();
}

void AutoSwitchBgLayer::cancelTimers() {
  auto& scheduler = fw_.director().scheduler();
  if (_sch_changeLB) scheduler.unschedule(_sch_changeLB);
  if (_sch_setupBg) scheduler.unschedule(_sch_setupBg);
  // Cleared handles make a second call harmless, as when destruction follows clean-up.
  _sch_changeLB = {};
  _sch_setupBg = {};
}

void AutoSwitchBgLayer::setupBg() {
  if (_sch_setupBg) {
    fw_.director().scheduler().unschedule(_sch_setupBg);
    _sch_setupBg = {};
  }
  setLobbyBg(1);
}

void AutoSwitchBgLayer::setLobbyBg(int index) {
  // The first background stays; later calls change nothing, not even the current index.
  if (lobbyBg_) return;
  auto bg = getBgByIndex(index);
  if (!bg) return;
  // Taken before the move below, which leaves bg empty.
  lobbyBg_ = bg.get();
  addChild(std::move(bg), kBgZOrder);
}

std::shared_ptr<engine::Sprite> AutoSwitchBgLayer::getBgByIndex(int index) {
  // Recorded even when the lookup then fails and null is returned.
  currentBgIndex_ = index;
  auto it = lobbyBgImg().find(index);
  if (!fw_.ui() || it == lobbyBgImg().end()) return nullptr;
  auto bg = engine::Sprite::create(*fw_.ui(), it->second);
  const engine::Director& d = fw_.director();
  const engine::Size visible = d.getVisibleSize(), design = d.getDesignSize();
  // Each axis scales separately: 1600x720 visible over a 1280x720 design gives 1.25 and 1. A zero
  // design side falls back to 1.
  bg->setScale(design.width > 0 ? visible.width / design.width : 1, design.height > 0 ? visible.height / design.height : 1);
  bg->setAnchorPoint({0, 0});
  bg->setPosition(0, 0);
  bg->setLocalZOrder(kBgZOrder);
  return bg;
}

}  // namespace hall
