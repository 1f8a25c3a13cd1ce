/*
 * Builds the notice window, handing it out only once its views are set up.
 */
#include "app/newHall/childLayer/NoticeLayer.h"

namespace hall::childLayer {

std::shared_ptr<NoticeLayer> NoticeLayer::create(UiFramework& fw) {
  auto layer = std::make_shared<NoticeLayer>(fw);
  if (!layer->setupViews()) return nullptr;
  return layer;
}

}  // namespace hall::childLayer
