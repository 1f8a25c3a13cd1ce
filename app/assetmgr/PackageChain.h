#pragma once
// The package chain: the packages one update covers, walked from a start id
// along nextPackageId. With a portal game (the single-game builds), a chain
// that ends anywhere but at the public package 99 continues into that game's
// chain. A walk must end: a chain naming a package the description lacks,
// coming back to a package already walked, or longer than 64 packages does
// not load.
#include <optional>
#include <vector>

#include "app/assetmgr/UpdateInfo.h"

namespace hall {

// portalId: the product's portal game (0 or absent: none). Without the
// portal step (the game catalogue's checks, game runs) pass nothing.
[[nodiscard]] Loaded<std::vector<int>> walkChain(const UpdateInfo& info, int startId,
                                                 std::optional<std::int64_t> portalId);

}  // namespace hall
