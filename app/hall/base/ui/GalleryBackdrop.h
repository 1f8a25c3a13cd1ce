#pragma once
// For gallery states: the hall's own background on the stage's running
// scene, so dialogs and widgets are seen where the client shows them.
#include "app/hall/base/ui/ThemeLayer.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/look/Gallery.h"
#include "engine/scene/Scene.h"

namespace hall::gallery {

inline std::shared_ptr<AutoSwitchBgLayer> putHallBackground(Stage& s) {
  auto bg = AutoSwitchBgLayer::create(s.fw);
  if (engine::Scene* scene = s.fw.getCurrentScene()) scene->addChild(bg, -100);
  return bg;
}

}  // namespace hall::gallery
