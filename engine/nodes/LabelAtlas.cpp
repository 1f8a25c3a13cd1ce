/*
 * Draws text by cutting equal cells out of one picture. The text is stored as UTF-8 and also
 * decoded to code points, and each code point takes one cell of width. A change of text or strip
 * goes through relayout(), while draw() maps code points to texels with glyphRect().
 */
#include "engine/nodes/LabelAtlas.h"

#include "engine/text/TextLayout.h"

namespace engine {
namespace {

// Code points of UTF-8 text; a stray byte counts as one (and has no cell).
std::u32string decode(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length; 0 marks a byte that cannot start one. 0xE7 >> 4 is
    // 0xE, so "第" takes three bytes.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    bool ok = n > 0 && i + n <= s.size();
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; ok && k < n; ++k) {
      auto cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (cb & 0x3F);
    }
    // Only one byte is skipped after a bad sequence, so a valid character right behind it is still
    // decoded.
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(c);
    i += n;
  }
  return out;
}

}  // namespace

std::shared_ptr<LabelAtlas> LabelAtlas::create(UiContext& ctx, std::string text, std::string_view texture, Size glyph,
                                               char32_t firstChar, ImageSource source) {
  auto l = std::make_shared<LabelAtlas>(ctx);
  l->setCharMap(texture, glyph, firstChar, source);
  l->setString(std::move(text));
  return l;
}

bool LabelAtlas::setCharMap(std::string_view texture, Size glyph, char32_t firstChar, ImageSource source) {
  if (glyph.width <= 0 || glyph.height <= 0) return false;
  // Loaded into a local first, so a failure leaves the old strip, cell size and first character
  // together.
  Picture p = loadPicture(*ctx_, texture, source);
  if (!p) return false;
  picture_ = std::move(p);
  glyph_ = glyph;
  first_ = firstChar;
  relayout();
  return true;
}

void LabelAtlas::setString(std::string text) {
  text_ = std::string(utf8Prefix(text, kMaxTextLength));
  chars_ = decode(text_);
  relayout();
}

void LabelAtlas::relayout() {
  // Characters without a cell count towards the width too, matching the positions used in draw().
  setContentSize({glyph_.width * float(chars_.size()), chars_.empty() ? 0.0f : glyph_.height});
}

bool LabelAtlas::glyphRect(char32_t c, Rect& texels) const {
  // The lower bound must be checked before the unsigned subtraction below, which would otherwise
  // wrap.
  if (!picture_ || c < first_) return false;
  const Rect& strip = picture_.rect;
  auto cols = static_cast<std::size_t>(strip.size.width / glyph_.width);
  auto rows = static_cast<std::size_t>(strip.size.height / glyph_.height);
  std::size_t i = c - first_;
  // A strip narrower than one cell gives zero columns, which must not reach the modulo and
  // division below.
  if (cols == 0 || i >= cols * rows) return false;
  texels = {{strip.origin.x + float(i % cols) * glyph_.width, strip.origin.y + float(i / cols) * glyph_.height}, glyph_};
  return true;
}

void LabelAtlas::draw(Renderer& renderer, const Affine& world, const DrawState& state) {
  if (!picture_ || state.opacity == 0) return;
  Rect src;
  for (std::size_t i = 0; i < chars_.size(); ++i)
    if (glyphRect(chars_[i], src))
      renderer.drawTexture(*picture_.texture, src, {{glyph_.width * float(i), 0}, glyph_}, world, state.color,
                           state.opacity);
}

}  // namespace engine
