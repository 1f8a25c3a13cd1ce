/*
 * Replays queued input to the dispatcher, using a track per touch id to add the start and previous
 * locations that the queued events lack.
 */
#include "engine/event/InputQueue.h"

#include <algorithm>

namespace engine {

void InputQueue::touchBegan(int id, Vec2 location) { touch(TouchPhase::Began, id, location); }
void InputQueue::touchMoved(int id, Vec2 location) { touch(TouchPhase::Moved, id, location); }
void InputQueue::touchEnded(int id, Vec2 location) { touch(TouchPhase::Ended, id, location); }
void InputQueue::touchCancelled(int id, Vec2 location) { touch(TouchPhase::Cancelled, id, location); }

void InputQueue::deliver(EventDispatcher& dispatcher) {
  // Emptied before any callback runs, so input queued by a callback lands in a fresh list and
  // cannot disturb this loop.
  auto events = std::move(events_);
  events_.clear();
  for (auto& ev : events) {
    if (auto* k = std::get_if<KeyEvent>(&ev)) {
      dispatcher.dispatchKey(k->key, k->pressed);
      continue;
    }
    auto& t = std::get<TouchEvent>(ev);
    auto it = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& tr) { return tr.first == t.id; });
    if (t.phase == TouchPhase::Began) {
      if (it == tracks_.end()) it = tracks_.insert(tracks_.end(), {t.id, {}});
      // A repeated start for a live id restarts its track here.
      it->second = {t.location, t.location};
    } else if (it == tracks_.end()) {
      continue;  // the rest of a touch whose start was never seen
    }
    Touch touch{t.id, t.location, it->second.last, it->second.start};
    it->second.last = t.location;
    // The touch already holds its copies, so the track can go before the callbacks run.
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) tracks_.erase(it);
    dispatcher.dispatchTouch(t.phase, touch);
  }
}

}  // namespace engine
