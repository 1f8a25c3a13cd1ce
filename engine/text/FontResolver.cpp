#include "engine/text/FontResolver.h"

#include <fontconfig/fontconfig.h>

#include <cctype>

#include <cstdlib>

#include "engine/base/Log.h"

namespace engine {
namespace {
// "中": a font without it cannot show the hall's texts.
constexpr FcChar32 kProbe = 0x4E2D;

bool looksLikeFile(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return name.find('/') != std::string_view::npos;
  std::string ext(name.substr(dot + 1));
  for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == "ttf" || ext == "ttc" || ext == "otf" || name.find('/') != std::string_view::npos;
}
}  // namespace

FontResolver::FontResolver(const FileUtils* files, std::optional<std::string> overrideFont) : files_(files) {
  if (overrideFont) {
    override_ = *overrideFont;
  } else if (const char* env = std::getenv("HALL_FONT"); env && *env) {
    override_ = env;
  }
  config_ = FcInitLoadConfigAndFonts();
}

FontResolver::~FontResolver() {
  if (config_) FcConfigDestroy(config_);
}

std::optional<FontFile> FontResolver::match(std::string_view family) {
  if (!config_) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  FcCharSet* probe = FcCharSetCreate();
  FcCharSetAddChar(probe, kProbe);
  FcPatternAddCharSet(pattern, FC_CHARSET, probe);
  FcCharSetDestroy(probe);
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(config_, pattern, &result);
  FcPatternDestroy(pattern);
  std::optional<FontFile> out;
  if (found) {
    FcChar8* file = nullptr;
    FcCharSet* charset = nullptr;
    int index = 0;
    // The match is only the closest font; make sure it really has Chinese.
    bool covers = FcPatternGetCharSet(found, FC_CHARSET, 0, &charset) == FcResultMatch &&
                  FcCharSetHasChar(charset, kProbe);
    if (covers && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(found, FC_INDEX, 0, &index);
      out = FontFile{reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(found);
  }
  return out;
}

FontFile FontResolver::fallback() {
  if (fallback_) return *fallback_;
  if (!override_.empty()) {
    if (FileUtils::isFile(override_)) {
      fallback_ = FontFile{override_, 0};
      return *fallback_;
    }
    log::warn("FontResolver: HALL_FONT is not a file, using the system font", override_);
  }
  fallback_ = match("");
  if (!fallback_) {
    log::error("FontResolver: no installed font covers Chinese (install fonts-wqy-microhei)");
    fallback_ = FontFile{};
  }
  return *fallback_;
}

FontFile FontResolver::resolve(std::string_view font) {
  if (auto it = resolved_.find(font); it != resolved_.end()) return it->second;
  FontFile out;
  std::string shipped = files_ && looksLikeFile(font) ? files_->fullPathForFilename(font) : std::string();
  if (shipped.empty() && looksLikeFile(font) && FileUtils::isAbsolute(font) && FileUtils::isFile(std::string(font)))
    shipped = std::string(font);
  if (!shipped.empty()) {
    out = {shipped, 0};
  } else if (!override_.empty() || looksLikeFile(font)) {
    // A missing file says nothing about the family it meant.
    out = fallback();
  } else if (auto m = match(font)) {
    out = *m;
  } else {
    out = fallback();
  }
  resolved_.emplace(std::string(font), out);
  return out;
}

}  // namespace engine
