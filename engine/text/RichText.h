#pragma once
// A fixed-width box of pushed text elements, each with its own colour,
// opacity, font and size, laid out as one flowing text that wraps at the
// box's width. Lines start at the box's top and run down, past its bottom
// when the text is taller than a fixed height. Text past kMaxTextLength code
// points in all is dropped.
#include <vector>

#include "engine/text/TextLayout.h"

namespace engine {

struct RichElement {
  std::string text;
  Color3B color{255, 255, 255};
  std::uint8_t opacity = 255;
  std::string font;  // "" means the Chinese fallback font
  float size = 24;
};

class RichText {
 public:
  // width <= 0 does not wrap; height <= 0 follows the text.
  RichText(FontCache& fonts, Size size);

  void pushText(RichElement element);
  void clear();
  void setSize(Size size);
  std::size_t elementCount() const { return runs_.size(); }

  // (width, height) where fixed; otherwise the laid-out text's.
  Size contentSize();
  Size textSize();
  const TextLayoutResult& layout();
  TexturePtr texture();
  Rect textureRect();

 private:
  FontCache& fonts_;
  Size size_;
  std::vector<TextRun> runs_;
  std::size_t length_ = 0;  // code points in all runs
  TextLayoutResult layout_;
  TexturePtr texture_;
  Rect textureRect_;
  bool laidOut_ = false, rendered_ = false;
};

}  // namespace engine
