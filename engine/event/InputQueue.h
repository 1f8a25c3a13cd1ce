#pragma once
// Input gathered between frames (by the window layer, or by a test) and
// delivered at the start of the next frame, in arrival order. Touch
// locations are world (design) coordinates; Director::frameToWorld converts
// window pixels.
#include <variant>
#include <vector>

#include "engine/event/EventDispatcher.h"

namespace engine {

class InputQueue {
 public:
  void touchBegan(int id, Vec2 location);
  void touchMoved(int id, Vec2 location);
  void touchEnded(int id, Vec2 location);
  void touchCancelled(int id, Vec2 location);
  void keyPressed(KeyCode key) { events_.push_back(KeyEvent{key, true}); }
  void keyReleased(KeyCode key) { events_.push_back(KeyEvent{key, false}); }
  // A press and release of the key.
  void keyTap(KeyCode key) { keyPressed(key), keyReleased(key); }
  bool empty() const { return events_.empty(); }

  // Delivers what is queued now; input queued meanwhile waits for the next call.
  void deliver(EventDispatcher& dispatcher);

 private:
  struct TouchEvent {
    TouchPhase phase;
    int id;
    Vec2 location;
  };
  struct KeyEvent {
    KeyCode key;
    bool pressed;
  };
  void touch(TouchPhase phase, int id, Vec2 location) { events_.push_back(TouchEvent{phase, id, location}); }

  std::vector<std::variant<TouchEvent, KeyEvent>> events_;
  struct Track {
    Vec2 start, last;
  };
  std::vector<std::pair<int, Track>> tracks_;  // touches in progress
};

}  // namespace engine
