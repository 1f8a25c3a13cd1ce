#pragma once
// The prompt text of a scene server's show-message notice: the keys "show0",
// "show1", ... of the notice's JSON parameters fill the placeholders
// "@show0@", "@show1@", ... in order, up to the first missing key.
#include <string>
#include <string_view>

#include "engine/base/Value.h"

namespace hall {

class ShowMessagePrompt {
 public:
  // Fills the text from a parameter record; anything but a record fills nothing.
  static std::string fill(std::string_view text, const engine::Value& params);
  // Fills the text from the notice's m_params JSON text. Empty or malformed
  // parameters leave the text as it is.
  static std::string fillFromJson(std::string_view text, std::string_view paramsJson);
};

}  // namespace hall
