#pragma once
// The reward list of a share's details (m_shareReward): a flat list read in
// pairs, item id then count. A trailing id without its count is kept, with
// no count.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/base/Value.h"

namespace hall {

struct ShareReward {
  std::int64_t itemId = 0;
  std::optional<std::int64_t> count;

  bool operator==(const ShareReward&) const = default;
};

class ShareRewards {
 public:
  // The pairs of the list; anything but a list of numbers gives what could be read.
  static std::vector<ShareReward> pairsOf(const engine::Value& flatList);
};

}  // namespace hall
