/*
 * Keeps one text and one style, and derives a layout and then a texture from them only when asked.
 * The narrow setters edit a copy of the style and hand it to setStyle(), where an equal style
 * changes nothing. A real change clears both flags, so the next texture() lays out and renders
 * again.
 */
#include "engine/text/TextLabel.h"

namespace engine {

namespace {
std::string bounded(std::string text) {
  // The length is taken before resize(), since the prefix is a view into the same string.
  std::size_t keep = utf8Prefix(text, kMaxTextLength).size();
  if (keep < text.size()) text.resize(keep);
  return text;
}
}  // namespace

TextLabel::TextLabel(FontCache& fonts, std::string text, TextStyle style)
    : fonts_(fonts), text_(bounded(std::move(text))), style_(std::move(style)) {}

void TextLabel::setText(std::string text) {
  // Bounded before the comparison, so setting the same overlong text again counts as no change.
  text = bounded(std::move(text));
  if (text == text_) return;
  text_ = std::move(text);
  changed();
}

void TextLabel::setStyle(const TextStyle& style) {
  if (style == style_) return;
  style_ = style;
  changed();
}

void TextLabel::setFont(std::string font) {
  TextStyle s = style_;
  s.font = std::move(font);
  setStyle(s);
}
void TextLabel::setFontSize(float size) {
  TextStyle s = style_;
  s.size = size;
  setStyle(s);
}
void TextLabel::setColor(Color3B color) {
  TextStyle s = style_;
  s.color = color;
  setStyle(s);
}
void TextLabel::setDimensions(Size dimensions) {
  TextStyle s = style_;
  s.dimensions = dimensions;
  setStyle(s);
}
void TextLabel::setAlignment(TextHAlign h, TextVAlign v) {
  TextStyle s = style_;
  s.hAlign = h;
  s.vAlign = v;
  setStyle(s);
}
void TextLabel::enableOutline(Color4B color, int width) {
  TextStyle s = style_;
  s.effects.outline = true;
  s.effects.outlineColor = color;
  s.effects.outlineWidth = width;
  setStyle(s);
}
void TextLabel::enableShadow(Color4B color, Vec2 offset) {
  TextStyle s = style_;
  s.effects.shadow = true;
  s.effects.shadowColor = color;
  s.effects.shadowOffset = offset;
  setStyle(s);
}
void TextLabel::disableEffects() {
  TextStyle s = style_;
  s.effects.outline = s.effects.shadow = false;
  setStyle(s);
}

const TextLayoutResult& TextLabel::layout() {
  if (!laidOut_) {
    TextRun run{text_, style_.font, style_.size, style_.color, style_.opacity};
    layout_ = layoutText({&run, 1}, style_.dimensions.width, fonts_);
    laidOut_ = true;
  }
  return layout_;
}

Size TextLabel::textSize() {
  const auto& l = layout();
  return {l.width, l.height};
}

Size TextLabel::contentSize() {
  Size t = textSize();
  return {style_.dimensions.width > 0 ? style_.dimensions.width : t.width,
          style_.dimensions.height > 0 ? style_.dimensions.height : t.height};
}

std::size_t TextLabel::lineCount() { return layout().lines.size(); }

TexturePtr TextLabel::texture() {
  // A null texture from an empty text is kept too; the flag, not the pointer, says whether
  // rendering was done.
  if (rendered_) return texture_;
  const auto& l = layout();
  Size box = contentSize();
  std::vector<float> lineX;
  for (const TextLine& line : l.lines) {
    // Spare width is handed out per line: a 100 wide line in a 300 box starts at 0, 100 or 200. It
    // goes negative when a fixed box is narrower than the line.
    float free = box.width - line.width;
    lineX.push_back(style_.hAlign == TextHAlign::Left ? 0 : style_.hAlign == TextHAlign::Center ? free / 2 : free);
  }
  // The first line's top edge with y up: text 30 high in a 150 box gives 150, 90 or 30.
  float top = style_.vAlign == TextVAlign::Top      ? box.height
              : style_.vAlign == TextVAlign::Center ? (box.height + l.height) / 2
                                                     : l.height;
  // Must be the same single run that layout() used, because the pieces refer to it by index 0.
  TextRun run{text_, style_.font, style_.size, style_.color, style_.opacity};
  texture_ = rasterizeText(l, {&run, 1}, lineX, top, {{0, 0}, box}, style_.effects, fonts_, textureRect_);
  rendered_ = true;
  ++renders_;
  return texture_;
}

Rect TextLabel::textureRect() {
  // Rendering is what fills textureRect_, so it has to come first.
  texture();
  return textureRect_;
}

}  // namespace engine
