#pragma once
// Turns the font a layout asks for into a font file we can open. A font file
// we ship (found through the search paths) is used as it is. Anything else
// ("黑体", "Arial", a missing "ttf/jcy.TTF") falls back to one installed font
// that covers Chinese: the file named by the override (the HALL_FONT
// environment variable unless given), else what fontconfig picks for the
// name with Chinese coverage required.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/FileUtils.h"

typedef struct _FcConfig FcConfig;

namespace engine {

struct FontFile {
  std::string path;
  int faceIndex = 0;  // within a collection (.ttc)
  bool operator==(const FontFile&) const = default;
};

class FontResolver {
 public:
  // files may be null: then only the fallback is used. An overrideFont
  // given (even empty) replaces $HALL_FONT; empty means no override.
  explicit FontResolver(const FileUtils* files, std::optional<std::string> overrideFont = std::nullopt);
  ~FontResolver();
  FontResolver(const FontResolver&) = delete;
  FontResolver& operator=(const FontResolver&) = delete;

  // Empty path when no usable font exists at all (logged once).
  FontFile resolve(std::string_view font);
  // The Chinese fallback itself.
  FontFile fallback();

 private:
  std::optional<FontFile> match(std::string_view family);
  const FileUtils* files_;
  std::string override_;
  FcConfig* config_ = nullptr;
  std::map<std::string, FontFile, std::less<>> resolved_;
  std::optional<FontFile> fallback_;
};

}  // namespace engine
