/*
 * Checks the markup functions on literal strings, with no widget or UI context involved. Tables
 * hold an input and the exact pieces, runs or line expected, and the loops print the input on
 * failure, so a broken row names itself. White is passed as the default colour throughout, so W in
 * an expected value means that no usable code applied to that text. Odd rows pin what malformed
 * markup turns into, because servers may send it and the result is shown as it comes out.
 */
#include "app/hall/base/ui/RichMarkup.h"

#include <gtest/gtest.h>

namespace hall::markup {
namespace {

constexpr engine::Color3B W{255, 255, 255};
constexpr engine::Color3B RED{255, 0, 0};
constexpr engine::Color3B GREEN{0, 255, 0};

TEST(RichMarkupTest, SplitKeepsEmptyPieces) {
  EXPECT_EQ(split("", "]"), (std::vector<std::string>{""}));
  EXPECT_EQ(split("a]b", "]"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(split("]]", "]"), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(split("x</p></p>", "</p>"), (std::vector<std::string>{"x", "", ""}));
}

TEST(RichMarkupTest, ColourCodes) {
  struct Case {
    const char* code;
    engine::Color3B want;
  } cases[] = {
      {"ff0000", RED},       {"#00ff00", GREEN},  {"80ff0000", RED},  // alpha pair ignored
      {"f00", W},            {"", W},             {"zz0000", W},      // not hexadecimal: default
      {"color=ff0000", RED}, {"FF0000", RED},     {"ff00 0", W},
  };
  // Only the last six characters are read, which is why "color=ff0000" is red. "ff00 0" is long
  // enough, but its last pair is a space and a zero, so a parser that skips leading blanks would
  // wrongly accept it.
  for (const auto& c : cases) EXPECT_EQ(colorCode(c.code, W), c.want) << c.code;
}

TEST(RichMarkupTest, RichLabelRuns) {
  struct Case {
    const char* text;
    std::vector<ColourRun> want;
  } cases[] = {
      {"plain", {{"plain", W}}},
      {"[color=#ff0000]red[/color] rest", {{"", W}, {"red", RED}, {" rest", W}}},
      // No nesting: a second tag starts a new colour, the first close returns to the default.
      {"[color=#ff0000]a[color=#00ff00]b[/color]c", {{"", W}, {"a", RED}, {"b", GREEN}, {"c", W}}},
      // Unclosed: coloured to the end.
      {"[color=#ff0000]all of it", {{"", W}, {"all of it", RED}}},
      {"[color=#f00]short[/color]", {{"", W}, {"short", W}, {"", W}}},
      {"[color=#80ff0000]alpha[/color]", {{"", W}, {"alpha", RED}, {"", W}}},
      // One "]" in plain text: only what follows; two: only what precedes the first.
      {"ab]cd", {{"cd", W}}},
      {"ab]cd]ef", {{"ab", W}}},
      // A "]" inside a coloured run shows the code as text.
      {"[color=#ff0000]x]y[/color]", {{"", W}, {"ff0000", W}, {"", W}}},
      // Without "#": the text before "]" is the code, the text in front is lost.
      {"lost[color=ff0000]red[/color]", {{"red", RED}, {"", W}}},
  };
  // A tag at the very start still yields an empty default run for the text in front of it, and a
  // closing tag at the very end yields one after it. Code that counts elements has to allow for
  // both.
  for (const auto& c : cases) EXPECT_EQ(richRuns(c.text, W), c.want) << c.text;
}

TEST(RichMarkupTest, RichLabelLineNumberBreaksEveryRun) {
  auto runs = richRuns("[color=#ff0000]a[/color]b", W, 2);
  ASSERT_EQ(runs.size(), 3u);
  // Three runs come out here: the empty one before the tag, "a" and "b". Each carries its own
  // break, the empty one too.
  for (const auto& r : runs) EXPECT_EQ(r.text.substr(0, 1), "\n");
  EXPECT_EQ(runs[1].text, "\na");
}

TEST(RichMarkupTest, RichLabelWidthEstimate) {
  EXPECT_FLOAT_EQ(richTextWidth("abc", 30), 30 * 0.6f * 3);
  // The bracket groups count for nothing, the two Chinese characters count 1 each and "ab" 0.6
  // each: 20 * (2 + 1.2) = 64.
  EXPECT_FLOAT_EQ(richTextWidth("[color=#ff0000]中文[/color]ab", 20), 20 * (2 + 0.6f * 2));
  EXPECT_FLOAT_EQ(richTextWidth("", 20), 0);
  // Unlike the width, this count includes the tag: "[color=#ff0000]" is 15 characters, and the
  // Chinese one adds none.
  EXPECT_EQ(asciiCount("[color=#ff0000]中"), 15);
}

TEST(RichMarkupTest, ColorLabelLines) {
  struct Case {
    const char* text;
    bool force;
    ColorLine want;
  } cases[] = {
      {R"(<font color="#ff0000">word</font>)", false, {RED, "word", "word"}},
      {R"(<font color="#ff0000">a</font><font color="#00ff00">b</font>)", false, {RED, "ab", "ab"}},
      {R"(<b>bold</b>)", false, {W, "<b>bold</b>", "bold"}},
      {"a&nbsp;b&amp;c", false, {W, "a b&amp;c", "a&nbsp;b&amp;c"}},
      {R"(<font color="#ff0000">word</font>)", true, {W, "word", "word"}},
      // The code runs to the next quote or marker, or to the end.
      {R"(color="#00ff00)", false, {GREEN, R"(color="#00ff00)", R"(color="#00ff00)"}},
      {"", false, {W, "", ""}},
  };
  // The first colour found holds for the whole line. Forcing the default drops only the colour;
  // the font tags are still removed.
  for (const auto& c : cases) EXPECT_EQ(colorLine(c.text, W, c.force), c.want) << c.text;
}

TEST(RichMarkupTest, TextAreaLines) {
  EXPECT_EQ(areaLines("one<br>two"), (std::vector<std::string>{"one", "two"}));
  // Cutting at "</p>" gives "<p>a", "<p>b" and an empty tail. Removing "<p>" leaves the tail in
  // place, so a closed last paragraph adds one blank line.
  EXPECT_EQ(areaLines("<p>a</p><p>b</p>"), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(areaLines(""), (std::vector<std::string>{""}));
  // Tags not listed stay in the text.
  EXPECT_EQ(areaLines("a<br/>b<p class=\"x\">c"), (std::vector<std::string>{"a<br/>b<p class=\"x\">c"}));
}

TEST(RichMarkupTest, TextAreaLinkAndSize) {
  struct Case {
    const char* line;
    bool web;
    AreaLine want;
  } cases[] = {
      {R"(<a href="https://example.com/x">go</a>)", false, {"go", "https://example.com/x", 20}},
      {"<a href=nowhere>go</a>", false, {"go", std::nullopt, 20}},
      {R"(<font size="3">web</font>)", true, {"<font >web</font>", std::nullopt, 16.0f / 12 * 20}},
      {R"(<font size="9">web</font>)", true, {"<font >web</font>", std::nullopt, 20}},
      {R"(<font size="2.5">web</font>)", true, {R"(<font size="2.5">web</font>)", std::nullopt, 20}},
      {R"(<font size="30">px</font>)", false, {"<font >px</font>", std::nullopt, 30}},
      {R"(<font size="big">x</font>)", false, {R"(<font size="big">x</font>)", std::nullopt, 20}},
  };
  // A web size is scaled against the smallest one: size 3 is 16, so 16 / 12 * 20 is about 26.7.
  // Size 9 is outside the table and keeps the base 20, yet its attribute is still removed, while
  // "2.5" and "big" do not match as sizes and stay in the text.
  for (const auto& c : cases) EXPECT_EQ(areaLine(c.line, 20, c.web), c.want) << c.line;
}

TEST(RichMarkupTest, TextAreaAdvance) {
  EXPECT_EQ(areaAdvance("0123456789", 5000, 100), 1) << "10 bytes take one line however wide";
  // 250 / 100 is 2.5, rounded down to 2, plus 1 gives 3 lines. The eleventh byte is what lets the
  // width count at all.
  EXPECT_EQ(areaAdvance("01234567890", 250, 100), 3);
  EXPECT_EQ(areaAdvance("01234567890", 99, 100), 1);
  EXPECT_EQ(areaAdvance("", 0, 100), 1);
}

}  // namespace
}  // namespace hall::markup
