/*
 * Turns the theme's JSON into a Theme and answers questions about it by role name. Loading fills a
 * local Theme and hands it out only when its required parts are sound; otherwise the caller gets
 * nullopt and the first reason found. Lookups of an unknown role log a warning and return a
 * fallback, so callers need no error path. Layouts see the roles only after apply has copied them
 * into the UiContext, and a theme loaded later has to be applied again.
 */
#include "app/look/Theme.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "engine/base/Log.h"

namespace hall {
namespace {
using nlohmann::json;

// Clamps, then rounds by adding a half: -4 gives 0, 127.5 gives 128 and 300 gives 255. Clamping
// first matters because converting an out-of-range double to an integer is undefined.
std::uint8_t byte(const json& v) {
  double d = v.get<double>();
  return static_cast<std::uint8_t>(d < 0 ? 0 : d > 255 ? 255 : d + 0.5);
}

// Takes [r, g, b] or [r, g, b, a] as numbers and "#rrggbb" or "#rrggbbaa" as text; without an
// alpha the colour is opaque.
std::optional<engine::Color4B> parseColor(const json& v) {
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    for (const auto& x : v)
      if (!x.is_number()) return std::nullopt;
    return engine::Color4B{byte(v[0]), byte(v[1]), byte(v[2]), v.size() == 4 ? byte(v[3]) : std::uint8_t(255)};
  }
  if (!v.is_string()) return std::nullopt;
  const std::string& s = v.get_ref<const std::string&>();
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
  std::uint8_t c[4] = {0, 0, 0, 255};
  // One step per pair of digits: three for length 7, four for length 9. "#0b4d6c" gives 11, 77,
  // 108 and leaves the alpha at 255.
  for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
    const char* p = s.data() + 1 + i * 2;
    auto r = std::from_chars(p, p + 2, c[i], 16);
    // from_chars succeeds on "1g" after reading just the 1, so the end pointer is checked as well.
    if (r.ec != std::errc() || r.ptr != p + 2) return std::nullopt;
  }
  return engine::Color4B{c[0], c[1], c[2], c[3]};
}

// The maps use std::less<>, which lets find take the string_view without building a string.
template <typename T>
T lookup(const std::map<std::string, T, std::less<>>& m, std::string_view role, T fallback, const char* what) {
  auto it = m.find(role);
  if (it != m.end()) return it->second;
  engine::log::warn("Theme: no", what, role);
  return fallback;
}

// Returns false so that a caller can report and leave in one statement; error may be null when
// nobody wants the reason.
bool fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

bool readNumbers(const json& j, const char* key, std::map<std::string, float, std::less<>>& out, std::string* error) {
  // A section that is absent is allowed and leaves the map empty; one of the wrong type is an
  // error.
  if (!j.contains(key)) return true;
  if (!j[key].is_object()) return fail(error, std::string(key) + " is not a record");
  for (const auto& [name, v] : j[key].items()) {
    if (!v.is_number()) return fail(error, std::string(key) + "." + name + " is not a number");
    out[name] = v.get<float>();
  }
  return true;
}
}  // namespace

std::optional<Theme> Theme::load(const engine::FileUtils& files, std::string* error) {
  auto text = files.readText(kFile);
  if (!text) {
    fail(error, std::string(kFile) + " not found");
    return std::nullopt;
  }
  json j = json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    fail(error, std::string(kFile) + " is not a JSON record");
    return std::nullopt;
  }
  Theme t;
  // Named copies, because the loops below iterate over items() of them and need the objects to
  // stay alive.
  const json palette = j.value("palette", json::object()), type = j.value("type", json::object());
  for (const auto& [name, v] : palette.items()) {
    auto c = parseColor(v);
    if (!c) {
      fail(error, "palette." + name + " is not a colour");
      return std::nullopt;
    }
    t.palette_[name] = *c;
  }
  for (const auto& [name, v] : type.items()) {
    if (!v.is_object() || !v.contains("size") || !v["size"].is_number()) {
      fail(error, "type." + name + " has no size");
      return std::nullopt;
    }
    t.type_[name] = {v["size"].get<float>(), v.value("outline", 0.0f)};
  }
  // The || stops at the first failure, so a later section cannot overwrite the reason.
  if (!readNumbers(j, "radius", t.radius_, error) || !readNumbers(j, "border", t.border_, error)) return std::nullopt;
  t.font_ = j.value("font", "");
  const json shadow = j.value("shadow", json::object());
  if (shadow.contains("offset") && shadow["offset"].is_array() && shadow["offset"].size() == 2)
    t.shadowOffset_ = {shadow["offset"][0].get<float>(), shadow["offset"][1].get<float>()};
  t.shadowBlur_ = shadow.value("blur", 0.0f);
  auto skins = j.value("skins", json::object());
  t.skinAtlas_ = skins.value("atlas", "");
  auto sp = skins.value("spinner", json::object());
  t.spinner_ = {sp.value("atlas", ""), sp.value("prefix", ""), sp.value("frames", 0), sp.value("delay", 0.08f)};
  auto tiles = j.value("tiles", json::object());
  t.tiles_.plate = tiles.value("plate", "");
  t.tiles_.frame = tiles.value("frame", "");
  t.tiles_.nameSize = tiles.value("nameSize", 34.0f);
  t.tiles_.nameLeast = tiles.value("nameLeast", 22.0f);
  const json plates = tiles.value("plates", json::array()), emblems = tiles.value("emblems", json::array());
  // A plate that is not a colour is skipped, unlike a bad palette entry, which fails the whole
  // load; emblems that are not strings are skipped too.
  for (const auto& p : plates)
    if (auto c = parseColor(p)) t.tiles_.plates.push_back({c->r, c->g, c->b});
  for (const auto& e : emblems)
    if (e.is_string()) t.tiles_.emblems.push_back(e.get<std::string>());
  // Counted after the skipping, so lists holding nothing but bad entries fail as well. Picking a
  // plate by game id needs at least one to pick from.
  if (t.tiles_.plates.empty() || t.tiles_.emblems.empty()) {
    fail(error, "tiles need plates and emblems");
    return std::nullopt;
  }
  return t;
}

engine::Color4B Theme::color(std::string_view role) const {
  return lookup(palette_, role, engine::Color4B{255, 0, 255, 255}, "colour");
}

engine::Color3B Theme::color3(std::string_view role) const {
  auto c = color(role);
  return {c.r, c.g, c.b};
}

TypeRole Theme::type(std::string_view role) const { return lookup(type_, role, TypeRole{}, "type role"); }
float Theme::radius(std::string_view role) const { return lookup(radius_, role, 0.0f, "radius"); }
float Theme::border(std::string_view role) const { return lookup(border_, role, 0.0f, "border"); }

std::string Theme::spinnerFrame(int index) const {
  std::string n = std::to_string(index);
  // Pads to two digits to match the frame names: 7 gives "07", 12 stays "12".
  return spinner_.prefix + (n.size() < 2 ? "0" : "") + n + ".png";
}

bool Theme::apply(engine::UiContext& ui) const {
  bool ok = true;
  // An atlas that fails to load does not end the work: the other one is still tried and the roles
  // are still set, so the result alone tells of the failure. An empty name means there is no atlas
  // to load.
  for (const auto& atlas : {skinAtlas_, spinner_.atlas})
    if (!atlas.empty() && !ui.frames.addSpriteFramesWithFile(atlas)) ok = false;
  for (const auto& [name, c] : palette_) ui.styles.colors[name] = c;
  // Only the size is handed to layouts; the outline is available through type() alone.
  for (const auto& [name, r] : type_) ui.styles.sizes[name] = r.size;
  return ok;
}

}  // namespace hall
