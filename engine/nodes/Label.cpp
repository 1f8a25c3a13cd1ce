/*
 * Wraps a TextLabel as a scene node: setters forward their change to the label, and those for
 * text, style, font, size, dimensions, outline and effect removal then call refresh() to copy the
 * label's box into the node's content size. Colour, alignment and shadow changes leave the content
 * size alone. draw() asks the label for its texture at that moment, so no rendered text is held
 * here.
 */
#include "engine/nodes/Label.h"

#include "engine/render/Renderer.h"

namespace engine {

Label::Label(UiContext& ctx, std::string text, TextStyle style) : label_(ctx.fonts, std::move(text), std::move(style)) {
  setAnchorPoint({0.5f, 0.5f});
  // Without this the node would have no size until the first setter that refreshes.
  refresh();
}

std::shared_ptr<Label> Label::create(UiContext& ctx, std::string text, std::string font, float size, Size dimensions,
                                     TextHAlign h, TextVAlign v) {
  TextStyle style;
  style.font = std::move(font);
  style.size = size;
  style.dimensions = dimensions;
  style.hAlign = h;
  style.vAlign = v;
  return std::make_shared<Label>(ctx, std::move(text), style);
}

void Label::setString(std::string text) {
  label_.setText(std::move(text));
  refresh();
}
void Label::setStyle(const TextStyle& style) {
  label_.setStyle(style);
  refresh();
}
void Label::setFontName(std::string font) {
  label_.setFont(std::move(font));
  refresh();
}
void Label::setFontSize(float size) {
  label_.setFontSize(size);
  refresh();
}
void Label::setTextColor(Color3B color) { label_.setColor(color); }
void Label::setDimensions(Size dimensions) {
  label_.setDimensions(dimensions);
  refresh();
}
void Label::setAlignment(TextHAlign h, TextVAlign v) { label_.setAlignment(h, v); }
// Unlike the shadow, the outline is followed by a refresh, so the node takes whatever size the
// label then reports.
void Label::enableOutline(Color4B color, int width) {
  label_.enableOutline(color, width);
  refresh();
}
void Label::enableShadow(Color4B color, Vec2 offset) { label_.enableShadow(color, offset); }
void Label::disableEffects() {
  label_.disableEffects();
  refresh();
}

void Label::draw(Renderer& renderer, const Affine& world, const DrawState& state) {
  auto texture = label_.texture();
  if (!texture || state.opacity == 0) return;
  // The destination is the label's own texture rectangle, not the node's content size.
  renderer.drawTexture(*texture, {}, label_.textureRect(), world, state.color, state.opacity);
}

}  // namespace engine
