/*
 * Puts an image in the place of a layout's placeholder. The constructor hides the placeholder and
 * raises the frame; show later adds the head to the placeholder's parent, inside a clipping node
 * if the stencil loads. Both layout nodes are held weakly, so show does nothing once the
 * placeholder is gone or detached.
 */
#include "app/newHall/rootLayer/UserHeadLayer.h"

#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/Sprite.h"

namespace hall::rootLayer {

GameUserHead::GameUserHead(engine::UiContext& ui, engine::Node* placeholder, engine::Node* frame) : ImageView(ui) {
  if (placeholder) {
    placeholder->setVisible(false);
    placeholder_ = placeholder->shared_from_this();
  }
  if (frame) {
    frame->setLocalZOrder(kFrameZ);
    frame_ = frame->shared_from_this();
  }
}

void GameUserHead::show(std::string_view stencilPath) {
  auto placeholder = placeholder_.lock();
  engine::Node* parent = placeholder ? placeholder->getParent() : nullptr;
  if (!parent) return;
  // The head must already be owned by a shared_ptr, as create ensures; otherwise shared_from_this
  // throws.
  auto self = shared_from_this();
  auto stencil = stencilPath.empty() ? nullptr : engine::Sprite::create(context(), stencilPath);
  if (stencil && stencil->getTexture()) {
    auto clip = engine::ClippingNode::create(stencil);
    clip->setAlphaThreshold(kAlphaThreshold);
    clip->setCascadeOpacityEnabled(true);
    clip->setPosition(placeholder->getPosition());
    // The stencil and the head shrink together to the placeholder's size.
    clip->setScale(placeholder->getScaleX(), placeholder->getScaleY());
    clip->addChild(self);
    clipper_ = clip.get();
    // Default z 0: a frame at z 2 in the same parent lies above the head.
    parent->addChild(clip);
    return;
  }
  setPosition(placeholder->getPosition());
  setScale(placeholder->getScaleX(), placeholder->getScaleY());
  parent->addChild(self);
}

void GameUserHead::setVisible(bool visible) {
  // Does nothing when no frame was given or it has been destroyed.
  if (auto frame = frame_.lock()) frame->setVisible(visible);
}

}  // namespace hall::rootLayer
