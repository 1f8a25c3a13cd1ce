/*
 * Turns a flat list of alternating item ids and counts into reward pairs, keeping those read
 * before the first bad id.
 */
#include "app/hall/base/network/ShareRewards.h"

#include "engine/base/Log.h"

namespace hall {

std::vector<ShareReward> ShareRewards::pairsOf(const engine::Value& flatList) {
  std::vector<ShareReward> rewards;
  if (!flatList.isList()) return rewards;
  const auto& items = flatList.asList();
  for (std::size_t i = 0; i < items.size(); i += 2) {
    if (!items[i].isInt()) {
      engine::log::warn("share reward: item id is not a number at", i);
      break;
    }
    ShareReward reward{items[i].asInt(), std::nullopt};
    // A missing or non-integer count keeps the item without one: 101, 5, 102 gives {101, 5} and
    // {102, none}.
    if (i + 1 < items.size() && items[i + 1].isInt()) reward.count = items[i + 1].asInt();
    rewards.push_back(reward);
  }
  return rewards;
}

}  // namespace hall
