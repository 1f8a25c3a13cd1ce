#pragma once
// Listeners for touches, keys and named custom events. Fill in the callbacks,
// then register the listener with the EventDispatcher, bound to a node or at
// a fixed priority. A listener can be removed and registered again.
#include <functional>
#include <memory>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Value.h"
#include "engine/scene/Node.h"

namespace engine {

// One finger (or the mouse). Locations are in world (design) coordinates.
struct Touch {
  int id = 0;
  Vec2 location;
  Vec2 previousLocation;
  Vec2 startLocation;
  Vec2 delta() const { return location - previousLocation; }
};

// Desktop builds map Escape to Back.
enum class KeyCode {
  Unknown,
  Back,
  Menu,
  Enter,
  Tab,
  Backspace,
  Space,
  Left,
  Right,
  Up,
  Down,
};

struct CustomEvent {
  std::string name;
  Value data;
};

class EventListener {
 public:
  virtual ~EventListener() = default;
  // A disabled listener stays registered and receives nothing.
  bool enabled = true;
  bool isRegistered() const { return registered_; }

 private:
  friend class EventDispatcher;
  bool registered_ = false;
  bool fixed_ = false;
  int priority_ = 0;
  std::uint64_t order_ = 0;  // registration order
  const Node* node_ = nullptr;
  NodeRef nodeRef_;
};

// One-by-one touch handling: the listener that returns true from onBegan
// claims the touch and gets its moves and its end (or cancel). A swallowing
// claimer keeps the touch from every listener after it.
class TouchListener : public EventListener {
 public:
  std::function<bool(const Touch&)> onBegan;
  std::function<void(const Touch&)> onMoved;
  std::function<void(const Touch&)> onEnded;
  std::function<void(const Touch&)> onCancelled;
  bool swallowTouches = false;

  static std::shared_ptr<TouchListener> create() { return std::make_shared<TouchListener>(); }
};

class KeyboardListener : public EventListener {
 public:
  std::function<void(KeyCode)> onKeyPressed;
  std::function<void(KeyCode)> onKeyReleased;

  static std::shared_ptr<KeyboardListener> create() { return std::make_shared<KeyboardListener>(); }
};

class CustomListener : public EventListener {
 public:
  CustomListener(std::string eventName, std::function<void(const CustomEvent&)> fn)
      : name(std::move(eventName)), onEvent(std::move(fn)) {}
  std::string name;
  std::function<void(const CustomEvent&)> onEvent;

  static std::shared_ptr<CustomListener> create(std::string name, std::function<void(const CustomEvent&)> fn) {
    return std::make_shared<CustomListener>(std::move(name), std::move(fn));
  }
};

}  // namespace engine
