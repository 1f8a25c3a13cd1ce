#pragma once
// Delivers touches, keys and custom events to registered listeners.
//
// Order: fixed-priority listeners with a negative priority, then listeners
// bound to nodes of the running scene with the topmost drawn node first
// (the reverse of drawing order; several listeners on one node in the order
// they were added), then fixed-priority listeners with priority 0 or more.
// Equal fixed priorities go in the order added.
//
// A node-bound listener receives touches only while its node runs and is
// visible up to the scene, and keys and custom events while its node runs.
// Cleaning up or destroying the node removes its listeners.
//
// Every delivery runs over a snapshot: listeners added meanwhile wait for the
// next event, listeners removed meanwhile get nothing more. Every callback
// runs through engine::guarded; a failing onBegan does not claim.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event/EventListener.h"

namespace engine {

inline constexpr std::string_view kEventEnterBackground = "APP_ENTER_BACKGROUND_EVENT";
inline constexpr std::string_view kEventEnterForeground = "APP_ENTER_FOREGROUND_EVENT";

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class EventDispatcher {
 public:
  // Where scene-graph order comes from; the Director sets its running scene.
  void setRunningScene(Node* scene) { scene_ = scene; }

  void addListener(std::shared_ptr<EventListener> listener, Node& node);
  void addListener(std::shared_ptr<EventListener> listener, int fixedPriority);
  std::shared_ptr<CustomListener> addCustomListener(std::string name, std::function<void(const CustomEvent&)> fn);
  void removeListener(const EventListener& listener);
  void removeListenersFor(const Node& node);
  void removeAllListeners();
  std::size_t listenerCount() const { return listeners_.size(); }

  void dispatchTouch(TouchPhase phase, const Touch& touch);
  void dispatchKey(KeyCode key, bool pressed);
  void dispatchCustom(std::string_view name, const Value& data = {});

 private:
  enum class Kind { Touch, Keyboard, Custom };
  std::vector<std::shared_ptr<EventListener>> ordered(Kind kind, bool requireVisible);
  bool eligible(const EventListener& l, bool requireVisible) const;
  void add(std::shared_ptr<EventListener> listener);

  Node* scene_ = nullptr;
  std::vector<std::shared_ptr<EventListener>> listeners_;
  std::map<int, std::vector<std::shared_ptr<TouchListener>>> claims_;  // by touch id
  std::uint64_t order_ = 0;
};

}  // namespace engine
