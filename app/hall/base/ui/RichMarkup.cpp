/*
 * Parses small markup dialects into plain values for the text widgets, without touching any widget
 * or keeping state. Text with bracketed colours goes through richRuns, a single font line through
 * colorLine, and longer text through areaLines, then areaLine for each line and areaAdvance for
 * the rows it takes. All of them rest on split and removeTags, which match literal markers and do
 * not understand nesting. Malformed colours and sizes fall back to the caller's values.
 */
#include "app/hall/base/ui/RichMarkup.h"

#include <charconv>
#include <cmath>

#include "app/hall/base/util/ToolKitText.h"

namespace hall::markup {

// Gives one piece more than there are markers and keeps empty ones: "a||b" split at "|" gives "a",
// "" and "b".
std::vector<std::string> split(std::string_view text, std::string_view marker) {
  std::vector<std::string> out;
  // An empty marker would match at every position without moving forward, so the loop would never
  // end.
  if (marker.empty()) return {std::string(text)};
  std::size_t from = 0;
  while (true) {
    std::size_t at = text.find(marker, from);
    if (at == std::string_view::npos) break;
    out.emplace_back(text.substr(from, at - from));
    from = at + marker.size();
  }
  out.emplace_back(text.substr(from));
  return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  auto pieces = split(text, from);
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += to;
    out += pieces[i];
  }
  return out;
}

// Each tag runs from open to the nearest close after it, and an open without a close stays in the
// text. An empty close matches right behind open, so the callers use it to delete a fixed word
// such as "</font>".
std::string removeTags(std::string_view text, std::string_view open, std::string_view close) {
  std::string out;
  std::size_t from = 0;
  while (true) {
    std::size_t at = text.find(open, from);
    std::size_t end = at == std::string_view::npos ? at : text.find(close, at + open.size());
    if (end == std::string_view::npos) break;
    out += text.substr(from, at - from);
    from = end + close.size();
  }
  out += text.substr(from);
  return out;
}

namespace {

std::optional<int> hexPair(std::string_view two) {
  int v = 0;
  auto [p, ec] = std::from_chars(two.data(), two.data() + two.size(), v, 16);
  // The whole pair has to be consumed: "1g" would otherwise be read as 1.
  if (ec != std::errc() || p != two.data() + two.size()) return std::nullopt;
  return v;
}

}  // namespace

engine::Color3B colorCode(std::string_view code, engine::Color3B fallback) {
  if (code.size() < 6) return fallback;
  // Only the last six characters count, so "#FF8000" and "FF8000" give the same colour.
  std::string_view six = code.substr(code.size() - 6);
  auto r = hexPair(six.substr(0, 2)), g = hexPair(six.substr(2, 2)), b = hexPair(six.substr(4, 2));
  if (!r || !g || !b) return fallback;
  return {std::uint8_t(*r), std::uint8_t(*g), std::uint8_t(*b)};
}

std::vector<ColourRun> richRuns(std::string_view text, engine::Color3B fallback, int lineNum) {
  std::vector<std::string> pieces;
  // "a[color=#FF0000]b[/color]c" becomes "a", "FF0000]b" and "c". Only the middle piece still
  // holds a "]", and that is how the loop below tells a coloured run from a plain one.
  for (const auto& open : split(text, "[color=#"))
    for (auto& piece : split(open, "[/color]")) pieces.push_back(std::move(piece));
  // Each run gets lineNum - 1 line breaks in front; zero or a negative number is clamped so that
  // the count cannot wrap round.
  const std::string breaks(static_cast<std::size_t>(std::max(0, lineNum - 1)), '\n');
  std::vector<ColourRun> runs;
  for (const auto& piece : pieces) {
    auto parts = split(piece, "]");
    if (parts.size() == 2)
      runs.push_back({breaks + parts[1], colorCode(parts[0], fallback)});
    else
      runs.push_back({breaks + parts[0], fallback});
  }
  return runs;
}

int asciiCount(std::string_view text) { return ToolKitText::getUtf8StringCount(text).ascii; }

float richTextWidth(std::string_view text, float fontSize) {
  auto count = ToolKitText::getUtf8StringCount(removeTags(text, "[", "]"));
  // An ASCII character counts as 0.6 of the font size and any other as a full one, so "ab中" at
  // size 20 is about 44 wide.
  return fontSize * (0.6f * float(count.ascii) + float(count.other));
}

ColorLine colorLine(std::string_view text, engine::Color3B fallback, bool forceDefaultColor) {
  static constexpr std::string_view kMarker = "color=\"#";
  ColorLine out{fallback, {}, {}};
  if (std::size_t at = text.find(kMarker); at != std::string_view::npos && !forceDefaultColor) {
    std::string_view rest = text.substr(at + kMarker.size());
    // Stops at the nearer of the closing quote and another marker. If neither follows, both are
    // npos and the rest of the text is taken.
    std::size_t end = std::min(rest.find('"'), rest.find(kMarker));
    out.color = colorCode(rest.substr(0, end), fallback);
  }
  // The shown text loses only its font tags, while the measured one loses everything between "<"
  // and ">".
  out.shown = replaceAll(removeTags(removeTags(text, "<font", ">"), "</font>", ""), "&nbsp;", " ");
  out.measured = removeTags(text, "<", ">");
  return out;
}

std::vector<std::string> areaLines(std::string_view text) {
  std::vector<std::string> lines;
  // "<p>a<br>b</p><p>c</p>" gives "a", "b", "c" and a final empty line, because split keeps what
  // follows the last "</p>".
  for (const auto& para : split(text, "</p>"))
    for (const auto& line : split(para, "<br>")) lines.push_back(replaceAll(line, "<p>", ""));
  return lines;
}

namespace {

// "size=\"" followed by digits and a quote, every occurrence.
std::string removeSizeAttributes(std::string_view line) {
  static constexpr std::string_view kMarker = "size=\"";
  std::string out;
  std::size_t from = 0;
  while (true) {
    std::size_t at = line.find(kMarker, from);
    if (at == std::string_view::npos) break;
    std::size_t p = at + kMarker.size();
    while (p < line.size() && line[p] >= '0' && line[p] <= '9') ++p;
    if (p < line.size() && line[p] == '"') {
      out += line.substr(from, at - from);
      from = p + 1;
    } else {
      // Keeps an attribute whose value is not plain digits, such as size="1.5", and goes on behind
      // the part already copied, so the loop always advances.
      out += line.substr(from, p - from);
      from = p;
    }
  }
  out += line.substr(from);
  return out;
}

std::optional<double> number(std::string_view text) {
  double v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

}  // namespace

AreaLine areaLine(std::string_view line, float fontSize, bool isWebSize) {
  AreaLine out{std::string(line), std::nullopt, fontSize};
  if (out.text.find("<a href=") != std::string::npos) {
    static constexpr std::string_view kHref = "<a href=\"";
    // The address is read before the tags are removed, since removal overwrites the text. A size
    // written inside the link tag goes with it and is not seen by the step below.
    if (std::size_t at = out.text.find(kHref); at != std::string::npos) {
      std::size_t start = at + kHref.size();
      if (std::size_t end = out.text.find('"', start); end != std::string::npos)
        out.url = out.text.substr(start, end - start);
    }
    out.text = removeTags(removeTags(out.text, "<a href=", ">"), "</a>", "");
  }
  static constexpr std::string_view kSize = "size=\"";
  if (std::size_t at = out.text.find(kSize); at != std::string::npos) {
    std::size_t start = at + kSize.size();
    std::size_t end = out.text.find('"', start);
    std::optional<double> v =
        end == std::string::npos ? std::nullopt : number(std::string_view(out.text).substr(start, end - start));
    if (v && isWebSize) {
      // A web size is a step from 1 to 7 that picks a table entry and scales it to the given font
      // size. Fractions and other numbers keep the given size, which also keeps the index inside
      // the table.
      if (*v >= 1 && *v <= 7 && std::floor(*v) == *v) out.fontSize = kWebSize[int(*v) - 1] / 12 * fontSize;
    } else if (v) {
      out.fontSize = float(*v);
    }
    // Runs even when the value was rejected, so size="9" changes nothing in web mode but still
    // leaves the text.
    out.text = removeSizeAttributes(out.text);
  }
  return out;
}

int areaAdvance(std::string_view lineText, float textWidth, float areaWidth) {
  // Lines of up to ten bytes always count as one row. The width check also keeps the division
  // below from dividing by zero.
  if (lineText.size() <= 10 || areaWidth <= 0) return 1;
  // A width of 250 in an area of 100 gives 3 rows; an exact fit of 200 also gives 3, because one
  // is added after rounding down.
  return int(std::floor(textWidth / areaWidth)) + 1;
}

}  // namespace hall::markup
