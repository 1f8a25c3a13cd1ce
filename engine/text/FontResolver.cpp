/*
 * Finds a font file for each name, trying cheap answers before costly ones. resolve() checks its
 * own cache, then shipped files, then the override or an alias, and passes family names to
 * match(). match() answers from the remembered file while the recorded stamps still hold, and
 * otherwise has query() ask fontconfig, which config() loads on first use. Each fontconfig answer
 * is saved at once with the stamps from inputs(), so the next start can check it without loading
 * fontconfig.
 */
#include "engine/text/FontResolver.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"

namespace engine {
namespace {
// "中": a font without it cannot show the hall's texts.
constexpr FcChar32 kProbe = 0x4E2D;

// The extension is compared in lower case, so "jcy.TTF" counts as a file. So does "ttf/jcy",
// because of its slash, while "Arial" is a family name.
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

// What a file or folder is now: its change time, size and inode, or "none".
std::string stamp(const std::string& path) {
  struct stat st{};
  // stat follows links, so a link is stamped by its target. "none" is a stamp like the others: a
  // place that was missing and now exists counts as a change.
  if (::stat(path.c_str(), &st) != 0) return "none";
  return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
         std::to_string(st.st_size) + ":" + std::to_string(st.st_ino);
}

std::string env(const char* name) {
  // The "=" keeps a variable set to an empty string ("=") apart from one that is not set
  // ("unset").
  const char* v = std::getenv(name);
  return v ? "=" + std::string(v) : "unset";
}

// Environment entries are kept as "$NAME" beside the paths.
constexpr std::initializer_list<const char*> kEnvironment = {
    "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"};

// Recomputes a recorded input from its key alone, which is how loadRemembered() compares
// yesterday's stamps with today's.
std::string current(const std::string& key) { return key.starts_with('$') ? env(key.c_str() + 1) : stamp(key); }

std::string parent(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}
}  // namespace

FontResolver::FontResolver(const FileUtils* files, std::optional<std::string> overrideFont) : files_(files) {
  if (overrideFont) {
    override_ = *overrideFont;
  } else if (const char* env = std::getenv("HALL_FONT"); env && *env) {
    override_ = env;
  }
  loadRemembered();
}

FontResolver::~FontResolver() {
  if (config_) FcConfigDestroy(config_);
}

FcConfig* FontResolver::config() {
  // The flag is set before loading, so a failed load is not repeated for each family.
  if (!configTried_) {
    configTried_ = true;
    config_ = FcInitLoadConfigAndFonts();
  }
  return config_;
}

std::map<std::string, std::string> FontResolver::inputs() const {
  std::map<std::string, std::string> out;
  auto add = [&](const std::string& path) { out.emplace(path, stamp(path)); };
  for (const char* name : kEnvironment) out.emplace(std::string("$") + name, env(name));
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  std::string configHome = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : home + "/.config";
  std::string dataHome = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : home + "/.local/share";
  // The user's places, whether there or not: making one changes the answers.
  for (const std::string& place : {configHome + "/fontconfig", configHome + "/fontconfig/conf.d",
                                   configHome + "/fontconfig/fonts.conf", dataHome + "/fonts", home + "/.fonts",
                                   home + "/.fonts.conf", home + "/.fonts.conf.d"})
    add(place);
  // Without fontconfig loaded, only the environment and the user's places are known here;
  // saveRemembered() therefore writes nothing in that state, as the list would be incomplete.
  if (!config_) return out;
  auto each = [](FcStrList* list, auto&& take) {
    if (!list) return;
    while (FcChar8* item = FcStrListNext(list)) take(std::string(reinterpret_cast<const char*>(item)));
    FcStrListDone(list);
  };
  // A configuration file's folder's stamp moves when a file is added beside
  // it; a font folder's own when a font or folder is added to it, or when a
  // missing one is made.
  each(FcConfigGetConfigFiles(config_), [&](const std::string& file) {
    add(file);
    add(parent(file));
  });
  each(FcConfigGetFontDirs(config_), add);
  return out;
}

void FontResolver::loadRemembered() {
  if (!files_) return;
  auto text = FileUtils::readFile(files_->writablePath() + kRememberedFile);
  if (!text) return;
  // Parsing without exceptions gives a discarded value for broken text, which fails the is_object
  // test below and leaves nothing remembered.
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object() || !json["inputs"].is_object() || !json["matches"].is_object()) return;
  // One changed input rejects the whole file, since it could alter the answer for any family.
  // rememberedValid_ then stays false and match() goes to fontconfig.
  for (const auto& [key, value] : json["inputs"].items())
    if (!value.is_string() || value.get<std::string>() != current(key)) return;
  for (const auto& [family, m] : json["matches"].items()) {
    if (!m.is_object() || !m["file"].is_string() || !m["index"].is_number_integer() || !m["stamp"].is_string()) return;
    remembered_[family] = {FontFile{m["file"].get<std::string>(), m["index"].get<int>()}, m["stamp"].get<std::string>()};
  }
  rememberedValid_ = true;
}

void FontResolver::saveRemembered() const {
  if (!files_ || !config_) return;
  nlohmann::json json;
  json["inputs"] = nlohmann::json::object();
  for (const auto& [key, value] : inputs()) json["inputs"][key] = value;
  json["matches"] = nlohmann::json::object();
  for (const auto& [family, r] : remembered_)
    json["matches"][family] = {{"file", r.file.path}, {"index", r.file.faceIndex}, {"stamp", r.stamp}};
  // Not worth a warning: without the file the next start asks fontconfig.
  (void)FileUtils::writeFileAtomic(files_->writablePath() + kRememberedFile,
                                   json.dump(1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Remembers failures as well as fonts: a family without a usable font is stored with an empty
// path, so later starts skip fontconfig for it too. If the inputs hold but the answered file's own
// stamp has moved, the family is queried again and its entry replaced.
std::optional<FontFile> FontResolver::match(std::string_view family) {
  if (auto it = remembered_.find(family); rememberedValid_ && it != remembered_.end()) {
    const Remembered& r = it->second;
    if (r.file.path.empty()) return std::nullopt;  // remembered as not installed
    if (stamp(r.file.path) == r.stamp) return r.file;
  }
  if (!config_ && !rememberedValid_) remembered_.clear();  // answered under other inputs
  std::optional<FontFile> out = query(family);
  // When fontconfig could not load, the empty result says nothing about the family, so it is not
  // remembered.
  if (!config_) return out;
  rememberedValid_ = true;
  remembered_[std::string(family)] = out ? Remembered{*out, stamp(out->path)} : Remembered{};
  saveRemembered();
  return out;
}

std::optional<FontFile> FontResolver::query(std::string_view family) {
  if (!config()) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  // An empty family adds no name, leaving fontconfig to choose by language and coverage alone;
  // fallback() relies on this. The pattern copies the string, so the temporary may go at the end
  // of the statement.
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  FcCharSet* probe = FcCharSetCreate();
  FcCharSetAddChar(probe, kProbe);
  FcPatternAddCharSet(pattern, FC_CHARSET, probe);
  // The pattern holds its own reference to the set, so ours can be released here.
  FcCharSetDestroy(probe);
  // fontconfig expects both substitutions, the configuration's rules and then the defaults, before
  // FcFontMatch.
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
      // file points into found, so the path is copied before that pattern is destroyed.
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
    // An empty FontFile is kept as the answer, so the search and the error happen once.
    fallback_ = FontFile{};
  }
  return *fallback_;
}

std::string FontResolver::shippedPath(std::string_view font) const {
  if (!looksLikeFile(font)) return {};
  // The search paths come first; an absolute path outside them is accepted only if the file
  // exists.
  std::string shipped = files_ ? files_->fullPathForFilename(font) : std::string();
  if (shipped.empty() && FileUtils::isAbsolute(font) && FileUtils::isFile(std::string(font))) shipped = std::string(font);
  return shipped;
}

std::string FontResolver::alias(std::string_view font) {
  if (!aliases_) {
    // The map is created before the file is read, so a missing or malformed alias file is not read
    // or warned about again.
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

// A family name counts as known even when it is not installed; only names that look like files can
// be unknown.
bool FontResolver::known(std::string_view font) {
  return !looksLikeFile(font) || !shippedPath(font).empty() || !alias(font).empty();
}

FontFile FontResolver::resolve(std::string_view font) {
  if (auto it = resolved_.find(font); it != resolved_.end()) return it->second;
  FontFile out;
  std::string shipped = shippedPath(font);
  // A shipped file beats even the override, and the override beats an alias. With no override, an
  // unshipped "ttf/jcy.TTF" becomes its aliased family and goes to match(); with one, family stays
  // empty and the fallback is used.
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
  // Cached by the exact spelling asked for, fallbacks included, so the warning for a missing
  // aliased family comes once per name.
  resolved_.emplace(std::string(font), out);
  return out;
}

}  // namespace engine
