/*
 * Chooses one of three pictures from the button's state and draws it over the content size, with
 * the title centred on top. Loading a picture replaces its slot only on success, and the normal
 * one may also set the size. The title label is no child node, so draw places and draws it itself.
 */
#include "engine/ui/Button.h"

#include "engine/nodes/DrawTree.h"

namespace engine {

Button::Button(UiContext& ctx) : Widget(ctx), title_(Label::create(ctx)) {
  setTouchEnabled(true);
  title_->setAlignment(TextHAlign::Center, TextVAlign::Center);
}

std::shared_ptr<Button> Button::create(UiContext& ctx, std::string_view normal, std::string_view pressed,
                                       std::string_view disabled, ImageSource source) {
  auto b = std::make_shared<Button>(ctx);
  b->loadTextures(normal, pressed, disabled, source);
  return b;
}

void Button::loadTextures(std::string_view normal, std::string_view pressed, std::string_view disabled,
                          ImageSource source) {
  loadTextureNormal(normal, source);
  loadTexturePressed(pressed, source);
  loadTextureDisabled(disabled, source);
}

// The picture is loaded into a local first, so a failure leaves the slot as it was.
bool Button::load(Picture& slot, std::string_view name, ImageSource source) {
  Picture p = loadPicture(context(), name, source);
  if (!p) return false;
  slot = std::move(p);
  return true;
}

bool Button::loadTextureNormal(std::string_view name, ImageSource source) {
  if (!load(normal_, name, source)) return false;
  // With scale-nine on, the image sets the size only while that is still empty, so a size already
  // given is not overwritten.
  if (adapt_ && (!scale9_ || getContentSize() == Size{})) setContentSize(normal_.originalSize);
  return true;
}
bool Button::loadTexturePressed(std::string_view name, ImageSource source) { return load(pressed_, name, source); }
bool Button::loadTextureDisabled(std::string_view name, ImageSource source) { return load(disabled_, name, source); }

// Switching it off again does not bring back adapt_; ignoreContentAdaptWithSize(true) does.
void Button::setScale9Enabled(bool on) {
  scale9_ = on;
  if (on) adapt_ = false;
}

const Picture& Button::currentImage() const {
  // Tested before the highlight, so a disabled button never shows its pressed image.
  if (!isEnabled() || !isBright()) return disabled_ ? disabled_ : normal_;
  if (isHighlighted()) return pressed_ ? pressed_ : normal_;
  return normal_;
}

void Button::draw(Renderer& renderer, const Affine& world, const DrawState& state) {
  const Size size = getContentSize();
  Affine w = world;
  // Scales about the middle: at width 100 the left edge goes from 0 to -50, -55 and then -5, and
  // the right edge to 105. The title uses the same transform and grows along.
  if (zoomOnPress_ && isHighlighted())
    w = world * Affine::translation(size.width / 2, size.height / 2) * Affine::scaling(1.1f, 1.1f) *
        Affine::translation(-size.width / 2, -size.height / 2);
  drawPicture(renderer, currentImage(), {{0, 0}, size}, w, state.color, state.opacity, scale9_ ? &caps_ : nullptr);
  if (!title_->getString().empty()) {
    // Set at each draw, so the title follows later changes of size.
    title_->setPosition(size.width / 2, size.height / 2);
    drawNode(renderer, *title_, w, state);
  }
}

}  // namespace engine
