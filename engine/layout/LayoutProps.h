#pragma once
// Typed reads of one node's properties in a layout file. A property of the
// wrong type is logged with the file and the node and then ignored; every
// key read is remembered, so that the keys nobody read can be reported as
// unknown (a misspelt property would otherwise vanish without a trace).
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "engine/base/Value.h"
#include "engine/nodes/Picture.h"
#include "engine/nodes/UiContext.h"
#include "engine/render/Renderer.h"

namespace engine::layout {

class Props {
 public:
  // roles: what "@name" stands for in colours and numbers (may be null).
  Props(const Value& node, const std::string& file, const StyleRoles* roles = nullptr)
      : node_(node), file_(file), roles_(roles) {}
  const StyleRoles* roles() const { return roles_; }

  const Value* raw(std::string_view key);
  std::optional<double> number(std::string_view key);
  std::optional<float> real(std::string_view key);
  std::optional<int> integer(std::string_view key);
  std::optional<bool> flag(std::string_view key);
  std::optional<std::string> text(std::string_view key);
  // [x, y]
  std::optional<Vec2> vec2(std::string_view key);
  std::optional<Size> size(std::string_view key);
  // [r, g, b] or "#rrggbb"
  std::optional<Color3B> color3(std::string_view key);
  // [r, g, b, a], "#rrggbbaa" or the forms of color3 (opaque)
  std::optional<Color4B> color4(std::string_view key);
  // [left, right, top, bottom]
  std::optional<CapInsets> caps(std::string_view key);
  // A string from a fixed set; anything else is logged and ignored.
  template <typename E>
  std::optional<E> choice(std::string_view key, std::initializer_list<std::pair<std::string_view, E>> table) {
    auto s = text(key);
    if (!s) return std::nullopt;
    for (auto& [name, value] : table)
      if (name == *s) return value;
    bad(key, "is not one of its known values");
    return std::nullopt;
  }
  ImageSource imageSource();

  // Warns about every key that no read asked for.
  void reportUnknown();
  void bad(std::string_view key, std::string_view why) const;
  std::string nodeName() const;

 private:
  const Value& node_;
  const std::string& file_;
  std::set<std::string, std::less<>> used_;
  const StyleRoles* roles_;
  // The value a "@name" string stands for; null for anything else.
  const Color4B* colorRole(const Value& v) const;
  const float* sizeRole(const Value& v) const;
};

}  // namespace engine::layout
