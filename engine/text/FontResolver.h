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
//
// Loading fontconfig parses its whole configuration, the largest single cost
// of a start. Its answers are remembered in the writable folder
// ("font-matches.json") with what they depend on: the configuration files
// and their folders, the font folders, the user's font and configuration
// places, fontconfig's environment, and each answered file. A later start
// takes an answer while all of those are unchanged and loads fontconfig only
// for a family it has no answer for, or once anything changed.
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
  // Whether fontconfig was loaded: false while remembered answers served.
  bool fontconfigLoaded() const { return config_ != nullptr; }
  static constexpr const char* kRememberedFile = "font-matches.json";

 private:
  std::optional<FontFile> match(std::string_view family);
  std::optional<FontFile> query(std::string_view family);
  FcConfig* config();
  void loadRemembered();
  void saveRemembered() const;
  // What fontconfig's answers depend on, as path → stamp.
  std::map<std::string, std::string> inputs() const;
  std::string shippedPath(std::string_view font) const;
  // The family an alias names, "" when none.
  std::string alias(std::string_view font);
  const FileUtils* files_;
  std::string override_;
  FcConfig* config_ = nullptr;
  bool configTried_ = false;
  struct Remembered {
    FontFile file;
    std::string stamp;  // of the file when answered
  };
  std::map<std::string, Remembered, std::less<>> remembered_;  // by family, "" the fallback
  bool rememberedValid_ = false;  // the inputs recorded are today's
  std::map<std::string, FontFile, std::less<>> resolved_;
  std::optional<FontFile> fallback_;
  std::optional<std::map<std::string, std::string, std::less<>>> aliases_;  // lower-case keys; read once
};

}  // namespace engine
