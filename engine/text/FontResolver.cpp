#include "engine/text/FontResolver.h"

#include <fontconfig/fontconfig.h>

#include <cctype>

#include <cstdlib>

#include <nlohmann/json.hpp>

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

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

constexpr const char* kAliasFile = "ui/fonts.json";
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

std::string FontResolver::shippedPath(std::string_view font) const {
  if (!looksLikeFile(font)) return {};
  std::string shipped = files_ ? files_->fullPathForFilename(font) : std::string();
  if (shipped.empty() && FileUtils::isAbsolute(font) && FileUtils::isFile(std::string(font))) shipped = std::string(font);
  return shipped;
}

std::string FontResolver::alias(std::string_view font) {
  if (!aliases_) {
    aliases_.emplace();
    if (auto text = files_ ? files_->readText(kAliasFile) : std::nullopt) {
      auto json = nlohmann::json::parse(*text, nullptr, false);
      if (!json.is_object() || !json.contains("aliases") || !json["aliases"].is_object()) {
        log::warn("FontResolver: not a font alias file", kAliasFile);
      } else {
        for (const auto& item : json["aliases"].items()) {
          if (item.value().is_string()) (*aliases_)[lower(item.key())] = item.value().get<std::string>();
        }
      }
    }
  }
  auto it = aliases_->find(lower(font));
  return it == aliases_->end() ? std::string() : it->second;
}

bool FontResolver::known(std::string_view font) {
  return !looksLikeFile(font) || !shippedPath(font).empty() || !alias(font).empty();
}

FontFile FontResolver::resolve(std::string_view font) {
  if (auto it = resolved_.find(font); it != resolved_.end()) return it->second;
  FontFile out;
  std::string shipped = shippedPath(font);
  std::string family = override_.empty() && shipped.empty() ? alias(font) : std::string();
  if (!shipped.empty()) {
    out = {shipped, 0};
  } else if (!family.empty()) {
    if (auto m = match(family)) {
      out = *m;
    } else {
      log::warn("FontResolver: the aliased family is not installed", font, family);
      out = fallback();
    }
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
