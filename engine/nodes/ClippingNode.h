#pragma once
// Shows its children only inside (or, inverted, outside) the shape of a
// stencil node. The stencil is not drawn and is not a child; it is placed in
// the clipping node's space by its own position, anchor, scale and rotation.
//
// Stencil shapes: a Sprite (its texels whose alpha exceeds the alpha
// threshold; with a threshold of 1 or more, its whole rectangle), a DrawNode
// (its first shape: a circle or a rectangle), any other node (its content
// rectangle). Without a stencil the children are drawn unclipped.
#include <memory>

#include "engine/nodes/DrawTree.h"
#include "engine/scene/Node.h"

namespace engine {

class ClippingNode : public Node, public ChildDrawScope {
 public:
  static std::shared_ptr<ClippingNode> create(std::shared_ptr<Node> stencil = nullptr) {
    auto n = std::make_shared<ClippingNode>();
    n->setStencil(std::move(stencil));
    return n;
  }

  void setStencil(std::shared_ptr<Node> stencil) { stencil_ = std::move(stencil); }
  const std::shared_ptr<Node>& getStencil() const { return stencil_; }
  // 0..1; a stencil texel lets content through when its alpha exceeds it.
  void setAlphaThreshold(float t) { alphaThreshold_ = t; }
  float getAlphaThreshold() const { return alphaThreshold_; }
  void setInverted(bool inverted) { inverted_ = inverted; }
  bool isInverted() const { return inverted_; }

  // The mask for a stencil placed under a node whose world transform is
  // given; false when the stencil gives no shape.
  bool maskFor(const Affine& world, ClipMask& mask) const;
  // Whether a world point shows through the clip.
  bool containsWorldPoint(Vec2 world) const;

  bool beginChildren(Renderer& renderer, const Affine& world) override;
  void endChildren(Renderer& renderer) override { renderer.popClip(); }
  bool showsChildrenAt(Vec2 world) const override { return containsWorldPoint(world); }

 private:
  std::shared_ptr<Node> stencil_;
  float alphaThreshold_ = 1;
  bool inverted_ = false;
};

}  // namespace engine
