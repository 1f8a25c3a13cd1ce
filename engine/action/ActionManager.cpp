#include "engine/action/ActionManager.h"

namespace engine {

void ActionManager::add(Node& node) {
  if (node.inActionManager_) return;
  node.inActionManager_ = true;
  nodes_.push_back(node.weak_from_this());
}

void ActionManager::update(double now) {
  // Nodes that get actions during this pass start from `now`: nothing to do.
  const std::size_t n = nodes_.size();
  for (std::size_t i = 0; i < n; ++i)
    if (auto node = nodes_[i].lock()) node->stepActions(now);
  std::erase_if(nodes_, [](const NodeRef& ref) {
    auto node = ref.lock();
    if (node && node->running_ && !node->paused_ && !node->actions_.empty()) return false;
    if (node) node->inActionManager_ = false;
    return true;
  });
}

}  // namespace engine
