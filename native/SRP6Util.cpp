/*
 * Builds the SRP-6 helper for a named group and hash, or returns null.
 */
#include "native/SRP6Util.h"

namespace native {

std::unique_ptr<SRP6Util> SRP6Util::create(std::string_view groupName, std::string_view hashName) {
  auto group = Srp6Group::create(groupName, hashName);
  if (!group) return nullptr;
  return std::make_unique<SRP6Util>(std::move(*group));
}

}  // namespace native
