/*
 * create() and loadTexture() both end in setPicture(), which replaces picture_ and may resize the
 * widget before draw() paints it.
 */
#include "engine/ui/ImageView.h"

namespace engine {

std::shared_ptr<ImageView> ImageView::create(UiContext& ctx, std::string_view name, ImageSource source) {
  auto v = std::make_shared<ImageView>(ctx);
  v->loadTexture(name, source);
  return v;
}

bool ImageView::loadTexture(std::string_view name, ImageSource source) {
  return setPicture(loadPicture(context(), name, source));
}

bool ImageView::setPicture(Picture picture) {
  if (!picture) return false;
  picture_ = std::move(picture);
  // Even with adapt_ off, a widget of zero size takes the image's size; otherwise it would have no
  // area to draw over.
  if (adapt_ || getContentSize() == Size{}) setContentSize(picture_.originalSize);
  return true;
}

void ImageView::setScale9Enabled(bool on) {
  scale9_ = on;
  if (on) adapt_ = false;
}

void ImageView::draw(Renderer& renderer, const Affine& world, const DrawState& state) {
  drawPicture(renderer, picture_, {{0, 0}, getContentSize()}, world, state.color, state.opacity,
              scale9_ ? &caps_ : nullptr);
}

}  // namespace engine
