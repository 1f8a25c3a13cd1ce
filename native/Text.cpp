/*
 * Splits, trims and masks text given as views and returns owned strings, with no state between
 * calls.
 */
#include "native/Text.h"

namespace native::text {

std::vector<std::string> split(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  // An empty separator is found at the start position with length 0, so the loop below would never
  // advance.
  if (separator.empty()) {
    if (!text.empty()) pieces.emplace_back(text);
    return pieces;
  }
  std::size_t start = 0;
  for (std::size_t pos; (pos = text.find(separator, start)) != std::string_view::npos; start = pos + separator.size()) {
    if (pos == 0) continue;  // an empty first piece is dropped
    pieces.emplace_back(text.substr(start, pos - start));
  }
  // For "a_" start ends at 2, the size of the text, so no empty tail is added.
  if (start < text.size()) pieces.emplace_back(text.substr(start));
  return pieces;
}

std::string trim(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\v\f";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

std::string masked(std::string_view text) {
  if (text.size() < 8) return std::string(text.size(), '*');
  // Eight characters give 2 + 4 + 2, so the length stays visible.
  return std::string(text.substr(0, 2)) + std::string(text.size() - 4, '*') + std::string(text.substr(text.size() - 2));
}

}  // namespace native::text
