#pragma once
// The targeted-update versions an update description announces; the
// update reads them and PointUpdateUtil folds them into its record.
#include <cstdint>
#include <optional>
#include <string>

namespace hall {

struct PointInfo {
  std::int64_t totalv = 0;
  std::string channelv, setv;     // JSON texts: id -> version
  std::optional<std::string> uidv;
};

}  // namespace hall
