#pragma once
// The look as data: res/ui/theme.json holds the palette, the type scale,
// radii, borders, shadows, the skin atlases and the game-tile styles. Code
// asks for a role ("confirm", "title"); layouts name the same roles as
// "@confirm" and "@title" once the theme is applied to the UiContext.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/nodes/UiContext.h"

namespace hall {

struct TypeRole {
  float size = 24;
  float outline = 0;
};

struct TileStyle {
  std::string plate, frame;
  float nameSize = 34;
  float nameLeast = 22;  // a longer name wraps rather than shrink below this
  std::vector<engine::Color3B> plates;  // plate tints, picked by game id
  std::vector<std::string> emblems;     // emblem names: "ui/emblem_<name>.png"
};

struct SpinnerStyle {
  std::string atlas, prefix;  // frames are <prefix>00.png, <prefix>01.png, ...
  int frames = 0;
  float delay = 0.08f;
};

class Theme {
 public:
  static constexpr const char* kFile = "ui/theme.json";

  // Reads the theme through the search paths; nullopt with the reason.
  [[nodiscard]] static std::optional<Theme> load(const engine::FileUtils& files, std::string* error = nullptr);

  // A palette colour; magenta (and a log line) for an unknown role, so a
  // typo shows on screen instead of passing as black.
  engine::Color4B color(std::string_view role) const;
  engine::Color3B color3(std::string_view role) const;
  TypeRole type(std::string_view role) const;
  float radius(std::string_view role) const;
  float border(std::string_view role) const;
  bool hasColor(std::string_view role) const { return palette_.count(role) != 0; }

  const std::string& font() const { return font_; }
  engine::Vec2 shadowOffset() const { return shadowOffset_; }
  float shadowBlur() const { return shadowBlur_; }
  const std::string& skinAtlas() const { return skinAtlas_; }
  const SpinnerStyle& spinner() const { return spinner_; }
  const TileStyle& tiles() const { return tiles_; }
  std::string spinnerFrame(int index) const;

  // Loads the skin atlases into the frame cache and gives layouts the
  // palette and type sizes as roles. False (logged) when an atlas is bad.
  [[nodiscard]] bool apply(engine::UiContext& ui) const;

 private:
  std::map<std::string, engine::Color4B, std::less<>> palette_;
  std::map<std::string, TypeRole, std::less<>> type_;
  std::map<std::string, float, std::less<>> radius_, border_;
  std::string font_;
  engine::Vec2 shadowOffset_;
  float shadowBlur_ = 0;
  std::string skinAtlas_;
  SpinnerStyle spinner_;
  TileStyle tiles_;
};

}  // namespace hall
