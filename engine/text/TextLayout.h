#pragma once
// Line breaking and rasterising of styled text runs, shared by TextLabel
// (one style) and RichText (many). Breaks: between any two Chinese, Japanese
// or Korean characters, at spaces in Latin text, at '\n' always; a Latin
// word wider than the whole line is cut between letters; closing punctuation
// (，。！？ and the like) never starts a line.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/render/Texture.h"
#include "engine/text/FontCache.h"

namespace engine {

struct TextRun {
  std::string text;
  std::string font;  // file or family name; resolved by the FontCache
  float size = 24;
  Color3B color;
  std::uint8_t opacity = 255;
};

struct TextPiece {
  std::size_t run = 0;  // index into the runs
  std::string text;
  float x = 0;          // from the line's left edge
  float width = 0;
};

struct TextLine {
  std::vector<TextPiece> pieces;
  float width = 0;
  float height = 0;  // the tallest font's line skip
  float ascent = 0;
};

struct TextLayoutResult {
  std::vector<TextLine> lines;
  float width = 0;   // widest line
  float height = 0;  // all lines
};

// maxWidth <= 0 wraps only at '\n'.
TextLayoutResult layoutText(std::span<const TextRun> runs, float maxWidth, FontCache& fonts);

struct TextEffects {
  bool outline = false;
  Color4B outlineColor{0, 0, 0, 255};
  int outlineWidth = 1;
  bool shadow = false;
  Color4B shadowColor{0, 0, 0, 128};
  Vec2 shadowOffset{2, -2};  // design units, y up
  bool operator==(const TextEffects&) const = default;
};

// Draws laid-out lines into a new texture. lineX[i] is line i's left edge
// and top its top edge, in box space (y up); the texture covers the box
// and whatever the text, outline and shadow reach beyond it. bounds
// receives the texture's rectangle in box space. Null for nothing to draw.
// No side exceeds Texture::kMaxSide: the text's left and top part is kept.
TexturePtr rasterizeText(const TextLayoutResult& layout, std::span<const TextRun> runs,
                         std::span<const float> lineX, float top, const Rect& box, const TextEffects& effects,
                         FontCache& fonts, Rect& bounds);

// Code points of UTF-8 text (invalid bytes count as one each).
std::size_t utf8Length(std::string_view text);
// The first codePoints code points of text (all of it when shorter).
std::string_view utf8Prefix(std::string_view text, std::size_t codePoints);

// The most code points a label or rich text holds; text from a server is
// cut to its own length where it is set, this bounds everything else.
inline constexpr std::size_t kMaxTextLength = 4096;

}  // namespace engine
