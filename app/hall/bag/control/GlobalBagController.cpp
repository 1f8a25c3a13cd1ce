/*
 * Answers each item count with 0, whatever the id.
 */
#include "app/hall/bag/control/GlobalBagController.h"

namespace hall {

std::int64_t GlobalBagController::getCountByItemID(std::int64_t /*itemId*/) { return 0; }

}  // namespace hall
