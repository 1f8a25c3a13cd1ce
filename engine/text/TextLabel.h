#pragma once
// One text in one style: laid out inside an optional fixed box, rendered to
// a texture that is kept until the text or a property changes. The Label
// node draws texture() over textureRect().
#include <string>

#include "engine/text/TextLayout.h"

namespace engine {

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };

struct TextStyle {
  std::string font;  // "" means the Chinese fallback font
  float size = 24;
  Color3B color{255, 255, 255};
  std::uint8_t opacity = 255;
  // Width > 0 wraps at that width; height > 0 fixes the box height (the
  // text may run out of it). Zero follows the text.
  Size dimensions;
  TextHAlign hAlign = TextHAlign::Left;
  TextVAlign vAlign = TextVAlign::Top;
  TextEffects effects;
  bool operator==(const TextStyle&) const = default;
};

class TextLabel {
 public:
  explicit TextLabel(FontCache& fonts, std::string text = {}, TextStyle style = {});

  // The text as shown: at most kMaxTextLength code points of what was set.
  const std::string& text() const { return text_; }
  void setText(std::string text);
  const TextStyle& style() const { return style_; }
  void setStyle(const TextStyle& style);
  void setFont(std::string font);
  void setFontSize(float size);
  void setColor(Color3B color);
  void setDimensions(Size dimensions);
  void setAlignment(TextHAlign h, TextVAlign v = TextVAlign::Top);
  void enableOutline(Color4B color, int width = 1);
  void enableShadow(Color4B color = {0, 0, 0, 128}, Vec2 offset = {2, -2});
  // Outline and shadow off.
  void disableEffects();

  // The box: the dimensions where given, else the laid-out text.
  Size contentSize();
  // The laid-out text alone; width is the widest line.
  Size textSize();
  std::size_t lineCount();
  const TextLayoutResult& layout();

  // Null for an empty text. Re-rendered only after a change.
  TexturePtr texture();
  // Where texture() goes, in the box's space (origin bottom-left, y up).
  Rect textureRect();
  // How often the texture was rendered; for tests of the cache.
  int renderCount() const { return renders_; }

 private:
  void changed() { laidOut_ = rendered_ = false; }
  FontCache& fonts_;
  std::string text_;
  TextStyle style_;
  TextLayoutResult layout_;
  TexturePtr texture_;
  Rect textureRect_;
  bool laidOut_ = false, rendered_ = false;
  int renders_ = 0;
};

}  // namespace engine
