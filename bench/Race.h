#pragma once
// Contenders timed side by side: batches of each alternate, and the median
// batch counts, so a busy machine slows every contender alike and a ratio
// measured in one run holds where absolute times move.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

// Nanoseconds per operation of each contender: `rounds` alternating batches
// of `batch` operations, the median batch of each.
inline std::vector<double> race(const std::vector<std::function<void()>>& contenders, int batch, int rounds) {
  std::vector<std::vector<double>> times(contenders.size());
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t c = 0; c < contenders.size(); ++c) {
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < batch; ++i) contenders[c]();
      std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
      times[c].push_back(took.count() / batch);
    }
  }
  std::vector<double> out;
  for (auto& t : times) {
    std::nth_element(t.begin(), t.begin() + static_cast<long>(t.size() / 2), t.end());
    out.push_back(t[t.size() / 2]);
  }
  return out;
}

}  // namespace bench
