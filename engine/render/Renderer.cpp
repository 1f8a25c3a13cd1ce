/*
 * Holds the drawing helpers that need no backend: the mask hit test, and shapes broken down into
 * the virtual drawTexture and fillPolygon calls. Rectangles and circles become polygons, while a
 * nine-slice becomes up to nine textured quads. World transforms are passed on unchanged, so the
 * backend applies them.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool ClipMask::covers(Vec2 p) const {
  switch (shape) {
    case Shape::Rect:
      // The upper edges are excluded, so two rectangles sharing an edge never both claim a point
      // on it.
      return p.x >= local.minX() && p.x < local.maxX() && p.y >= local.minY() && p.y < local.maxY();
    case Shape::Ellipse: {
      float rx = local.size.width / 2, ry = local.size.height / 2;
      if (rx <= 0 || ry <= 0) return false;
      // Scales the offset to a unit circle: with radii 50 and 20, a point 25 right and 10 up gives
      // 0.25 + 0.25, which is inside.
      float dx = (p.x - local.midX()) / rx, dy = (p.y - local.midY()) / ry;
      return dx * dx + dy * dy <= 1;
    }
    case Shape::Texture: {
      if (!stencil || local.empty()) return false;
      Rect src = source.empty() ? stencil->fullRect() : source;
      // Local y grows upwards, texel rows downwards.
      float u = (p.x - local.minX()) / local.size.width, v = (local.maxY() - p.y) / local.size.height;
      // Leaving out 1 keeps the index from stepping past the last texel of the source.
      if (u < 0 || u >= 1 || v < 0 || v >= 1) return false;
      int tx = int(std::floor(src.minX() + u * src.size.width));
      int ty = int(std::floor(src.minY() + v * src.size.height));
      // Strictly greater, so a threshold of 0 still blocks fully transparent texels, and 0.1 needs
      // an alpha of at least 26.
      return stencil->pixel(tx, ty).a > alphaThreshold * 255.0f;
    }
  }
  return false;
}

void Renderer::drawNineSlice(const Texture& texture, const Rect& source, const CapInsets& caps, const Rect& dest,
                             const Affine& world, Color3B tint, std::uint8_t opacity) {
  Rect src = source.empty() ? texture.fullRect() : source;
  // The left cap takes its share first: in a source 10 wide, caps of 8 and 6 become 8 and 2, so
  // the cuts never cross.
  float l = std::clamp(caps.left, 0.0f, src.size.width), r = std::clamp(caps.right, 0.0f, src.size.width - l);
  float t = std::clamp(caps.top, 0.0f, src.size.height), b = std::clamp(caps.bottom, 0.0f, src.size.height - t);
  // Caps keep their size unless the destination cannot hold them.
  float sx = (l + r) > dest.size.width && l + r > 0 ? dest.size.width / (l + r) : 1.0f;
  // Caps of 20 and 20 in a height of 20 get a factor of 0.5 and become 10 each, leaving no middle
  // row.
  float sy = (t + b) > dest.size.height && t + b > 0 ? dest.size.height / (t + b) : 1.0f;
  float srcX[4] = {src.minX(), src.minX() + l, src.maxX() - r, src.maxX()};
  float srcY[4] = {src.minY(), src.minY() + t, src.maxY() - b, src.maxY()};  // top to bottom
  float dstX[4] = {dest.minX(), dest.minX() + l * sx, dest.maxX() - r * sx, dest.maxX()};
  float dstY[4] = {dest.maxY(), dest.maxY() - t * sy, dest.minY() + b * sy, dest.minY()};  // top to bottom
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      Rect s{{srcX[col], srcY[row]}, {srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]}};
      // dstY runs downwards, so the next entry is the lower edge and the height comes out
      // positive.
      Rect d{{dstX[col], dstY[row + 1]}, {dstX[col + 1] - dstX[col], dstY[row] - dstY[row + 1]}};
      // Needed for more than speed: drawTexture takes an empty source as the whole texture, so a
      // missing cap would draw all of it.
      if (s.empty() || d.empty()) continue;
      drawTexture(texture, s, d, world, tint, opacity);
    }
  }
}

void Renderer::fillRect(const Rect& rect, const Affine& world, Color4B color) {
  Vec2 pts[4] = {{rect.minX(), rect.minY()}, {rect.maxX(), rect.minY()}, {rect.maxX(), rect.maxY()},
                 {rect.minX(), rect.maxY()}};
  fillPolygon(pts, world, color);
}

void Renderer::fillCircle(Vec2 center, float radius, const Affine& world, Color4B color, int segments) {
  if (radius <= 0) return;
  if (segments <= 0) {
    // The root of the determinant is the mean scale: doubling both axes gives 4, hence 2. The
    // absolute value covers mirrored transforms.
    float worldScale = std::sqrt(std::abs(world.a * world.d - world.b * world.c));
    float px = radius * worldScale * scale();
    // A radius of 50 pixels gives 75 segments; small circles keep at least 24 and large ones stop
    // at 256.
    segments = std::clamp(int(std::ceil(px * 1.5f)), 24, 256);
  }
  std::vector<Vec2> pts(static_cast<std::size_t>(segments));
  for (int i = 0; i < segments; ++i) {
    // i stops before a full turn, so the first point is not repeated at the end.
    float t = float(i) / float(segments) * 6.28318530718f;
    pts[std::size_t(i)] = {center.x + radius * std::cos(t), center.y + radius * std::sin(t)};
  }
  fillPolygon(pts, world, color);
}

}  // namespace engine
