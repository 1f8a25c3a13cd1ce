#include "app/newHall/childLayer/SetLayer.h"

#include <algorithm>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UiServices.h"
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
  if (win.height > 0 && win.width / win.height > kWideAspect)
    if (auto* bg = node("Image_bg")) bg->setScale(kWideScale);
  effect_ = dynamic_cast<engine::Slider*>(node("Slider_Effect"));
  music_ = dynamic_cast<engine::Slider*>(node("Slider_Music"));
  for (auto [slider, key] : {std::pair{effect_, "sound"}, std::pair{music_, "music"}}) {
    if (!slider) continue;
    const std::int64_t stored = services_.prefs ? services_.prefs->getInteger(key, 0) : 0;
    slider->setPercent(static_cast<int>(std::clamp<std::int64_t>(stored, 0, 100)));
    slider->addEventListener([this](engine::Slider& s, engine::SliderEventType type) {
      if (type == engine::SliderEventType::PercentChanged) onSlider(s);
    });
  }
  for (std::string_view name : {"Button_qieHuan", "Button_liKai"})
    if (auto* b = node(name)) b->setVisible(false);
  return true;
}

void GameSetLayer::onTouch(engine::Widget& sender) {
  if (sender.getName() != "Button_close" || closing_) return;
  closing_ = true;
  close();
}

void GameSetLayer::onSlider(engine::Slider& slider) {
  const int percent = slider.getPercent();
  const float v = static_cast<float>(percent) / 100.0f;
  if (&slider == music_) {
    if (percent == 0) fw_.sound().stopBGMusic();
    else fw_.sound().playBGMusic(GAME_BACKGROUND_MUSIC, true);
    fw_.sound().setMusicVolume(v);
  } else if (&slider == effect_ && services_.setSoundsVolume) {
    services_.setSoundsVolume(v);
  }
}

void GameSetLayer::closeFunc() {
  if (!services_.prefs) return;
  if (effect_) services_.prefs->setInteger("sound", effect_->getPercent());
  if (music_) services_.prefs->setInteger("music", music_->getPercent());
  if (!services_.prefs->flush()) engine::log::warn("GameSetLayer: the volumes are not stored yet");
}

}  // namespace hall
