/*
 * Walks the tree depth first, passing each node's world transform and its opacity and colour down
 * to its children. drawNode() does the work and calls itself; drawTree() starts it from the
 * identity transform, and renderFrame() wraps that in one frame.
 */
#include "engine/nodes/DrawTree.h"

#include <algorithm>

namespace engine {
namespace {
// Adding 127 rounds to nearest: 1 times 254 gives 381 / 255 = 1, where plain division would give
// 0.
std::uint8_t mul8(std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }
Color3B mulColor(Color3B a, Color3B b) { return {mul8(a.r, b.r), mul8(a.g, b.g), mul8(a.b, b.b)}; }
}  // namespace

void drawNode(Renderer& renderer, Node& node, const Affine& parentWorld, const DrawState& inherited) {
  if (!node.isVisible()) return;
  const Affine world = parentWorld * node.nodeToParentTransform();
  const DrawState mine{mul8(node.getOpacity(), inherited.opacity), mulColor(node.getColor(), inherited.color)};
  // The node's own draw uses mine; with cascading off, its children start afresh instead of
  // inheriting.
  const DrawState pass{node.isCascadeOpacityEnabled() ? mine.opacity : std::uint8_t{255},
                       node.isCascadeColorEnabled() ? mine.color : Color3B{}};
  auto* scope = dynamic_cast<ChildDrawScope*>(&node);
  const auto& children = node.getChildren();
  if (children.empty() && !scope) {
    node.draw(renderer, world, mine);
    return;
  }
  // A snapshot: drawing code may change the tree.
  std::vector<std::shared_ptr<Node>> order(children);
  // Stable, so children with equal z keep their order in the child list.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a->getLocalZOrder() < b->getLocalZOrder(); });
  bool scoped = scope && scope->beginChildren(renderer, world);
  std::size_t i = 0;
  // The parent check skips a child that earlier drawing has removed or moved elsewhere.
  for (; i < order.size() && order[i]->getLocalZOrder() < 0; ++i)
    if (order[i]->getParent() == &node) drawNode(renderer, *order[i], world, pass);
  node.draw(renderer, world, mine);
  for (; i < order.size(); ++i)
    if (order[i]->getParent() == &node) drawNode(renderer, *order[i], world, pass);
  if (scoped) scope->endChildren(renderer);
}

void drawTree(Renderer& renderer, Node& root) { drawNode(renderer, root, Affine::identity(), DrawState{}); }

void renderFrame(Renderer& renderer, Node& root, Color4B clear) {
  renderer.beginFrame(clear);
  drawTree(renderer, root);
  renderer.endFrame();
}

}  // namespace engine
