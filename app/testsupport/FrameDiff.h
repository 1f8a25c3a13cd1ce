#pragma once
// Where two rendered frames differ, on a 4-unit grid of the design screen:
// a test renders with and without something and checks that everything it
// drew lies inside its box, whatever skins are installed.
#include <cstdlib>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"
#include "engine/testsupport/UiDriver.h"

namespace hall::testing {

struct FrameDiff {
  int changed = 0, outside = 0;
};

inline std::vector<engine::Color4B> frameGrid(engine::testing::UiDriver& driver) {
  std::vector<engine::Color4B> out;
  for (float y = 2; y < 720; y += 4)
    for (float x = 2; x < 1280; x += 4) out.push_back(driver.readPixel({x, y}));
  return out;
}

inline FrameDiff frameDiff(const std::vector<engine::Color4B>& before, const std::vector<engine::Color4B>& after,
                           const engine::Rect& allowed) {
  FrameDiff d;
  std::size_t i = 0;
  for (float y = 2; y < 720; y += 4)
    for (float x = 2; x < 1280; x += 4, ++i) {
      const auto& a = before[i];
      const auto& b = after[i];
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 24) continue;
      ++d.changed;
      if (!allowed.contains({x, y})) ++d.outside;
    }
  return d;
}

// A node's content rectangle in world space, 2 units larger all round.
inline engine::Rect worldRect(const engine::Node& n) {
  engine::Size s = n.getContentSize();
  engine::Vec2 a = n.convertToWorldSpace({0, 0}), b = n.convertToWorldSpace({s.width, s.height});
  return {{std::min(a.x, b.x) - 2, std::min(a.y, b.y) - 2}, {std::abs(b.x - a.x) + 4, std::abs(b.y - a.y) + 4}};
}

}  // namespace hall::testing
