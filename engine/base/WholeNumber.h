#pragma once
// Whole numbers read from text. The whole text is the number: an optional
// '-' and digits of the base, nothing else (no spaces, no '+', no trailing
// characters), and it must fit the type; anything else gives nothing.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace engine {

template <class T = std::int64_t>
  requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
std::optional<T> parseWholeNumber(std::string_view text, int base = 10) {
  T value{};
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace engine
