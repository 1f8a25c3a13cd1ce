/*
 * Does the rectangle and matrix arithmetic on floats; no operation changes its operands. Rect
 * stores an origin and a size and derives its edges from them, so changing the origin moves the
 * whole rectangle. Affine maps points, and a product of matrices applies the right-hand one first.
 * Mapping a Rect gives an upright box again, which can be larger than the turned shape.
 */
#pragma once
// Plain 2D value types shared by the scene graph and the renderer.
// Coordinates follow the engine's convention: origin bottom-left, y up.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
};

struct Size {
  float width = 0, height = 0;
  constexpr bool operator==(const Size&) const = default;
};

struct Rect {
  Vec2 origin;
  Size size;
  constexpr float minX() const { return origin.x; }
  constexpr float minY() const { return origin.y; }
  constexpr float maxX() const { return origin.x + size.width; }
  constexpr float maxY() const { return origin.y + size.height; }
  constexpr float midX() const { return origin.x + size.width / 2; }
  constexpr float midY() const { return origin.y + size.height / 2; }
  // All four edges count as inside, so a point on a border shared by two rectangles is in both.
  constexpr bool contains(Vec2 p) const { return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY(); }
  constexpr bool empty() const { return size.width <= 0 || size.height <= 0; }
  // Smallest rectangle holding both; an empty operand is ignored.
  Rect unite(const Rect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    float x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
    float x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
    // Back from edges to a size: (0,0) sized 2x2 with (3,1) sized 1x4 gives (0,0) sized 4x5.
    return {{x0, y0}, {x1 - x0, y1 - y0}};
  }
  constexpr bool operator==(const Rect&) const = default;
};

// Affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static constexpr Affine identity() { return {}; }
  static constexpr Affine translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static constexpr Affine scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Clockwise degrees, as the engine's rotation property.
  static Affine rotation(float degrees) {
    // The matrix below turns counter-clockwise when y points up, hence the minus: 90 degrees takes
    // (1,0) to (0,-1), up to rounding.
    float r = -degrees * 3.14159265358979f / 180.0f;
    float cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
  }
  constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // (*this) after (inner): applies inner first.
  constexpr Affine operator*(const Affine& m) const {
    // Order matters: translation(10,0) * scaling(2,2) takes (1,1) to (12,2), while the reverse
    // product gives (22,2).
    return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d, b * m.c + d * m.d,
            a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
  }
  Affine inverse() const {
    float det = a * d - b * c;
    // A matrix that flattens the plane, such as scaling(0,1), has no inverse; the identity stands
    // in and avoids dividing by zero.
    if (det == 0) return identity();
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The shift is undone in the inverted axes: for x' = 2x + 10, ia is 0.5 and the new tx is -5,
    // so 14 goes back to 2.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
  // Bounding box of a rectangle's four transformed corners.
  Rect applyRect(const Rect& r) const {
    // After a rotation or a negative scale any corner can be the extreme one, so all four are
    // compared; a unit square turned 45 degrees gives a box about 1.41 wide.
    Vec2 p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}), apply({r.minX(), r.maxY()}),
                 apply({r.maxX(), r.maxY()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
      x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return {{x0, y0}, {x1 - x0, y1 - y0}};
  }
};

struct Color3B {
  std::uint8_t r = 255, g = 255, b = 255;
  constexpr bool operator==(const Color3B&) const = default;
};

struct Color4B {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr bool operator==(const Color4B&) const = default;
};

}  // namespace engine
