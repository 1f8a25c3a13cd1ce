/*
 * Counts the SMS waiting seconds down: init supplies the list and starts the timer, whose callback
 * lowers each counter, while get and setSmsCoolTimeList map slots from 1 to indexes from 0.
 */
#include "app/hall/main/model/MsgBurialData.h"

#include "engine/base/Log.h"

namespace hall {

void SmsCoolTimeList::init(std::optional<std::vector<std::int64_t>> list) {
  list_ = list ? std::move(*list) : std::vector<std::int64_t>(kDefaultSlots, 0);
  // A second timer would take off two seconds per second, so later calls replace just the list.
  if (!timer_) timer_ = scheduler_.schedule([this](float) { updateSmsCoolTimeList(); }, 1.0);
}

std::int64_t SmsCoolTimeList::get(std::size_t slot) const {
  if (!list_ || slot == 0 || slot > list_->size()) return 0;
  return (*list_)[slot - 1];
}

void SmsCoolTimeList::setSmsCoolTimeList(std::int64_t seconds, std::size_t slot) {
  if (!list_) init();
  if (slot == 0) {
    engine::log::warn("SmsCoolTimeList: slot 0 does not exist");
    return;
  }
  if (slot > list_->size()) list_->resize(slot, 0);
  (*list_)[slot - 1] = seconds;
}

void SmsCoolTimeList::updateSmsCoolTimeList() {
  if (!list_) return;
  for (std::int64_t& n : *list_) n = n - 1 <= 0 ? 0 : n - 1;
}

}  // namespace hall
