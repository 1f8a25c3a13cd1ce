#pragma once
// Turns the font a layout asks for into a font file we can open. A font file
// we ship (found through the search paths) is used as it is. Anything else
// ("黑体", "Arial", a missing "ttf/jcy.TTF") falls back to one installed font
// that covers Chinese: the file named by the override (the HALL_FONT
// environment variable unless given), else what fontconfig picks for the
// name with Chinese coverage required.
//
// Font files the layouts name but we do not ship are aliases of an installed
// family, listed in "ui/fonts.json" ({"aliases": {"ttf/jcy.ttf": "WenQuanYi
// Micro Hei"}}) and matched without regard to case, so "ttf/jcy.TTF" and
// "ttf/jcy.ttf" reach the same font. An override still wins over an alias.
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
  // False for a font file that is neither shipped nor an alias: a layout
  // naming it shows the fallback, which is a fault worth reporting.
  bool known(std::string_view font);

 private:
  std::optional<FontFile> match(std::string_view family);
  std::string shippedPath(std::string_view font) const;
  // The family an alias names, "" when none.
  std::string alias(std::string_view font);
  const FileUtils* files_;
  std::string override_;
  FcConfig* config_ = nullptr;
  std::map<std::string, FontFile, std::less<>> resolved_;
  std::optional<FontFile> fallback_;
  std::optional<std::map<std::string, std::string, std::less<>>> aliases_;  // lower-case keys; read once
};

}  // namespace engine
