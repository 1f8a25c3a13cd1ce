/*
 * Checks layoutText against a slow second layout of the same runs, kept here as the expected
 * answer. The text is cut into tokens, a line builder places them greedily and measures whole
 * pieces through the font cache, and the finished lines come back as a TextLayoutResult. Both
 * results are printed to strings and compared, so line breaks, piece positions, widths and heights
 * must all agree. Both layouts use the fixture's one font cache, so a difference comes from the
 * layout and not from the font.
 */
#include "engine/text/TextLayout.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/OffscreenRenderer.h"
#include "engine/text/RichText.h"
#include "engine/text/TextLabel.h"

using namespace engine;

namespace {
// The straightforward layout, kept as the measure of the fast one: it asks
// the font for the whole piece again at every decision.
namespace reference {

struct CodePoint {
  char32_t value;
  std::size_t length;
};

// Bytes that form no full sequence come back one at a time with length 1, so a caller that
// advances by length always moves on. In "\xe4\xb8 b" the first byte asks for three, but the space
// is no continuation byte, so the result is {0xE4, 1}.
CodePoint decode(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (i + len > s.size()) return {b, 1};
  if (len == 1) return {b, 1};
  // The mask keeps the lead byte's payload bits: for length 3 it is 0x0F. 字 is E5 AD 97: 5, then
  // 0x16D, then 0x5B57.
  char32_t cp = b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c >> 6) != 0x2) return {b, 1};
    cp = (cp << 6) | (c & 0x3F);
  }
  return {cp, len};
}

// Several closing marks, such as U+FF0C, also lie in these ranges, so tokenize must ask
// noBreakBefore first.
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

// The smallest unit the line builder places. A Word is split only when it is wider than a whole
// line.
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
        // A tab becomes one plain space, so the trimming in finish, which looks only for ' ',
        // handles it too.
        tokens.push_back({Token::Space, r, " "});
        inWord = false;
      } else if (noBreakBefore(cp.value) && !tokens.empty() && tokens.back().kind == Token::Word &&
                 tokens.back().run == r) {
        // The mark joins the word before it, so no break can fall between them. Clearing inWord
        // allows one after it: "账号！然" gives "账", "号！" and "然". A mark that opens a run has no word
        // of that run to join and becomes a token of its own.
        tokens.back().text += bytes;
        inWord = false;
      } else if (breaksAnywhere(cp.value)) {
        tokens.push_back({Token::Word, r, std::string(bytes)});
        inWord = false;
      } else if (inWord) {
        tokens.back().text += bytes;
      } else {
        // inWord starts false for each run, so letters that continue across a run boundary form
        // two words, and the line may break between them.
        tokens.push_back({Token::Word, r, std::string(bytes)});
        inWord = true;
      }
    }
  }
  return tokens;
}

// Takes the tokens in text order through add, then result once, which moves the lines out.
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
        // Spaces at the start of the text or after '\n' are kept as indentation.
        if (wrapped_ && line_.pieces.empty()) return;  // no leading space after a wrap
        if (fits(t.run, t.text)) {
          append(t.run, t.text);
        } else {
          // The space that does not fit ends the line and is dropped itself.
          finish(true);
        }
        return;
      case Token::Word:
        if (fits(t.run, t.text)) {
          append(t.run, t.text);
          return;
        }
        // A line holding nothing but spaces is not closed here, which would leave an empty line.
        // The word is cut up on that same line instead.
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
          // Without text on the line the character is placed even if it is too wide, so a width
          // narrower than one character still gives each line one character.
          if (!fits(t.run, ch) && hasText()) finish(true);
          append(t.run, ch);
        }
        return;
    }
  }

  TextLayoutResult result() {
    // Empty input still gives one line, and "a\n" gives two, the second empty. A trailing space
    // that caused a wrap adds no further line.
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
    // The estimate when the font cannot be had or cannot measure: three code points at size 24
    // give 43.2.
    return r.size * 0.6f * float(utf8Length(text));
  }
  bool hasText() const {
    for (auto& p : line_.pieces)
      if (p.text.find_first_not_of(' ') != std::string::npos) return true;
    return false;
  }
  // Measures the last piece and the new text as one string, because kerning can make the joined
  // width differ from the sum of the parts.
  float widthWith(std::size_t run, const std::string& text) {
    if (!line_.pieces.empty() && line_.pieces.back().run == run) {
      const TextPiece& last = line_.pieces.back();
      return last.x + measure(run, last.text + text);
    }
    return line_.width + measure(run, text);
  }
  bool fits(std::size_t run, const std::string& text) {
    // The small allowance keeps float rounding from pushing out text that fits exactly.
    return maxWidth_ <= 0 || widthWith(run, text) <= maxWidth_ + 0.01f;
  }
  void append(std::size_t run, const std::string& text) {
    // Neighbouring tokens of one run share a piece. A change of run opens a new one at the line's
    // current right edge.
    if (line_.pieces.empty() || line_.pieces.back().run != run) line_.pieces.push_back({run, {}, line_.width, 0});
    TextPiece& p = line_.pieces.back();
    p.text += text;
    p.width = measure(run, p.text);
    line_.width = p.x + p.width;
    endedWithNewline_ = false;
  }
  // Ends the current line. wrap is true for a break forced by the width and false for '\n' or the
  // end of the text, where trailing spaces stay and count in the width.
  void finish(bool wrap) {
    if (wrap) {  // spaces at the break belong to neither line
      while (!line_.pieces.empty()) {
        TextPiece& p = line_.pieces.back();
        while (!p.text.empty() && p.text.back() == ' ') p.text.pop_back();
        if (!p.text.empty()) {
          p.width = measure(p.run, p.text);
          break;
        }
        // A piece of nothing but spaces goes away entirely and the trimming continues in the piece
        // before it, which may belong to another run.
        line_.pieces.pop_back();
      }
      line_.width = line_.pieces.empty() ? 0 : line_.pieces.back().x + line_.pieces.back().width;
    }
    std::vector<std::size_t> metricRuns;
    for (auto& p : line_.pieces) metricRuns.push_back(p.run);
    // An empty line has no piece to take a height from, so it uses the run of the latest token,
    // here the '\n' itself.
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
    // The line was moved from, so it must be reset before the next token is measured against it.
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

}  // namespace reference

TextLayoutResult referenceLayout(std::span<const TextRun> runs, float maxWidth, FontCache& fonts) {
  reference::LineBuilder builder(runs, maxWidth, fonts);
  for (const reference::Token& t : reference::tokenize(runs)) builder.add(t);
  return builder.result();
}

// std::to_string prints six decimals, so differences smaller than that do not count.
std::string describe(const TextLayoutResult& l) {
  std::string s = "w " + std::to_string(l.width) + " h " + std::to_string(l.height) + "\n";
  for (const TextLine& line : l.lines) {
    s += "[" + std::to_string(line.width) + " " + std::to_string(line.height) + " " + std::to_string(line.ascent) + "]";
    for (const TextPiece& p : line.pieces)
      s += " {" + std::to_string(p.run) + " " + std::to_string(p.x) + " " + std::to_string(p.width) + " '" + p.text + "'}";
    s += "\n";
  }
  return s;
}

std::string repeat(std::string_view piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

struct LayoutTest : ::testing::Test {
  // Must stay declared before fonts, which is constructed from it.
  FontResolver resolver{nullptr, std::string()};
  FontCache fonts{resolver};
};
}  // namespace

TEST_F(LayoutTest, SameLinesAsMeasuringEveryPieceAgain) {
  const std::string chinese = "欢迎来到大厅，请先登录您的账号！然后进入游戏房间开始游戏。祝您好运“大吉”……";
  const std::string latin = "The quick brown fox jumps over the lazy dog; WAVE AVATAR Type fiftyfive words";
  const std::string mixed = "VIP 等级 3 的玩家 Player_007 获得了 12345.67 金币，恭喜 congratulations!";
  // Each entry pairs one set of runs with the widths to lay it out at, 0 meaning no wrapping. The
  // last one mixes fonts and sizes, so lines hold several pieces and take the tallest height.
  struct Case {
    std::vector<TextRun> runs;
    std::vector<float> widths;
  } cases[] = {
      {{{chinese, "", 24}}, {0, 60, 100, 200, 333, 1000}},
      {{{latin, "", 24}}, {0, 40, 150, 151, 260, 500}},
      {{{latin, "", 13}}, {90, 400, 1200}},
      {{{mixed, "", 20}}, {0, 70, 180, 300}},
      {{{"  leading and  double  spaces   \n\nafter blank lines\n", "", 24}}, {0, 120, 200}},
      {{{repeat("a", 80) + " " + repeat("字", 30), "", 24}}, {0, 100, 250}},
      {{{"\xff\xfe broken \xe4\xb8 bytes", "", 24}}, {0, 60}},
      {{{"系统公告：", "", 24, {255, 0, 0}}, {"恭喜玩家获得大奖，金币已经发放", "黑体", 24}, {" and more text", "", 16},
        {"BIG", "", 40}},
       {0, 100, 240, 500}},
  };
  for (const Case& c : cases) {
    for (float width : c.widths) {
      SCOPED_TRACE(c.runs[0].text + " @ " + std::to_string(width));
      EXPECT_EQ(describe(layoutText(c.runs, width, fonts)), describe(referenceLayout(c.runs, width, fonts)));
    }
  }
}

TEST_F(LayoutTest, EveryWidthOfAParagraphBreaksAsBefore) {
  // Each width moves the break points over the whole range a line can end in.
  const std::vector<TextRun> runs{{"登录大厅 Hall lobby, 领取每日奖励：金币 gold coins x100。", "", 22}};
  // Tries 58 widths, from 20 to 419.
  for (int width = 20; width <= 420; width += 7) {
    SCOPED_TRACE(width);
    // Stops at the first width that differs, since the following ones would mostly repeat the same
    // failure.
    ASSERT_EQ(describe(layoutText(runs, float(width), fonts)), describe(referenceLayout(runs, float(width), fonts)));
  }
}
