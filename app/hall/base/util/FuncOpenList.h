#pragma once
// The function nodes that the hall server opened for this player. Absent
// until the first function-switch notice; each later notice replaces it.
// The login controller writes it; the node accessors and game switches read.
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

namespace hall {

class FuncOpenList {
 public:
  bool arrived() const { return ids_.has_value(); }
  bool contains(std::int64_t id) const { return ids_ && ids_->contains(id); }
  void replace(const std::vector<std::int64_t>& ids) { ids_.emplace(ids.begin(), ids.end()); }

 private:
  std::optional<std::unordered_set<std::int64_t>> ids_;
};

}  // namespace hall
