#pragma once
// Immediate-mode 2D drawing for the nodes' draw(). Every call takes geometry
// in the node's local space plus the node's world transform; world space is
// the design space (1280 wide, origin bottom-left, y up). Backends map it to
// their pixels.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/render/Texture.h"

namespace engine {

// Nine-slice cap insets in texels, measured from each edge of the source rect.
struct CapInsets {
  float left = 0, right = 0, top = 0, bottom = 0;
};

// A clipping mask. The shape is given in local space with its own world
// transform, so a mask follows a scaled or rotated node. Content drawn while
// the mask is pushed shows only inside the shape (outside when inverted).
struct ClipMask {
  enum class Shape { Rect, Ellipse, Texture };
  Shape shape = Shape::Rect;
  Rect local;    // the rectangle, the ellipse's bounding box or the stencil's destination
  Affine world;  // local to world
  TexturePtr stencil;
  Rect source;                // stencil texels (top-left origin); empty means the whole stencil
  float alphaThreshold = 0;   // a stencil texel lets content through when its alpha (0..1) exceeds this
  bool inverted = false;

  static ClipMask rect(const Rect& r, const Affine& world = {}) { return {Shape::Rect, r, world}; }
  static ClipMask circle(Vec2 center, float radius, const Affine& world = {}) {
    return {Shape::Ellipse, {{center.x - radius, center.y - radius}, {2 * radius, 2 * radius}}, world};
  }
  static ClipMask texture(TexturePtr stencil, const Rect& dest, const Affine& world, float alphaThreshold) {
    ClipMask m{Shape::Texture, dest, world, std::move(stencil)};
    m.alphaThreshold = alphaThreshold;
    return m;
  }
  // Whether the local point lies inside the shape (before inversion).
  bool covers(Vec2 localPoint) const;
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // The design size (1280 x 720) and the part of design space the output
  // shows: fixed-width scaling keeps the width and lets the height follow
  // the output's aspect ratio.
  virtual Size designSize() const = 0;
  virtual Size visibleSize() const = 0;
  // Output pixels per design unit.
  virtual float scale() const = 0;

  virtual void beginFrame(Color4B clear) = 0;
  virtual void endFrame() = 0;

  // A textured quad: the texels of source (top-left origin; an empty rect
  // means the whole texture) stretched over the local rect dest. The tint
  // multiplies the texels; opacity is 0 to 255.
  virtual void drawTexture(const Texture& texture, const Rect& source, const Rect& dest, const Affine& world,
                           Color3B tint = {}, std::uint8_t opacity = 255) = 0;
  // A convex polygon in local coordinates, any winding.
  virtual void fillPolygon(std::span<const Vec2> points, const Affine& world, Color4B color) = 0;

  // Clipping stack. Every push is matched by a pop; masks nest, so content
  // shows only where every pushed mask lets it through.
  virtual void pushClip(const ClipMask& mask) = 0;
  virtual void popClip() = 0;
  virtual std::size_t clipDepth() const = 0;

  // Nine-slice: the corners keep their texel size, the edges stretch along
  // one axis and the centre along both. When dest is smaller than the caps,
  // the caps shrink in proportion.
  void drawNineSlice(const Texture& texture, const Rect& source, const CapInsets& caps, const Rect& dest,
                     const Affine& world, Color3B tint = {}, std::uint8_t opacity = 255);
  void fillRect(const Rect& rect, const Affine& world, Color4B color);
  // Segments: 0 picks enough for a smooth edge at the output's scale.
  void fillCircle(Vec2 center, float radius, const Affine& world, Color4B color, int segments = 0);
};

}  // namespace engine
