/*
 * Turns the stencil node into a ClipMask and uses it for both drawing and hit tests, so the two
 * agree. maskFor() picks the shape, beginChildren() pushes it on the renderer, and
 * containsWorldPoint() tests a point against it. When maskFor() returns false, no clip is pushed
 * and every point counts as shown.
 */
#include "engine/nodes/ClippingNode.h"

#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"

namespace engine {

bool ClippingNode::maskFor(const Affine& world, ClipMask& mask) const {
  if (!stencil_) return false;
  const Affine sw = world * stencil_->nodeToParentTransform();
  const Rect box{{0, 0}, stencil_->getContentSize()};
  if (auto* sprite = dynamic_cast<const Sprite*>(stencil_.get()); sprite && sprite->getTexture()) {
    const Picture& p = sprite->picture();
    if (alphaThreshold_ < 1) {
      Size full = p.originalSize;
      Rect trimmed = p.trimmedRect();
      // Scales the trimmed rectangle to the content size: an original width of 100 shown at 50
      // gives 0.5, so a trimmed x of 20 becomes 10. A zero original side uses 1 to avoid dividing
      // by zero.
      float sx = full.width > 0 ? box.size.width / full.width : 1, sy = full.height > 0 ? box.size.height / full.height : 1;
      Rect dest{{trimmed.origin.x * sx, trimmed.origin.y * sy}, {trimmed.size.width * sx, trimmed.size.height * sy}};
      mask = ClipMask::texture(p.texture, dest, sw, alphaThreshold_);
      mask.source = p.rect;
    } else {
      mask = ClipMask::rect(box, sw);
    }
  } else if (auto* draw = dynamic_cast<const DrawNode*>(stencil_.get()); draw && !draw->shapes().empty()) {
    // Later shapes are ignored, and a polygon gives no mask.
    const auto& s = draw->shapes().front();
    if (s.kind == DrawNode::Shape::Kind::Circle)
      mask = ClipMask::circle(s.center, s.radius, sw);
    else if (s.kind == DrawNode::Shape::Kind::Rect)
      mask = ClipMask::rect(s.rect, sw);
    else
      return false;
  } else {
    // Sprites without a texture and draw nodes without shapes end up here too.
    if (box.empty()) return false;
    mask = ClipMask::rect(box, sw);
  }
  mask.inverted = inverted_;
  return true;
}

bool ClippingNode::containsWorldPoint(Vec2 world) const {
  ClipMask mask;
  if (!maskFor(nodeToWorldTransform(), mask)) return true;
  bool in = mask.covers(mask.world.inverse().apply(world));
  return in != mask.inverted;
}

bool ClippingNode::beginChildren(Renderer& renderer, const Affine& world) {
  ClipMask mask;
  if (!maskFor(world, mask)) return false;
  renderer.pushClip(mask);
  return true;
}

}  // namespace engine
