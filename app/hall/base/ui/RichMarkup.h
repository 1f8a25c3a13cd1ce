#pragma once
// The markup the servers send in marquee, mail and bulletin texts, read by
// RichLabel ("[color=#rrggbb]...[/color]"), ColorLabel (one HTML line with
// <font color="#..."> tags) and ColorTextArea (paragraphs, line breaks,
// links and font sizes). Pure functions, so every rule is tested as a table;
// the widgets only draw what these return.
//
// Markup that does not follow the grammar is never refused: it is cut by
// the same literal rules and shown as it comes out.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Geometry.h"

namespace hall::markup {

// Cuts at every occurrence of marker and keeps empty pieces: k occurrences
// give k + 1 pieces.
std::vector<std::string> split(std::string_view text, std::string_view marker);
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
// Removes every piece from `open` to the next `close` (both included); an
// `open` with no `close` after it stays.
std::string removeTags(std::string_view text, std::string_view open, std::string_view close);

// A code of fewer than 6 characters, or whose last six are not three
// hexadecimal pairs, gives the default; otherwise the last six are red,
// green and blue (a leading alpha pair is ignored).
engine::Color3B colorCode(std::string_view code, engine::Color3B fallback);

// --- RichLabel -------------------------------------------------------------
struct ColourRun {
  std::string text;
  engine::Color3B color;
  bool operator==(const ColourRun&) const = default;
};
// Every piece becomes a run, empty ones included; each run's text starts
// with lineNum - 1 line breaks.
std::vector<ColourRun> richRuns(std::string_view text, engine::Color3B fallback, int lineNum = 1);
// Characters below 0x80, markup included (the default width's widening).
int asciiCount(std::string_view text);
// fontSize * (0.6 * ascii + other) of the text without its bracket groups.
float richTextWidth(std::string_view text, float fontSize);

// --- ColorLabel ------------------------------------------------------------
struct ColorLine {
  engine::Color3B color;
  std::string shown;     // font tags removed, &nbsp; as a space
  std::string measured;  // every tag removed, entities as they stand
  bool operator==(const ColorLine&) const = default;
};
ColorLine colorLine(std::string_view text, engine::Color3B fallback, bool forceDefaultColor);

// --- ColorTextArea -----------------------------------------------------------
// Web font sizes 1 to 7.
inline constexpr float kWebSize[7] = {12, 13, 16, 18, 24, 32, 48};
inline constexpr float kLineHeightFactor = 1.65f;
inline constexpr float kTapSlop = 30;
// Cut at "</p>", then at "<br>", with every "<p>" removed; empty lines stay.
std::vector<std::string> areaLines(std::string_view text);
struct AreaLine {
  std::string text;  // link tags and size attributes removed, font tags kept
  std::optional<std::string> url;
  float fontSize = 0;
  bool operator==(const AreaLine&) const = default;
};
AreaLine areaLine(std::string_view line, float fontSize, bool isWebSize);
// Lines a laid-out line takes: one for 10 bytes or fewer, else
// floor(textWidth / areaWidth) + 1.
int areaAdvance(std::string_view lineText, float textWidth, float areaWidth);

}  // namespace hall::markup
