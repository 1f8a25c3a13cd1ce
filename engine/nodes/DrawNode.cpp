/*
 * Records filled shapes and replays them on every draw in the order they were added. The add
 * methods only append to the list, which stays until clear(). draw() tints each shape with the
 * inherited state and hands it to the renderer with the world transform.
 */
#include "engine/nodes/DrawNode.h"

#include <algorithm>

namespace engine {

void DrawNode::drawSolidCircle(Vec2 center, float radius, Color4B color) {
  Shape s;
  s.kind = Shape::Kind::Circle, s.center = center, s.radius = radius, s.color = color;
  shapes_.push_back(std::move(s));
}

void DrawNode::drawSolidRect(Vec2 origin, Vec2 destination, Color4B color) {
  Shape s;
  s.kind = Shape::Kind::Rect;
  // Corners may come in either order: (10, 5) and (4, 20) give origin (4, 5) and size (6, 15).
  float x0 = std::min(origin.x, destination.x), y0 = std::min(origin.y, destination.y);
  s.rect = {{x0, y0}, {std::abs(destination.x - origin.x), std::abs(destination.y - origin.y)}};
  s.color = color;
  shapes_.push_back(std::move(s));
}

void DrawNode::drawSolidPoly(std::vector<Vec2> points, Color4B color) {
  Shape s;
  s.kind = Shape::Kind::Polygon, s.points = std::move(points), s.color = color;
  shapes_.push_back(std::move(s));
}

void DrawNode::draw(Renderer& renderer, const Affine& world, const DrawState& state) {
  for (const auto& s : shapes_) {
    // The division rounds down, so alpha 1 at opacity 254 becomes 0 and the shape is skipped
    // below.
    Color4B c{static_cast<std::uint8_t>(s.color.r * state.color.r / 255),
              static_cast<std::uint8_t>(s.color.g * state.color.g / 255),
              static_cast<std::uint8_t>(s.color.b * state.color.b / 255),
              static_cast<std::uint8_t>(s.color.a * state.opacity / 255)};
    if (c.a == 0) continue;
    switch (s.kind) {
      case Shape::Kind::Circle: renderer.fillCircle(s.center, s.radius, world, c); break;
      case Shape::Kind::Rect: renderer.fillRect(s.rect, world, c); break;
      case Shape::Kind::Polygon: renderer.fillPolygon(s.points, world, c); break;
    }
  }
}

}  // namespace engine
