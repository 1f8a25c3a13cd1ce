#pragma once
// Filled shapes drawn in the node's space: circles, rectangles, polygons.
// As a clipping stencil, its first shape is the mask.
#include <memory>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace engine {

class DrawNode : public Node {
 public:
  struct Shape {
    enum class Kind { Circle, Rect, Polygon };
    Kind kind = Kind::Rect;
    Vec2 center;
    float radius = 0;
    Rect rect;
    std::vector<Vec2> points;
    Color4B color;
  };

  static std::shared_ptr<DrawNode> create() { return std::make_shared<DrawNode>(); }

  void drawSolidCircle(Vec2 center, float radius, Color4B color);
  // From one corner to the opposite one.
  void drawSolidRect(Vec2 origin, Vec2 destination, Color4B color);
  void drawSolidPoly(std::vector<Vec2> points, Color4B color);
  void clear() { shapes_.clear(); }
  const std::vector<Shape>& shapes() const { return shapes_; }

  void draw(Renderer& renderer, const Affine& world, const DrawState& state) override;

 private:
  std::vector<Shape> shapes_;
};

}  // namespace engine
