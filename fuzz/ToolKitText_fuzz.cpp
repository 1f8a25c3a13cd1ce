// Cutting and cleaning must hold for any bytes a player or server sends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/hall/base/util/ToolKitText.h"
#include "fuzz/FuzzCatalogue.h"

// Uses the first byte as a length limit and the rest as text: splitting and rejoining must lose
// nothing, and both cuts must be prefixes of the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using hall::ToolKitText;
  static const bool quiet = (fuzz::Catalogue::quiet(), true);
  (void)quiet;
  if (size == 0) return 0;
  // The limit stays within 0 to 39: a first byte of 45 gives 5.
  const int n = data[0] % 40;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  if (ToolKitText::array2Char(ToolKitText::char2Array(text)) != text) __builtin_trap();
  std::string sub = ToolKitText::SubUTF8String(text, n);
  // compare() stops at the text's end, so a result longer than the input fails too.
  if (text.compare(0, sub.size(), sub) != 0) __builtin_trap();
  std::string max = ToolKitText::getMaxUtf8String(text, n);
  if (max.size() > text.size() || text.compare(0, max.size(), max) != 0) __builtin_trap();
  if (ToolKitText::safeUtf8(text).size() > text.size()) __builtin_trap();
  ToolKitText::shorterString(text, n);
  ToolKitText::onEditTextLenth(text);
  ToolKitText::shorterNumber(std::string_view(text));
  ToolKitText::getPrefixAndSuffix(text);
  return 0;
}
