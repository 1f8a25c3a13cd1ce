#pragma once
// Timers driven by the frame loop. Time inside the scheduler moves only by
// update(dt); within one update every due timer fires in time order, an
// interval timer as many times as it is due, so a long step (a test's
// ManualClock::advance, a slow frame) gives the same calls as many short
// ones. Times are kept in whole microseconds, so 150 steps of 0.1 s make
// exactly 15 s.
//
// Timers are global (no target) or bound to a target: an object address,
// usually a Node, optionally with a weak owner that is kept alive while its
// callback runs. Targets can be paused and resumed; a paused timer keeps the
// time it had left.
//
// A callback may schedule, unschedule (itself included), pause and resume
// freely; an exception from it is reported through engine::guarded and the
// timer goes on.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

struct TimerHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const TimerHandle&) const = default;
};

class Scheduler {
 public:
  // dt: seconds since the previous call of this timer (or since it was
  // scheduled); for per-frame callbacks, the frame's length.
  using Callback = std::function<void(float dt)>;
  static constexpr unsigned kForever = std::numeric_limits<unsigned>::max();

  // What to run and when; the helpers below fill it in.
  struct Request {
    Callback fn;
    double interval = 0;           // > 0: every interval seconds; <= 0: once per frame
    double delay = -1;             // first call after this many seconds; < 0: after interval
    unsigned count = kForever;     // number of calls, then the timer is gone
    const void* target = nullptr;  // nullptr: global
    std::weak_ptr<const void> owner;  // kept alive while the callback runs
  };

  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Every interval seconds, first after interval; count calls in all.
  TimerHandle schedule(Callback fn, double interval, unsigned count = kForever);
  // Once, after delay seconds; a delay of 0 (or less) means the next frame.
  TimerHandle scheduleOnce(Callback fn, double delay);
  TimerHandle nextFrame(std::function<void()> fn);
  // Once per frame, after the interval timers of that frame.
  TimerHandle scheduleEveryFrame(Callback fn);
  TimerHandle add(Request request);
  // Registers a request under a handle taken earlier with reserveHandle(), for
  // objects that hand out handles before they have a scheduler.
  void add(TimerHandle handle, Request request);
  static TimerHandle reserveHandle();

  // Returns whether the timer existed.
  bool unschedule(TimerHandle handle);
  void unscheduleAllFor(const void* target);
  bool isScheduled(TimerHandle handle) const;

  void pauseTarget(const void* target);
  void resumeTarget(const void* target);
  bool isTargetPaused(const void* target) const;
  // Drops the target's timers and its paused mark (its address may be reused).
  void forgetTarget(const void* target);

  // Advances time by dt seconds (negative counts as 0) and runs what is due.
  // Timers first, in time order; then the per-frame callbacks that existed
  // before this update began.
  void update(double dt);
  // Seconds since the scheduler started; while a timer callback runs, the
  // time that timer was due.
  double now() const { return static_cast<double>(nowUs_) / 1e6; }
  std::uint64_t frameCount() const { return frame_; }
  std::size_t timerCount() const { return entries_.size(); }

 private:
  using Key = std::tuple<std::int64_t, std::uint64_t, std::uint64_t>;  // due, sequence, id
  struct Entry {
    Callback fn;
    const void* target = nullptr;
    std::weak_ptr<const void> owner;
    bool hasOwner = false;
    bool perFrame = false;
    std::int64_t intervalUs = 0;
    std::int64_t dueUs = 0;        // timed and queued
    std::int64_t lastUs = 0;       // last call (or scheduling) time
    std::int64_t leftUs = 0;       // time left while paused
    unsigned count = kForever;
    std::uint64_t addedFrame = 0;  // per-frame: first runs in a later update
    bool paused = false;
    bool queued = false;
  };

  void queue(std::uint64_t id, Entry& e);
  void dequeue(std::uint64_t id, Entry& e);
  void pauseEntry(std::uint64_t id, Entry& e);
  void resumeEntry(std::uint64_t id, Entry& e);
  // Calls e's callback; returns false when the entry must go.
  bool fire(std::uint64_t id, Entry& e, float dt);
  void erase(std::uint64_t id);

  std::unordered_map<std::uint64_t, Entry> entries_;
  std::set<Key> queue_;
  std::vector<std::uint64_t> perFrame_;  // in order of scheduling
  std::unordered_set<const void*> pausedTargets_;
  std::int64_t nowUs_ = 0;
  double elapsed_ = 0;  // exact sum of steps; nowUs_ is derived from it
  std::uint64_t frame_ = 0;
  std::uint64_t sequence_ = 0;
  std::uint64_t firing_ = 0;
  bool firingCancelled_ = false;
  bool updating_ = false;
};

}  // namespace engine
