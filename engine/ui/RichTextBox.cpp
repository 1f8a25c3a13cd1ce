/*
 * Shows laid-out rich text as one texture. Each change to the text or its area goes to rich_ and
 * then through refresh(), which copies the resulting size to the widget; changes made directly
 * through richText() skip that step.
 */
#include "engine/ui/RichTextBox.h"

#include "engine/render/Renderer.h"

namespace engine {

RichTextBox::RichTextBox(UiContext& ctx, Size area) : Widget(ctx), area_(area), rich_(ctx.fonts, area) { refresh(); }

void RichTextBox::pushBackElement(RichElement element) {
  rich_.pushText(std::move(element));
  refresh();
}

void RichTextBox::removeAllElements() {
  rich_.clear();
  refresh();
}

void RichTextBox::setTextAreaSize(Size area) {
  area_ = area;
  rich_.setSize(area);
  refresh();
}

void RichTextBox::draw(Renderer& renderer, const Affine& world, const DrawState& state) {
  auto texture = rich_.texture();
  if (!texture || state.opacity == 0) return;
  renderer.drawTexture(*texture, {}, rich_.textureRect(), world, state.color, state.opacity);
}

}  // namespace engine
