#pragma once
// GameUserHead (module "app.newHall.rootLayer.UserHeadLayer"): an image
// widget that takes the place of a layout's placeholder image, shown through
// a stencil, with an optional frame of the layout kept above it (z 2). The
// creator loads its picture and its touch handling as for any image.
#include <memory>
#include <string_view>

#include "engine/ui/ImageView.h"

namespace engine {
class ClippingNode;
}

namespace hall::rootLayer {

class GameUserHead : public engine::ImageView {
 public:
  static constexpr std::string_view kModule = "app.newHall.rootLayer.UserHeadLayer";
  static constexpr float kAlphaThreshold = 0.5f;
  static constexpr int kFrameZ = 2;

  // The placeholder is hidden at once; without one, show places nothing.
  GameUserHead(engine::UiContext& ui, engine::Node* placeholder, engine::Node* frame);
  static std::shared_ptr<GameUserHead> create(engine::UiContext& ui, engine::Node* placeholder,
                                              engine::Node* frame = nullptr) {
    return std::make_shared<GameUserHead>(ui, placeholder, frame);
  }

  // Once, into the placeholder's parent at its position and scale: clipped
  // by the stencil picture, or plain when it does not load.
  void show(std::string_view stencilPath);
  // Only the frame's visibility; the head keeps its own. It hides the
  // node's own setVisible for callers that hold a GameUserHead.
  void setVisible(bool visible);

  engine::ClippingNode* clipper() const { return clipper_; }

 private:
  std::weak_ptr<engine::Node> placeholder_, frame_;
  engine::ClippingNode* clipper_ = nullptr;  // owned by the placeholder's parent
};

}  // namespace hall::rootLayer
