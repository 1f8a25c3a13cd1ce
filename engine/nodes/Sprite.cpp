/*
 * Holds one Picture and draws it over the node's content size. The texture and frame setters end
 * in setPicture(), which rejects an empty picture before touching any state and otherwise resizes
 * the node to the untrimmed size.
 */
#include "engine/nodes/Sprite.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::create(UiContext& ctx, std::string_view file) {
  auto s = std::make_shared<Sprite>(ctx);
  if (!file.empty()) s->setTexture(file);
  return s;
}

std::shared_ptr<Sprite> Sprite::createWithFrame(UiContext& ctx, std::string_view frame) {
  auto s = std::make_shared<Sprite>(ctx);
  s->setSpriteFrame(frame);
  return s;
}

std::shared_ptr<Sprite> Sprite::createWithTexture(UiContext& ctx, TexturePtr texture) {
  auto s = std::make_shared<Sprite>(ctx);
  s->setTexture(std::move(texture));
  return s;
}

bool Sprite::setTexture(std::string_view file) { return setPicture(loadPicture(*ctx_, file, ImageSource::File)); }
bool Sprite::setTexture(TexturePtr texture) { return setPicture(Picture::ofTexture(std::move(texture))); }
bool Sprite::setSpriteFrame(std::string_view frame) {
  return setPicture(loadPicture(*ctx_, frame, ImageSource::Frame));
}

bool Sprite::setPicture(Picture picture) {
  if (!picture) return false;
  picture_ = std::move(picture);
  setContentSize(picture_.originalSize);
  return true;
}

// Clearing the offset and taking the new size as the original makes the texels fill the whole box,
// with no trimming left over.
void Sprite::setTextureRect(const Rect& texels) {
  picture_.rect = texels;
  picture_.originalSize = texels.size;
  picture_.offset = {};
  setContentSize(texels.size);
}

void Sprite::draw(Renderer& renderer, const Affine& world, const DrawState& state) {
  if (!picture_) return;
  Size size = getContentSize();
  Affine w = world;
  // Mirrors inside the box: scaling by -1 and then shifting by the width takes x = 10 to 90 for a
  // width of 100. Without the shift the image would land beside its box.
  if (flipX_ || flipY_)
    w = world * Affine::translation(flipX_ ? size.width : 0, flipY_ ? size.height : 0) *
        Affine::scaling(flipX_ ? -1.0f : 1.0f, flipY_ ? -1.0f : 1.0f);
  drawPicture(renderer, picture_, {{0, 0}, size}, w, state.color, state.opacity);
}

}  // namespace engine
