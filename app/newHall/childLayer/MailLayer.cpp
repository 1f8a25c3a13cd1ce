/*
 * Builds the mail window, returning null in place of one whose views failed to load.
 */
#include "app/newHall/childLayer/MailLayer.h"

namespace hall::childLayer {

std::shared_ptr<MailLayer> MailLayer::create(UiFramework& fw) {
  auto layer = std::make_shared<MailLayer>(fw);
  if (!layer->setupViews()) return nullptr;
  return layer;
}

}  // namespace hall::childLayer
