/*
 * Keeps a picture and its cap insets and draws them as a nine-slice over the node's content size,
 * so resizing the node stretches the image.
 */
#include "engine/nodes/Scale9Sprite.h"

namespace engine {

std::shared_ptr<Scale9Sprite> Scale9Sprite::create(UiContext& ctx, std::string_view name, CapInsets caps,
                                                   ImageSource source) {
  auto s = std::make_shared<Scale9Sprite>(ctx);
  s->setCapInsets(caps);
  s->setImage(name, source);
  return s;
}

bool Scale9Sprite::setImage(std::string_view name, ImageSource source) {
  return setPicture(loadPicture(*ctx_, name, source));
}

bool Scale9Sprite::setPicture(Picture picture) {
  if (!picture) return false;
  // Must be read before the assignment below replaces the old picture.
  bool first = !picture_;
  picture_ = std::move(picture);
  // A size set before the first image is kept.
  if (first && getContentSize() == Size{}) setContentSize(picture_.rect.size);
  return true;
}

void Scale9Sprite::draw(Renderer& renderer, const Affine& world, const DrawState& state) {
  drawPicture(renderer, picture_, {{0, 0}, getContentSize()}, world, state.color, state.opacity, &caps_);
}

}  // namespace engine
