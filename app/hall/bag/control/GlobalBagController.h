#pragma once
// GlobalBagController: the bag store the earlier home page asks for item
// counts. The client keeps no bag, so every count is 0 and nothing sends
// MSG_BAG_UPDATE_SUCCESS from here.
#include <cstdint>

namespace hall {

class GlobalBagController {
 public:
  static std::int64_t getCountByItemID(std::int64_t itemId);
};

}  // namespace hall
