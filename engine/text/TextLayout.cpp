#include "engine/text/TextLayout.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

struct CodePoint {
  char32_t value;
  std::size_t length;
};

CodePoint decode(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (i + len > s.size()) return {b, 1};
  if (len == 1) return {b, 1};
  char32_t cp = b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c >> 6) != 0x2) return {b, 1};
    cp = (cp << 6) | (c & 0x3F);
  }
  return {cp, len};
}

bool breaksAnywhere(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that belongs to the character before it.
bool noBreakBefore(char32_t c) {
  static constexpr char32_t kClosing[] = {U'，', U'。', U'、', U'；', U'：', U'！', U'？', U'）', U'」', U'』',
                                          U'】', U'》', U'〉', U'”', U'’', U'…', U'～', U'·'};
  return std::find(std::begin(kClosing), std::end(kClosing), c) != std::end(kClosing);
}

struct Token {
  enum Kind { Word, Space, Newline } kind;
  std::size_t run;
  std::string text;
};

std::vector<Token> tokenize(std::span<const TextRun> runs) {
  std::vector<Token> tokens;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const std::string& s = runs[r].text;
    bool inWord = false;  // the last token is a Latin word still growing
    for (std::size_t i = 0; i < s.size();) {
      CodePoint cp = decode(s, i);
      std::string_view bytes(s.data() + i, cp.length);
      i += cp.length;
      if (cp.value == '\n') {
        tokens.push_back({Token::Newline, r, {}});
        inWord = false;
      } else if (cp.value == ' ' || cp.value == '\t') {
        tokens.push_back({Token::Space, r, " "});
        inWord = false;
      } else if (noBreakBefore(cp.value) && !tokens.empty() && tokens.back().kind == Token::Word &&
                 tokens.back().run == r) {
        tokens.back().text += bytes;
        inWord = false;
      } else if (breaksAnywhere(cp.value)) {
        tokens.push_back({Token::Word, r, std::string(bytes)});
        inWord = false;
      } else if (inWord) {
        tokens.back().text += bytes;
      } else {
        tokens.push_back({Token::Word, r, std::string(bytes)});
        inWord = true;
      }
    }
  }
  return tokens;
}

// Every fit is decided as if the line's last piece were measured whole
// again with the token added, but in time linear in the text: a running sum
// of glyph advances since the last exact measure estimates the width, and
// the font is asked only when the estimate lies too near the line's end to
// decide (a few tokens a line). A piece is measured exactly once more when
// it is complete.
class LineBuilder {
 public:
  LineBuilder(std::span<const TextRun> runs, float maxWidth, FontCache& fonts)
      : runs_(runs), maxWidth_(maxWidth), fonts_(fonts) {}

  void add(const Token& t) {
    lastRun_ = t.run;
    switch (t.kind) {
      case Token::Newline:
        finish(false);
        return;
      case Token::Space:
        if (wrapped_ && line_.pieces.empty()) return;  // no leading space after a wrap
        if (fits(t.run, t.text)) {
          append(t.run, t.text);
        } else {
          finish(true);
        }
        return;
      case Token::Word:
        if (fits(t.run, t.text)) {
          append(t.run, t.text);
          return;
        }
        if (hasText_) {
          finish(true);
          if (fits(t.run, t.text)) {
            append(t.run, t.text);
            return;
          }
        }
        // Wider than a whole line: cut between characters.
        for (std::size_t i = 0; i < t.text.size();) {
          std::size_t len = decode(t.text, i).length;
          std::string ch = t.text.substr(i, len);
          i += len;
          if (!fits(t.run, ch) && hasText_) finish(true);
          append(t.run, ch);
        }
        return;
    }
  }

  TextLayoutResult result() {
    if (!line_.pieces.empty() || out_.lines.empty() || endedWithNewline_) finish(false);
    return std::move(out_);
  }

 private:
  // What is known of the width of the line's last piece: its first
  // `exactBytes` bytes measured by the font, and the advances of the rest.
  struct Open {
    std::size_t exactBytes = 0;
    float exactWidth = 0;
    float tail = 0;             // advances after the exact part
    std::size_t tailGlyphs = 0;
  };
  struct Estimate {
    float width;
    std::size_t glyphs;  // glyphs whose place is estimated
  };
  // An exact measure made for a fit, kept for the append that follows.
  struct Measured {
    std::size_t run = SIZE_MAX;
    std::size_t bytes = 0;
    float width = 0;
  };

  TTF_Font* fontOf(std::size_t run) {
    const TextRun& r = runs_[run];
    return fonts_.font(r.font, r.size);
  }
  float measure(std::size_t run, const std::string& text) {
    if (text.empty()) return 0;
    if (TTF_Font* f = fontOf(run)) {
      int w = 0, h = 0;
      if (TTF_SizeUTF8(f, text.c_str(), &w, &h) == 0) return float(w);
    }
    return runs_[run].size * 0.6f * float(utf8Length(text));
  }
  // Advances of text's glyphs. The font's own measure places glyphs at
  // fractions of a pixel and kerns them; these whole-pixel advances stray
  // from it by less than a pixel a glyph, which slack() allows.
  float advances(std::size_t run, std::string_view text, std::size_t& glyphs) {
    TTF_Font* f = fontOf(run);
    float sum = 0;
    for (std::size_t i = 0; i < text.size();) {
      CodePoint cp = decode(text, i);
      i += cp.length;
      ++glyphs;
      int adv = 0;
      if (f && TTF_GlyphMetrics32(f, std::uint32_t(cp.value), nullptr, nullptr, nullptr, nullptr, &adv) == 0) {
        sum += float(adv);
      } else {
        sum += runs_[run].size * 0.6f;
      }
    }
    return sum;
  }
  bool continues(std::size_t run) const { return !line_.pieces.empty() && line_.pieces.back().run == run; }
  // The last piece's width made exact, and the line's with it.
  void settle() {
    if (line_.pieces.empty()) return;
    TextPiece& p = line_.pieces.back();
    if (open_.exactBytes != p.text.size()) {
      open_.exactWidth = measure(p.run, p.text);
      open_.exactBytes = p.text.size();
      open_.tail = 0;
      open_.tailGlyphs = 0;
    }
    p.width = open_.exactWidth;
    line_.width = p.x + p.width;
  }
  Estimate estimate(std::size_t run, const std::string& text) {
    Estimate e{};
    float added = advances(run, text, e.glyphs);
    if (continues(run)) {
      e.glyphs += open_.tailGlyphs;
      e.width = line_.pieces.back().x + open_.exactWidth + open_.tail + added;
    } else {
      settle();
      e.width = line_.width + added;
    }
    return e;
  }
  // How far an estimate may be from the font's own measure: the ink of the
  // first and last glyph beyond their advances, and a pixel a glyph.
  float slack(std::size_t run, std::size_t glyphs) const { return 2 + runs_[run].size * 0.5f + float(glyphs); }
  bool fits(std::size_t run, const std::string& text) {
    if (maxWidth_ <= 0) return true;
    const float limit = maxWidth_ + 0.01f;
    Estimate e = estimate(run, text);
    float s = slack(run, e.glyphs);
    if (e.width + s <= limit) return true;
    if (e.width - s > limit) return false;
    // Glyphs without advance (zero-width characters) stay in the band one
    // after another; past a few measures a line the estimate decides.
    if (++measures_ > kMeasuresPerLine) return e.width <= limit;
    float x = 0;
    std::string whole;
    if (continues(run)) {
      const TextPiece& last = line_.pieces.back();
      x = last.x;
      whole = last.text + text;
    } else {
      x = line_.width;
      whole = text;
    }
    measured_ = {run, whole.size(), measure(run, whole)};
    return x + measured_.width <= limit;
  }
  void append(std::size_t run, const std::string& text) {
    if (!continues(run)) {
      settle();
      line_.pieces.push_back({run, {}, line_.width, 0});
      open_ = {};
    }
    TextPiece& p = line_.pieces.back();
    p.text += text;
    if (measured_.run == run && measured_.bytes == p.text.size()) {
      open_.exactBytes = p.text.size();
      open_.exactWidth = measured_.width;
      open_.tail = 0;
      open_.tailGlyphs = 0;
    } else if (maxWidth_ > 0) {  // one line needs no estimate: settle() measures it
      open_.tail += advances(run, text, open_.tailGlyphs);
    }
    measured_ = {};
    if (text.find_first_not_of(' ') != std::string::npos) hasText_ = true;
    endedWithNewline_ = false;
  }
  void finish(bool wrap) {
    if (wrap) {  // spaces at the break belong to neither line
      while (!line_.pieces.empty()) {
        TextPiece& p = line_.pieces.back();
        while (!p.text.empty() && p.text.back() == ' ') p.text.pop_back();
        if (!p.text.empty()) {
          p.width = measure(p.run, p.text);
          break;
        }
        line_.pieces.pop_back();
      }
      line_.width = line_.pieces.empty() ? 0 : line_.pieces.back().x + line_.pieces.back().width;
    } else {
      settle();
    }
    std::vector<std::size_t> metricRuns;
    for (auto& p : line_.pieces) metricRuns.push_back(p.run);
    if (metricRuns.empty() && !runs_.empty()) metricRuns.push_back(lastRun_);
    for (std::size_t r : metricRuns) {
      const TextRun& run = runs_[r];
      float skip = run.size * 1.2f, ascent = run.size * 0.9f;
      if (TTF_Font* f = fonts_.font(run.font, run.size)) {
        skip = float(TTF_FontLineSkip(f));
        ascent = float(TTF_FontAscent(f));
      }
      line_.height = std::max(line_.height, skip);
      line_.ascent = std::max(line_.ascent, ascent);
    }
    out_.width = std::max(out_.width, line_.width);
    out_.height += line_.height;
    out_.lines.push_back(std::move(line_));
    line_ = {};
    open_ = {};
    measured_ = {};
    measures_ = 0;
    hasText_ = false;
    wrapped_ = wrap;
    endedWithNewline_ = !wrap;
  }

  std::span<const TextRun> runs_;
  float maxWidth_;
  FontCache& fonts_;
  TextLine line_;
  Open open_;
  Measured measured_;
  static constexpr int kMeasuresPerLine = 16;  // ordinary lines take two to four
  int measures_ = 0;
  TextLayoutResult out_;
  std::size_t lastRun_ = 0;
  bool hasText_ = false;  // the line holds more than spaces
  bool wrapped_ = false;
  bool endedWithNewline_ = false;
};

// Straight-alpha "over" of an RGBA32 surface onto the canvas.
void blendOver(std::vector<std::uint8_t>& canvas, int cw, int ch, SDL_Surface* src, int dx, int dy, int alpha) {
  for (int y = 0; y < src->h; ++y) {
    int cy = dy + y;
    if (cy < 0 || cy >= ch) continue;
    const auto* row = static_cast<const std::uint8_t*>(src->pixels) + y * src->pitch;
    for (int x = 0; x < src->w; ++x) {
      int cx = dx + x;
      if (cx < 0 || cx >= cw) continue;
      const std::uint8_t* s = row + x * 4;
      float sa = float(s[3]) * float(alpha) / (255.0f * 255.0f);
      if (sa <= 0) continue;
      std::uint8_t* d = canvas.data() + (std::size_t(cy) * cw + cx) * 4;
      float da = float(d[3]) / 255.0f;
      float oa = sa + da * (1 - sa);
      for (int i = 0; i < 3; ++i) d[i] = std::uint8_t(std::lround((s[i] * sa + d[i] * da * (1 - sa)) / oa));
      d[3] = std::uint8_t(std::lround(oa * 255));
    }
  }
}

SDL_Surface* renderGlyphs(TTF_Font* font, const std::string& text, Color3B color) {
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{color.r, color.g, color.b, 255});
  if (!s) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  return rgba;
}

// The start of text that reaches `room` pixels, and a character more for
// the one the edge cuts; text wider than the canvas is not drawn whole.
std::string visiblePart(TTF_Font* font, const std::string& text, int room) {
  int extent = 0, count = 0;
  if (TTF_MeasureUTF8(font, text.c_str(), room, &extent, &count) != 0) return text;
  std::size_t end = 0;
  for (int i = 0; i <= count && end < text.size(); ++i) end += decode(text, end).length;
  return end >= text.size() ? text : text.substr(0, end);
}

}  // namespace

std::string_view utf8Prefix(std::string_view text, std::size_t codePoints) {
  std::size_t end = 0;
  for (std::size_t n = 0; n < codePoints && end < text.size(); ++n) end += decode(text, end).length;
  return text.substr(0, end);
}

std::size_t utf8Length(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += decode(text, i).length) ++n;
  return n;
}

TextLayoutResult layoutText(std::span<const TextRun> runs, float maxWidth, FontCache& fonts) {
  LineBuilder builder(runs, maxWidth, fonts);
  for (const Token& t : tokenize(runs)) builder.add(t);
  return builder.result();
}

TexturePtr rasterizeText(const TextLayoutResult& layout, std::span<const TextRun> runs,
                         std::span<const float> lineX, float top, const Rect& box, const TextEffects& effects,
                         FontCache& fonts, Rect& bounds) {
  bounds = box;
  float lineTop = top;
  Rect text;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const TextLine& line = layout.lines[i];
    float x = i < lineX.size() ? lineX[i] : 0;
    text = text.unite({{x, lineTop - line.height}, {std::max(line.width, 0.01f), line.height}});
    lineTop -= line.height;
  }
  float pad = effects.outline ? float(effects.outlineWidth) : 0;
  text = {{text.minX() - pad, text.minY() - pad}, {text.size.width + 2 * pad, text.size.height + 2 * pad}};
  if (effects.shadow) {
    Rect moved = text;
    moved.origin = moved.origin + effects.shadowOffset;
    text = text.unite(moved);
  }
  Rect all = box.unite(text);
  float x0 = std::floor(all.minX()), y0 = std::floor(all.minY());
  float x1 = std::ceil(all.maxX()), y1 = std::ceil(all.maxY());
  // Beyond the largest texture every renderer takes the text is cut; its
  // start (left, top) stays.
  x1 = std::min(x1, x0 + float(Texture::kMaxSide));
  y0 = std::max(y0, y1 - float(Texture::kMaxSide));
  bounds = {{x0, y0}, {x1 - x0, y1 - y0}};
  int cw = int(x1 - x0), ch = int(y1 - y0);
  bool anything = std::any_of(layout.lines.begin(), layout.lines.end(), [](const TextLine& l) {
    return std::any_of(l.pieces.begin(), l.pieces.end(), [](const TextPiece& p) { return !p.text.empty(); });
  });
  if (cw <= 0 || ch <= 0 || !anything) return nullptr;

  // How far above its line's top a glyph may be drawn.
  float reach = pad + (effects.shadow ? std::max(0.0f, effects.shadowOffset.y) : 0);
  std::vector<std::uint8_t> canvas(std::size_t(cw) * ch * 4, 0);
  enum Pass { Shadow, Outline, Fill };
  for (Pass pass : {Shadow, Outline, Fill}) {
    if ((pass == Shadow && !effects.shadow) || (pass == Outline && !effects.outline)) continue;
    float lt = top;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
      const TextLine& line = layout.lines[i];
      float lx = i < lineX.size() ? lineX[i] : 0;
      if (lt + reach < y0) break;  // this line and the rest lie below the canvas
      for (const TextPiece& piece : line.pieces) {
        if (piece.text.empty()) continue;
        const TextRun& run = runs[piece.run];
        TTF_Font* font = fonts.font(run.font, run.size);
        if (!font) continue;
        float glyphTop = lt - (line.ascent - float(TTF_FontAscent(font)));
        int px = int(std::lround(lx + piece.x - x0)), py = int(std::lround(y1 - glyphTop));
        Color3B color = run.color;
        int alpha = run.opacity;
        if (pass == Shadow) {
          color = {effects.shadowColor.r, effects.shadowColor.g, effects.shadowColor.b};
          alpha = alpha * effects.shadowColor.a / 255;
          px += int(std::lround(effects.shadowOffset.x));
          py -= int(std::lround(effects.shadowOffset.y));
        } else if (pass == Outline) {
          font = fonts.font(run.font, run.size, effects.outlineWidth);
          if (!font) continue;
          color = {effects.outlineColor.r, effects.outlineColor.g, effects.outlineColor.b};
          alpha = alpha * effects.outlineColor.a / 255;
          px -= effects.outlineWidth;
          py -= effects.outlineWidth;
        }
        if (py >= ch || px >= cw) continue;
        if (SDL_Surface* glyphs = renderGlyphs(font, visiblePart(font, piece.text, cw - px), color)) {
          blendOver(canvas, cw, ch, glyphs, px, py, alpha);
          SDL_FreeSurface(glyphs);
        }
      }
      lt -= line.height;
    }
  }
  return Texture::fromPixels(cw, ch, std::move(canvas), "text");
}

}  // namespace engine
