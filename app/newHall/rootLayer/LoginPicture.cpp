// The login scene's picture for the login road's gallery states, declared
// with them (app/hall/login/view/LoginGallery.h): the views below the login
// screen show themselves over it without including it.
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/login/view/LoginGallery.h"
#include "app/newHall/rootLayer/LoginLayer.h"
#include "engine/scene/Scene.h"

namespace hall::gallery {

void putLoginPicture(Stage& s) {
  auto picture = rootLayer::LoginLayer::createForLook(s.fw, false);
  if (engine::Scene* scene = s.fw.getCurrentScene(); scene && picture) scene->addChild(picture, -100);
}

}  // namespace hall::gallery
