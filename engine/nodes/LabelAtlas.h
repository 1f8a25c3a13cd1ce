#pragma once
// Text drawn from a strip of equal glyph cells (digits for ranks, VIP
// levels, counters): a texture, the cell size and the character of the
// first cell. Cells run left to right, then row by row. A character
// without a cell keeps its place and draws nothing, so a number never
// closes up around a glyph the strip lacks.
#include <memory>
#include <string>
#include <string_view>

#include "engine/nodes/Picture.h"
#include "engine/scene/Node.h"

namespace engine {

class LabelAtlas : public Node {
 public:
  explicit LabelAtlas(UiContext& ctx) : ctx_(&ctx) { setAnchorPoint({0.5f, 0.5f}); }

  // An empty label (logged by the cache) when the strip cannot be loaded.
  static std::shared_ptr<LabelAtlas> create(UiContext& ctx, std::string text, std::string_view texture,
                                            Size glyph, char32_t firstChar, ImageSource source = ImageSource::File);

  // False, and nothing changes, when the strip cannot be loaded or the
  // cell size is not positive.
  bool setCharMap(std::string_view texture, Size glyph, char32_t firstChar, ImageSource source = ImageSource::File);
  bool hasCharMap() const { return bool(picture_); }
  Size getGlyphSize() const { return glyph_; }
  char32_t getFirstChar() const { return first_; }

  // Cut to kMaxTextLength code points.
  void setString(std::string text);
  const std::string& getString() const { return text_; }

  // The strip's texels of a character, in texture space; false when it
  // has no cell.
  bool glyphRect(char32_t c, Rect& texels) const;

  void draw(Renderer& renderer, const Affine& world, const DrawState& state) override;

 private:
  void relayout();
  UiContext* ctx_;
  Picture picture_;
  Size glyph_;
  char32_t first_ = U'0';
  std::string text_;
  std::u32string chars_;
};

}  // namespace engine
