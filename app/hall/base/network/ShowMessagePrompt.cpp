#include "app/hall/base/network/ShowMessagePrompt.h"

#include <vector>

#include "engine/base/Log.h"

namespace hall {
namespace {

// Parameters are plain text or numbers; a number is shown as JSON writes it.
std::string textOf(const engine::Value& v) {
  if (v.isString()) return v.asString();
  return v.dump();
}

// Index of a placeholder "@showN@" starting at text[at], or -1.
long placeholderAt(std::string_view text, std::size_t at, std::size_t* length) {
  constexpr std::string_view kOpen = "@show";
  if (text.substr(at, kOpen.size()) != kOpen) return -1;
  std::size_t end = at + kOpen.size();
  long index = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9' && index < 1000000) {
    index = index * 10 + (text[end] - '0');
    ++end;
  }
  const std::size_t digits = end - at - kOpen.size();
  if (digits == 0 || end >= text.size() || text[end] != '@') return -1;
  if (digits > 1 && text[at + kOpen.size()] == '0') return -1;  // "@show01@" is no placeholder
  *length = end + 1 - at;
  return index;
}

}  // namespace

std::string ShowMessagePrompt::fill(std::string_view text, const engine::Value& params) {
  if (!params.isRecord()) return std::string(text);
  std::vector<std::string> values;
  while (const engine::Value* v = params.find("show" + std::to_string(values.size()))) values.push_back(textOf(*v));

  // One pass over the unfilled text, so a filled value is never filled again.
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 0;
    const long index = placeholderAt(text, at, &length);
    if (index >= 0 && static_cast<std::size_t>(index) < values.size()) {
      out += values[static_cast<std::size_t>(index)];
      at += length;
    } else {
      out += text[at++];
    }
  }
  return out;
}

std::string ShowMessagePrompt::fillFromJson(std::string_view text, std::string_view paramsJson) {
  if (paramsJson.empty()) return std::string(text);
  std::string error;
  auto params = engine::Value::parseJson(paramsJson, &error);
  if (!params) {
    engine::log::warn("ShowMessage params are not JSON:", error);
    return std::string(text);
  }
  return fill(text, *params);
}

}  // namespace hall
