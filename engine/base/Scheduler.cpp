/*
 * Runs timed and per-frame callbacks from update(), the one place where time moves. Entries are
 * kept by id in entries_; a waiting timed entry also has a key in queue_, and a per-frame one is
 * listed in perFrame_. update() drains the queue up to the new time, then calls the per-frame
 * entries. While a callback runs, firing_ holds its id, so unscheduling it only sets a flag and
 * update() erases it afterwards. Apart from handle numbering nothing is synchronised, so calls on
 * one scheduler must not overlap between threads.
 */
#include "engine/base/Scheduler.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/base/ErrorGuard.h"

namespace engine {
namespace {
// Negative times count as 0, and the rest is rounded to the nearest microsecond.
std::int64_t toUs(double seconds) { return std::llround(std::max(seconds, 0.0) * 1e6); }
}  // namespace

// Numbers start at 1 because 0 means no handle. All schedulers share the counter, so a handle
// reserved before its scheduler is known cannot clash.
TimerHandle Scheduler::reserveHandle() {
  static std::atomic<std::uint64_t> next{1};
  return {next++};
}

TimerHandle Scheduler::schedule(Callback fn, double interval, unsigned count) {
  return add(Request{.fn = std::move(fn), .interval = interval, .count = count});
}

TimerHandle Scheduler::scheduleOnce(Callback fn, double delay) {
  return add(Request{.fn = std::move(fn), .interval = 0, .delay = std::max(delay, 0.0), .count = 1});
}

TimerHandle Scheduler::nextFrame(std::function<void()> fn) {
  return scheduleOnce([fn = std::move(fn)](float) { fn(); }, 0);
}

TimerHandle Scheduler::scheduleEveryFrame(Callback fn) {
  return add(Request{.fn = std::move(fn), .interval = 0, .delay = 0});
}

TimerHandle Scheduler::add(Request request) {
  TimerHandle h = reserveHandle();
  add(h, std::move(request));
  return h;
}

void Scheduler::add(TimerHandle handle, Request request) {
  // Such requests are dropped without notice. add(Request) still returns its handle, for which
  // isScheduled() is then false.
  if (!handle || request.count == 0 || !request.fn || entries_.count(handle.id)) return;
  Entry e;
  e.fn = std::move(request.fn);
  e.target = request.target;
  // An expired owner and an absent one both fail to lock, so fire() needs this flag to tell them
  // apart.
  e.hasOwner = !request.owner.expired();
  e.owner = std::move(request.owner);
  e.intervalUs = request.interval > 0 ? toUs(request.interval) : 0;
  e.count = request.count;
  e.lastUs = nowUs_;
  e.addedFrame = frame_;
  // With interval 2, a delay of -1 puts the first call at 2 s, and a delay of 0 makes the entry
  // start as per-frame.
  std::int64_t firstUs = request.delay < 0 ? e.intervalUs : toUs(request.delay);
  e.perFrame = firstUs <= 0;
  e.dueUs = nowUs_ + firstUs;
  auto& stored = entries_.emplace(handle.id, std::move(e)).first->second;
  if (stored.perFrame) perFrame_.push_back(handle.id);
  // A timer added for a paused target starts paused with its whole wait left, and is queued only
  // on resume.
  if (stored.target && pausedTargets_.count(stored.target)) {
    stored.paused = true;
    stored.leftUs = firstUs;
  } else if (!stored.perFrame) {
    queue(handle.id, stored);
  }
}

void Scheduler::queue(std::uint64_t id, Entry& e) {
  // The sequence number makes timers due at the same microsecond fire in the order they were
  // queued.
  queue_.emplace(e.dueUs, ++sequence_, id);
  e.queued = true;
}

void Scheduler::dequeue(std::uint64_t id, Entry& e) {
  if (!e.queued) return;
  // The sequence number is not stored; find the key by due time and id.
  for (auto it = queue_.lower_bound({e.dueUs, 0, 0}); it != queue_.end() && std::get<0>(*it) == e.dueUs; ++it) {
    if (std::get<2>(*it) == id) {
      queue_.erase(it);
      break;
    }
  }
  e.queued = false;
}

void Scheduler::erase(std::uint64_t id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  dequeue(id, it->second);
  if (it->second.perFrame) std::erase(perFrame_, id);
  entries_.erase(it);
}

bool Scheduler::unschedule(TimerHandle handle) {
  if (!handle) return false;
  // The running function is stored in the entry, so erasing it here would destroy it during its
  // own call. A second unschedule from the same callback returns false.
  if (handle.id == firing_) {
    bool was = !firingCancelled_;
    firingCancelled_ = true;
    return was;
  }
  if (!entries_.count(handle.id)) return false;
  erase(handle.id);
  return true;
}

void Scheduler::unscheduleAllFor(const void* target) {
  if (!target) return;
  // Ids are collected first, since erasing entries would upset the loop over the map.
  std::vector<std::uint64_t> ids;
  for (auto& [id, e] : entries_)
    if (e.target == target) ids.push_back(id);
  for (auto id : ids) unschedule({id});
}

bool Scheduler::isScheduled(TimerHandle handle) const {
  if (handle.id == firing_ && firingCancelled_) return false;
  return entries_.count(handle.id) != 0;
}

void Scheduler::pauseEntry(std::uint64_t id, Entry& e) {
  if (e.paused) return;
  e.paused = true;
  if (e.queued) {
    // A timer due at 5 s and paused at 3 s keeps 2 s; resumed at 10 s, it is due at 12 s.
    e.leftUs = e.dueUs - nowUs_;
    dequeue(id, e);
  } else if (id == firing_) {
    // A running timer has already left the queue, so its next call is a full interval away.
    e.leftUs = e.intervalUs;
  }
}

void Scheduler::resumeEntry(std::uint64_t id, Entry& e) {
  if (!e.paused) return;
  e.paused = false;
  // A timer resumed from its own callback is put back by the update loop.
  if (e.perFrame || id == firing_) return;
  e.dueUs = nowUs_ + e.leftUs;
  queue(id, e);
}

void Scheduler::pauseTarget(const void* target) {
  if (!target) return;
  pausedTargets_.insert(target);
  for (auto& [id, e] : entries_)
    if (e.target == target) pauseEntry(id, e);
}

void Scheduler::resumeTarget(const void* target) {
  if (!target || !pausedTargets_.erase(target)) return;
  for (auto& [id, e] : entries_)
    if (e.target == target) resumeEntry(id, e);
}

bool Scheduler::isTargetPaused(const void* target) const { return pausedTargets_.count(target) != 0; }

void Scheduler::forgetTarget(const void* target) {
  unscheduleAllFor(target);
  pausedTargets_.erase(target);
}

bool Scheduler::fire(std::uint64_t id, Entry& e, float dt) {
  firing_ = id;
  firingCancelled_ = false;
  {
    std::shared_ptr<const void> hold;
    // A timer whose owner is gone is treated as cancelled: its callback is skipped and the entry
    // removed.
    if (e.hasOwner && !(hold = e.owner.lock())) firingCancelled_ = true;
    if (!firingCancelled_) guarded("schedule", [&] { e.fn(dt); });
    // Dropping the last hold may destroy the owner, which unschedules its
    // timers: still marked as firing, this one is only flagged.
  }
  firing_ = 0;
  if (firingCancelled_) return false;
  // A count of 3 gives true, true and then false; kForever is never decremented.
  if (e.count != kForever && --e.count == 0) return false;
  return true;
}

void Scheduler::update(double dt) {
  // A call of update() from a callback does nothing, so the loops below never nest.
  if (updating_) return;
  updating_ = true;
  ++frame_;
  elapsed_ += std::max(dt, 0.0);
  const std::int64_t startUs = nowUs_;
  const std::int64_t endUs = std::max(nowUs_, toUs(elapsed_));

  // The front is read afresh each time because callbacks change the queue. A 1 s timer started at
  // 0 fires at 1, 2 and 3 s within one step of 3.5 s.
  while (!queue_.empty()) {
    auto [due, seq, id] = *queue_.begin();
    if (due > endUs) break;
    queue_.erase(queue_.begin());
    // The reference outlasts the callback: adding to an unordered_map does not move its elements,
    // and unschedule() does not erase the running entry.
    Entry& e = entries_.at(id);
    e.queued = false;
    nowUs_ = std::max(nowUs_, due);
    float step = static_cast<float>(due - e.lastUs) / 1e6f;
    e.lastUs = due;
    if (!fire(id, e, step)) {
      erase(id);
      continue;
    }
    // pauseEntry() has stored the time left, so resumeEntry() will queue the timer later.
    if (e.paused) continue;
    if (e.intervalUs > 0) {
      // Counted from the due time and not from the end of the step, so long frames cause no drift.
      e.dueUs = due + e.intervalUs;
      queue(id, e);
    } else {
      e.perFrame = true;
      // Marked as added in this frame, so the per-frame pass below does not call it a second time.
      e.addedFrame = frame_;
      perFrame_.push_back(id);
    }
  }
  nowUs_ = endUs;

  // The pass works on a copy, because callbacks may add to or remove from perFrame_.
  std::vector<std::uint64_t> frameIds;
  for (auto id : perFrame_)
    if (entries_.at(id).addedFrame < frame_) frameIds.push_back(id);
  const float frameDt = static_cast<float>(endUs - startUs) / 1e6f;
  for (auto id : frameIds) {
    auto it = entries_.find(id);
    // An earlier callback in this pass may have removed or paused the entry.
    if (it == entries_.end() || it->second.paused || !it->second.perFrame) continue;
    Entry& e = it->second;
    e.lastUs = endUs;
    if (!fire(id, e, frameDt)) {
      erase(id);
      continue;
    }
    if (e.intervalUs > 0) {  // a delay of 0 before an interval timer
      std::erase(perFrame_, id);
      e.perFrame = false;
      e.dueUs = endUs + e.intervalUs;
      // The entry is no longer per-frame, so a later resume queues it with this time left.
      if (e.paused)
        e.leftUs = e.intervalUs;
      else
        queue(id, e);
    }
  }
  updating_ = false;
}

}  // namespace engine
