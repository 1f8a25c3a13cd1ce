#include "engine/text/TextLayout.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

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
        if (hasText()) {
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
          if (!fits(t.run, ch) && hasText()) finish(true);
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
  float measure(std::size_t run, const std::string& text) {
    if (text.empty()) return 0;
    const TextRun& r = runs_[run];
    if (TTF_Font* f = fonts_.font(r.font, r.size)) {
      int w = 0, h = 0;
      if (TTF_SizeUTF8(f, text.c_str(), &w, &h) == 0) return float(w);
    }
    return r.size * 0.6f * float(utf8Length(text));
  }
  bool hasText() const {
    for (auto& p : line_.pieces)
      if (p.text.find_first_not_of(' ') != std::string::npos) return true;
    return false;
  }
  float widthWith(std::size_t run, const std::string& text) {
    if (!line_.pieces.empty() && line_.pieces.back().run == run) {
      const TextPiece& last = line_.pieces.back();
      return last.x + measure(run, last.text + text);
    }
    return line_.width + measure(run, text);
  }
  bool fits(std::size_t run, const std::string& text) {
    return maxWidth_ <= 0 || widthWith(run, text) <= maxWidth_ + 0.01f;
  }
  void append(std::size_t run, const std::string& text) {
    if (line_.pieces.empty() || line_.pieces.back().run != run) line_.pieces.push_back({run, {}, line_.width, 0});
    TextPiece& p = line_.pieces.back();
    p.text += text;
    p.width = measure(run, p.text);
    line_.width = p.x + p.width;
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
    wrapped_ = wrap;
    endedWithNewline_ = !wrap;
  }

  std::span<const TextRun> runs_;
  float maxWidth_;
  FontCache& fonts_;
  TextLine line_;
  TextLayoutResult out_;
  std::size_t lastRun_ = 0;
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

}  // namespace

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
  bounds = {{x0, y0}, {x1 - x0, y1 - y0}};
  int cw = int(x1 - x0), ch = int(y1 - y0);
  bool anything = std::any_of(layout.lines.begin(), layout.lines.end(), [](const TextLine& l) {
    return std::any_of(l.pieces.begin(), l.pieces.end(), [](const TextPiece& p) { return !p.text.empty(); });
  });
  if (cw <= 0 || ch <= 0 || !anything) return nullptr;

  std::vector<std::uint8_t> canvas(std::size_t(cw) * ch * 4, 0);
  enum Pass { Shadow, Outline, Fill };
  for (Pass pass : {Shadow, Outline, Fill}) {
    if ((pass == Shadow && !effects.shadow) || (pass == Outline && !effects.outline)) continue;
    float lt = top;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
      const TextLine& line = layout.lines[i];
      float lx = i < lineX.size() ? lineX[i] : 0;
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
        if (SDL_Surface* glyphs = renderGlyphs(font, piece.text, color)) {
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
