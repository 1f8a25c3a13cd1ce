#pragma once
// The root of a tree the Director can run. It takes the window size when the
// Director puts it on the stack.
#include <memory>

#include "engine/scene/Layer.h"

namespace engine {

class Scene : public Layer {
 public:
  static std::shared_ptr<Scene> create() { return std::make_shared<Scene>(); }
};

}  // namespace engine
