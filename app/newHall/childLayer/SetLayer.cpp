/*
 * Shows a music and an effect slider on a centred panel and writes their values back when the
 * panel closes. build() finds the sliders and hands them to the shared volume helpers; the close
 * button leads through close() to closeFunc(), which stores them. The slider pointers are borrowed
 * from the layout that root_ keeps alive.
 */
#include "app/newHall/childLayer/SetLayer.h"

#include <algorithm>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/newHall/childLayer/VolumeSliders.h"
#include "engine/base/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Slider.h"

namespace hall {
namespace {

constexpr float kWideAspect = 1.78f;
constexpr float kWideScale = 0.9f;

}  // namespace

GameSetLayer::GameSetLayer(UiFramework& fw, UserCenterServices services) : QXLayer(fw), services_(std::move(services)) {}

std::shared_ptr<GameSetLayer> GameSetLayer::create(UiFramework& fw, UserCenterServices services) {
  auto layer = std::make_shared<GameSetLayer>(fw, std::move(services));
  if (!layer->build()) return nullptr;
  return layer;
}

engine::Node* GameSetLayer::node(std::string_view name) const { return root_ ? root_->findDescendant(name) : nullptr; }

bool GameSetLayer::build() {
  root_ = fw_.adapter().createNode(kLayout);
  if (!root_) return false;
  const engine::Size win = winSize();
  root_->setAnchorPoint({0.5f, 0.5f});
  root_->setPosition(win.width / 2, win.height / 2);
  addChild(root_, kLayoutZ);
  fw_.adapter().adapter(root_.get(), [this](engine::Widget& w) { onTouch(w); }, false);
  // Only the background shrinks, and only past 16:9: 1600 by 720 is 2.22 and gets 0.9, while 1280
  // by 720 is just under 1.78 and keeps its size.
  if (win.height > 0 && win.width / win.height > kWideAspect)
    if (auto* bg = node("Image_bg")) bg->setScale(kWideScale);
  effect_ = dynamic_cast<engine::Slider*>(node("Slider_Effect"));
  music_ = dynamic_cast<engine::Slider*>(node("Slider_Music"));
  bindVolumeSliders(fw_, services_, music_, effect_);
  // The layout brings two buttons that onTouch() does not handle, so they are hidden.
  for (std::string_view name : {"Button_qieHuan", "Button_liKai"})
    if (auto* b = node(name)) b->setVisible(false);
  return true;
}

void GameSetLayer::onTouch(engine::Widget& sender) {
  if (sender.getName() != "Button_close" || closing_) return;
  // Set before close(), so a second tap cannot start another closing.
  closing_ = true;
  close();
}

void GameSetLayer::closeFunc() { storeVolumeSliders(services_, music_, effect_, "GameSetLayer"); }

}  // namespace hall
