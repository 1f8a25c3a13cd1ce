#pragma once
// For gallery states: the hall's background or the login picture on the
// stage's running scene, so dialogs and widgets are seen where the client
// shows them.
#include "app/hall/base/ui/ThemeLayer.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/look/Gallery.h"
#include "app/newHall/rootLayer/LoginLayer.h"
#include "engine/scene/Scene.h"

namespace hall::gallery {

inline std::shared_ptr<AutoSwitchBgLayer> putHallBackground(Stage& s) {
  auto bg = AutoSwitchBgLayer::create(s.fw);
  if (engine::Scene* scene = s.fw.getCurrentScene()) scene->addChild(bg, -100);
  return bg;
}

// The login scene's picture, for what the login road shows over it.
inline void putLoginPicture(Stage& s) {
  auto picture = rootLayer::LoginLayer::createForLook(s.fw, false);
  if (engine::Scene* scene = s.fw.getCurrentScene(); scene && picture) scene->addChild(picture, -100);
}

}  // namespace hall::gallery
