/*
 * Turns a start id into the ordered list of package ids to update, or into an error text.
 */
#include "app/assetmgr/PackageChain.h"

#include <algorithm>

#include "app/assetmgr/UpdateConfig.h"

namespace hall {

Loaded<std::vector<int>> walkChain(const UpdateInfo& info, int startId, std::optional<std::int64_t> portalId) {
  using L = Loaded<std::vector<int>>;
  std::vector<int> ids;
  // A start id of 0 gives an empty list, not an error.
  for (std::int64_t id = startId; id != 0;) {
    if (id < 0 || id > INT32_MAX) return L::fail("chain: package id " + std::to_string(id) + " out of range");
    const PackageRec* p = info.package(static_cast<int>(id));
    if (!p) return L::fail("chain: the description has no package " + std::to_string(id));
    if (std::find(ids.begin(), ids.end(), p->id) != ids.end())
      return L::fail("chain: package " + std::to_string(id) + " comes back");
    if (ids.size() >= static_cast<std::size_t>(UpdateConfig::maxChainLength))
      return L::fail("chain: longer than " + std::to_string(UpdateConfig::maxChainLength) + " packages");
    ids.push_back(p->id);
    id = p->nextPackageId;
    // With portal 7, a chain 1, 2 goes on at 7. The portal game's chain must itself end at 99,
    // else 7 is set again and refused as coming back.
    if (id == 0 && p->id != UpdateConfig::GAMEPUBLIC_PACKAGE_ID && portalId) id = *portalId;
  }
  return {std::move(ids), {}};
}

}  // namespace hall
