#pragma once
// For gallery states: the hall's background on the stage's running scene,
// so dialogs and widgets are seen where the client shows them, and a plain
// framed panel for windows whose content is not the point.
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/ThemeLayer.h"
#include "app/hall/base/ui/UiFramework.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"

namespace hall::gallery {

inline std::shared_ptr<AutoSwitchBgLayer> putHallBackground(Stage& s) {
  auto bg = AutoSwitchBgLayer::create(s.fw);
  if (engine::Scene* scene = s.fw.getCurrentScene()) scene->addChild(bg, -100);
  return bg;
}

// A wooden frame with a title band and one line of text, centred in `area`.
inline std::shared_ptr<engine::Node> framedPanel(Stage& s, engine::Size area, const std::string& title,
                                                 const std::string& body) {
  auto frame = engine::Scale9Sprite::create(s.ui, "ui/dialog_frame.png", {64, 64, 64, 64});
  const engine::Size size{600, 320};
  frame->setContentSize(size);
  frame->setPosition(area.width / 2, area.height / 2);
  auto band = engine::Scale9Sprite::create(s.ui, "ui/title_bar.png", {70, 70, 20, 20});
  band->setContentSize({380, 72});
  band->setPosition(size.width / 2, size.height - 12);
  auto label = engine::Text::create(s.ui, title, "ttf/jcy.TTF", 36);
  label->setTextColor({255, 244, 220});
  label->enableOutline({106, 58, 10, 255}, 2);
  label->setPosition(190, 38);
  band->addChild(label);
  frame->addChild(band);
  auto text = engine::Text::create(s.ui, body, "ttf/jcy.TTF", 28);
  text->setTextColor({232, 207, 160});
  text->setPosition(size.width / 2, size.height / 2 - 20);
  frame->addChild(text);
  return frame;
}

}  // namespace hall::gallery
