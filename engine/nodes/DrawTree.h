#pragma once
// Draws a node tree through a Renderer. It walks the tree as Node::visit
// does (negative z first, then the node, then the rest; invisible subtrees
// skipped; opacity and colour cascading) and also lets a node act around
// the drawing of its children, which clipping needs. Draw scenes with this,
// not with Node::visit, whenever they may hold clipping nodes or clipping
// panels.
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace engine {

// Implemented by nodes that must set something up before their children are
// drawn and undo it afterwards.
class ChildDrawScope {
 public:
  virtual ~ChildDrawScope() = default;
  // Before the first child (and the node itself). Returns whether
  // endChildren must follow.
  virtual bool beginChildren(Renderer& renderer, const Affine& world) = 0;
  virtual void endChildren(Renderer& renderer) = 0;
  // Whether a world point inside is shown; touches on descendants count
  // only where it is.
  virtual bool showsChildrenAt(Vec2 world) const = 0;
};

// The tree of root, root placed by its own transform in world space.
void drawTree(Renderer& renderer, Node& root);
// One node below a parent whose world transform and passed-on state are given.
void drawNode(Renderer& renderer, Node& node, const Affine& parentWorld, const DrawState& inherited);

// A full frame: clear, the tree, present.
void renderFrame(Renderer& renderer, Node& root, Color4B clear = {0, 0, 0, 255});

}  // namespace engine
