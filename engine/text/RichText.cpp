/*
 * Collects styled runs and turns them into one wrapped layout and one texture, both made on
 * demand. Changes only clear laidOut_ and rendered_; the next query does the work and keeps the
 * result. texture() goes through contentSize(), which brings layout_ up to date before it is
 * rasterized.
 */
#include "engine/text/RichText.h"

#include <algorithm>

namespace engine {

RichText::RichText(FontCache& fonts, Size size) : fonts_(fonts), size_(size) {}

void RichText::pushText(RichElement e) {
  // All elements together hold at most kMaxTextLength code points.
  std::size_t room = kMaxTextLength - std::min(kMaxTextLength, length_);
  // The cut falls between code points: with room for 2, "中中中" keeps 6 of its 9 bytes. With no room
  // left an empty run is still pushed and counted.
  std::size_t keep = utf8Prefix(e.text, room).size();
  if (keep < e.text.size()) e.text.resize(keep);
  length_ += utf8Length(e.text);
  runs_.push_back({std::move(e.text), std::move(e.font), e.size, e.color, e.opacity});
  laidOut_ = rendered_ = false;
}

void RichText::clear() {
  runs_.clear();
  length_ = 0;
  laidOut_ = rendered_ = false;
}

void RichText::setSize(Size size) {
  if (size == size_) return;
  size_ = size;
  laidOut_ = rendered_ = false;
}

const TextLayoutResult& RichText::layout() {
  if (!laidOut_) {
    layout_ = layoutText(runs_, size_.width, fonts_);
    laidOut_ = true;
  }
  return layout_;
}

Size RichText::textSize() {
  const auto& l = layout();
  return {l.width, l.height};
}

Size RichText::contentSize() {
  Size t = textSize();
  return {size_.width > 0 ? size_.width : t.width, size_.height > 0 ? size_.height : t.height};
}

TexturePtr RichText::texture() {
  if (rendered_) return texture_;
  Size box = contentSize();
  std::vector<float> lineX(layout().lines.size(), 0.0f);
  texture_ = rasterizeText(layout_, runs_, lineX, box.height, {{0, 0}, box}, {}, fonts_, textureRect_);
  rendered_ = true;
  return texture_;
}

Rect RichText::textureRect() {
  texture();
  return textureRect_;
}

}  // namespace engine
