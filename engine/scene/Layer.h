#pragma once
// A full-screen node: placed by its bottom-left corner, scaled about its
// middle.
#include <memory>

#include "engine/scene/Node.h"

namespace engine {

class Layer : public Node {
 public:
  Layer() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
  }
  explicit Layer(Size size) : Layer() { setContentSize(size); }
  static std::shared_ptr<Layer> create() { return std::make_shared<Layer>(); }
  static std::shared_ptr<Layer> create(Size size) { return std::make_shared<Layer>(size); }
};

}  // namespace engine
