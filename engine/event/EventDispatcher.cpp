/*
 * Keeps the registered listeners in one list and, for each event, builds a sorted snapshot of
 * those that match and calls them in turn. The snapshot shares ownership, so a callback may add or
 * remove listeners while the loop runs; eligibility is therefore checked again just before each
 * call. A touch is offered to listeners when it begins, and its later phases go just to those that
 * claimed it, remembered by touch id.
 */
#include "engine/event/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"

namespace engine {
namespace {
template <typename T>
bool isKind(const EventListener& l) {
  return dynamic_cast<const T*>(&l) != nullptr;
}
}  // namespace

// Callers must have ruled out null and already registered listeners. The growing order number
// breaks ties when sorting, so earlier registrations come first.
void EventDispatcher::add(std::shared_ptr<EventListener> listener) {
  listener->registered_ = true;
  listener->order_ = ++order_;
  listeners_.push_back(std::move(listener));
}

// The raw pointer serves as the node's identity, and the weak reference tells whether the node
// still lives. A node not owned by a shared_ptr gives an empty reference, so its listener would
// not become eligible.
void EventDispatcher::addListener(std::shared_ptr<EventListener> listener, Node& node) {
  if (!listener) return;
  if (listener->registered_) {
    log::warn("event listener is already registered");
    return;
  }
  listener->fixed_ = false;
  listener->node_ = &node;
  listener->nodeRef_ = node.weak_from_this();
  add(std::move(listener));
}

void EventDispatcher::addListener(std::shared_ptr<EventListener> listener, int fixedPriority) {
  if (!listener) return;
  if (listener->registered_) {
    log::warn("event listener is already registered");
    return;
  }
  listener->fixed_ = true;
  listener->priority_ = fixedPriority;
  listener->node_ = nullptr;
  listener->nodeRef_.reset();
  add(std::move(listener));
}

// Priority 1 places the listener after those attached to nodes.
std::shared_ptr<CustomListener> EventDispatcher::addCustomListener(std::string name,
                                                                   std::function<void(const CustomEvent&)> fn) {
  auto l = CustomListener::create(std::move(name), std::move(fn));
  addListener(l, 1);
  return l;
}

void EventDispatcher::removeListener(const EventListener& listener) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const auto& l) { return l.get() == &listener; });
  if (it == listeners_.end()) return;
  (*it)->registered_ = false;
  // Claims are swept too, or a touch in progress would keep the listener. The list entry goes
  // last, so the object stays alive until then.
  for (auto& [id, claimers] : claims_) std::erase_if(claimers, [&](const auto& c) { return c.get() == &listener; });
  listeners_.erase(it);
}

void EventDispatcher::removeListenersFor(const Node& node) {
  // Collected first because removeListener() erases from listeners_, which would break a loop over
  // it.
  std::vector<const EventListener*> doomed;
  for (auto& l : listeners_)
    if (!l->fixed_ && l->node_ == &node) doomed.push_back(l.get());
  for (auto* l : doomed) removeListener(*l);
}

void EventDispatcher::removeAllListeners() {
  for (auto& l : listeners_) l->registered_ = false;
  listeners_.clear();
  claims_.clear();
}

// Fixed listeners need just to be registered and enabled; the others also need a living, running
// node, visible if asked for.
bool EventDispatcher::eligible(const EventListener& l, bool requireVisible) const {
  if (!l.registered_ || !l.enabled) return false;
  if (l.fixed_) return true;
  auto node = l.nodeRef_.lock();
  return node && node->isRunning() && (!requireVisible || node->isVisibleInHierarchy());
}

// Fixed priorities below zero come first, then node listeners, then the remaining fixed ones.
// Priorities 3, -1, 0 and -5 give -5, -1, nodes, 0, 3.
std::vector<std::shared_ptr<EventListener>> EventDispatcher::ordered(Kind kind, bool requireVisible) {
  std::vector<std::shared_ptr<EventListener>> before, graph, after;
  auto matches = [kind](const EventListener& l) {
    switch (kind) {
      case Kind::Touch: return isKind<TouchListener>(l);
      case Kind::Keyboard: return isKind<KeyboardListener>(l);
      case Kind::Custom: return isKind<CustomListener>(l);
    }
    return false;
  };
  for (auto& l : listeners_) {
    if (!matches(*l) || !eligible(*l, requireVisible)) continue;
    (l->fixed_ ? (l->priority_ < 0 ? before : after) : graph).push_back(l);
  }
  auto byPriority = [](const auto& a, const auto& b) {
    return a->priority_ != b->priority_ ? a->priority_ < b->priority_ : a->order_ < b->order_;
  };
  std::sort(before.begin(), before.end(), byPriority);
  std::sort(after.begin(), after.end(), byPriority);

  if (!graph.empty() && scene_) {
    // Zero means not met yet, which is why counting starts at 1. Several listeners on one node
    // share an entry, so unseen counts nodes and not listeners.
    std::unordered_map<const Node*, std::size_t> drawIndex;
    for (auto& l : graph) drawIndex.emplace(l->node_, 0);
    std::size_t next = 0, unseen = drawIndex.size();
    scene_->forEachInDrawOrder(
        [&](Node& n) {
          ++next;
          if (unseen == 0) return;
          auto it = drawIndex.find(&n);
          if (it != drawIndex.end() && it->second == 0) it->second = next, --unseen;
        },
        !requireVisible);
    // Listeners whose node the walk did not reach are dropped. Of the rest, the node drawn last
    // goes first: index 9 is asked before index 4.
    std::erase_if(graph, [&](const auto& l) { return drawIndex.at(l->node_) == 0; });
    std::stable_sort(graph.begin(), graph.end(), [&](const auto& a, const auto& b) {
      std::size_t ia = drawIndex.at(a->node_), ib = drawIndex.at(b->node_);
      return ia != ib ? ia > ib : a->order_ < b->order_;
    });
  } else {
    graph.clear();
  }
  before.insert(before.end(), graph.begin(), graph.end());
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, const Touch& touch) {
  if (phase == TouchPhase::Began) {
    auto& claimers = claims_[touch.id];
    claimers.clear();
    for (auto& l : ordered(Kind::Touch, true)) {
      auto tl = std::static_pointer_cast<TouchListener>(l);
      if (!eligible(*tl, true) || !tl->onBegan) continue;
      bool claimed = false;
      guarded("touch", [&] { claimed = tl->onBegan(touch); });
      // A listener that removed itself inside onBegan must not be claimed, as the sweep of claims
      // has already happened.
      if (!claimed || !tl->registered_) continue;
      // Looked up afresh, since a callback may have emptied claims_ and left the reference above
      // dangling.
      claims_[touch.id].push_back(tl);
      if (tl->swallowTouches) break;
    }
    if (claims_[touch.id].empty()) claims_.erase(touch.id);
    return;
  }
  auto it = claims_.find(touch.id);
  if (it == claims_.end()) return;
  // The loop runs over a copy because callbacks may change the claims. Ended and cancelled touches
  // give up their entry before the calls, so a new touch begun inside one with the same id keeps
  // its claims.
  auto claimers = it->second;
  if (phase != TouchPhase::Moved) claims_.erase(it);
  for (auto& tl : claimers) {
    if (!eligible(*tl, true)) continue;
    auto& fn = phase == TouchPhase::Moved ? tl->onMoved : phase == TouchPhase::Ended ? tl->onEnded : tl->onCancelled;
    if (fn) guarded("touch", [&] { fn(touch); });
  }
}

// Visibility is not required here: a hidden node's listener still gets keys while the node is
// running.
void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
  for (auto& l : ordered(Kind::Keyboard, false)) {
    auto* kl = static_cast<KeyboardListener*>(l.get());
    if (!eligible(*kl, false)) continue;
    auto& fn = pressed ? kl->onKeyPressed : kl->onKeyReleased;
    if (fn) guarded("key", [&] { fn(key); });
  }
}

void EventDispatcher::dispatchCustom(std::string_view name, const Value& data) {
  CustomEvent event{std::string(name), data};
  for (auto& l : ordered(Kind::Custom, false)) {
    auto* cl = static_cast<CustomListener*>(l.get());
    // The snapshot holds custom listeners of every name, so the name is matched here.
    if (cl->name != name || !eligible(*cl, false) || !cl->onEvent) continue;
    guarded("event", [&] { cl->onEvent(event); });
  }
}

}  // namespace engine
