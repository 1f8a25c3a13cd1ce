#pragma once
// For gallery states of the login road: the login scene's picture on the
// stage's running scene, for what the login road shows over it.
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/newHall/rootLayer/LoginLayer.h"
#include "engine/scene/Scene.h"

namespace hall::gallery {

inline void putLoginPicture(Stage& s) {
  auto picture = rootLayer::LoginLayer::createForLook(s.fw, false);
  if (engine::Scene* scene = s.fw.getCurrentScene(); scene && picture) scene->addChild(picture, -100);
}

}  // namespace hall::gallery
