#pragma once
// Steps the actions of running nodes once a frame. Actions belong to their
// node (see Node::runAction); the manager only keeps weak references to the
// nodes that have some, so it never keeps a node alive past its frame.
#include <cstddef>
#include <vector>

#include "engine/scene/Node.h"

namespace engine {

class ActionManager {
 public:
  // Advances every registered node's actions to `now` (scheduler seconds).
  void update(double now);
  std::size_t nodeCount() const { return nodes_.size(); }

 private:
  friend class Node;
  void add(Node& node);
  std::vector<NodeRef> nodes_;
};

}  // namespace engine
