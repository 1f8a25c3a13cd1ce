#pragma once
// SmsCoolTimeList: the seconds each purpose of an SMS code (GETNOTICETYPE,
// slots 1 to 9) must still wait before the next request, for the whole run.
// One repeating 1 s timer, started by the first init, takes one second off
// every counter per call and never goes below 0. The hall's player data
// replaces the list after each hall login.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/base/Scheduler.h"

namespace hall {

class SmsCoolTimeList {
 public:
  static constexpr std::size_t kDefaultSlots = 9;

  explicit SmsCoolTimeList(engine::Scheduler& scheduler) : scheduler_(scheduler) {}
  ~SmsCoolTimeList() { scheduler_.unschedule(timer_); }
  SmsCoolTimeList(const SmsCoolTimeList&) = delete;
  SmsCoolTimeList& operator=(const SmsCoolTimeList&) = delete;

  // The given counters, or nine zeros; starts the tick once.
  void init(std::optional<std::vector<std::int64_t>> list = std::nullopt);
  // Nothing before the first init.
  const std::optional<std::vector<std::int64_t>>& getSmsCoolTimeList() const { return list_; }
  // The counter of a slot (from 1); 0 for a slot the list lacks.
  std::int64_t get(std::size_t slot) const;
  // Seconds first, then the slot; inits first when there is no list.
  void setSmsCoolTimeList(std::int64_t seconds, std::size_t slot);
  void updateSmsCoolTimeList();
  bool ticking() const { return static_cast<bool>(timer_); }

 private:
  engine::Scheduler& scheduler_;
  std::optional<std::vector<std::int64_t>> list_;
  engine::TimerHandle timer_;
};

}  // namespace hall
