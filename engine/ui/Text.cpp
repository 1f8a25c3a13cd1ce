/*
 * Shows a string through a label that the widget owns but does not add as a child; draw passes it
 * the widget's own transform and state. Setters that can alter the layout change the label first
 * and then call refresh, which copies the label's content size to the widget. Parents and callers
 * can therefore read the new size at once.
 */
#include "engine/ui/Text.h"

#include "engine/nodes/DrawTree.h"
#include "engine/text/TextLayout.h"

namespace engine {

Text::Text(UiContext& ctx) : Widget(ctx), label_(Label::create(ctx)) {
  label_->setAnchorPoint({0, 0});
  refresh();
}

std::shared_ptr<Text> Text::create(UiContext& ctx, std::string text, std::string font, float size) {
  auto t = std::make_shared<Text>(ctx);
  TextStyle style = t->label_->style();
  style.font = std::move(font);
  style.size = size;
  t->label_->setStyle(style);
  t->setString(std::move(text));
  return t;
}

void Text::setString(std::string text) {
  label_->setString(std::move(text));
  refresh();
}
std::size_t Text::getStringLength() const { return utf8Length(label_->getString()); }
void Text::setFontName(std::string font) {
  label_->setFontName(std::move(font));
  refresh();
}
void Text::setFontSize(float size) {
  label_->setFontSize(size);
  refresh();
}
void Text::setTextAreaSize(Size size) {
  label_->setDimensions(size);
  refresh();
}
void Text::enableOutline(Color4B color, int width) {
  label_->enableOutline(color, width);
  refresh();
}
// The content size is not taken again here, unlike after an outline.
void Text::enableShadow(Color4B color, Vec2 offset) { label_->enableShadow(color, offset); }
void Text::disableEffect() {
  label_->disableEffects();
  refresh();
}

void Text::draw(Renderer& renderer, const Affine& world, const DrawState& state) {
  drawNode(renderer, *label_, world, state);
}

}  // namespace engine
