#pragma once
// The hall server's promotion rebate: 19 invited players (8 a page), rebates
// of 9 game kinds (one the room table does not know) and 10 settlements in
// the history. A settle moves what can be taken now into the total and the
// history, so a second settle takes 0.
//
// Scripts: a world of exactly `players` invited players, or no answer to
// the settle.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Value.h"
#include "tools/devserver/DevServer.h"

namespace devserver {

class RebateWorld {
 public:
  static constexpr int kPlayers = 19, kPageSize = 8, kGames = 9, kHistory = 10;
  static constexpr std::int64_t kTakeAward = 350, kHistoryAward = 12800;
  static constexpr std::int64_t kUnknownGame = 999;

  explicit RebateWorld(DevServer& server);
  RebateWorld(const RebateWorld&) = delete;
  RebateWorld& operator=(const RebateWorld&) = delete;

  void setPlayers(int players);
  void setSilentSettle(bool silent);
  // "rebate players N|silent|answer"; nothing for another world's line.
  std::optional<std::string> command(std::string_view line);

  static engine::Value player(int i);

 private:
  Answer info(const Received& r);
  Answer settle(const Received& r);
  Answer detail(const Received& r);
  Answer history(const Received& r);

  DevServer& server_;
  mutable std::mutex mutex_;
  int players_ = kPlayers;
  bool silentSettle_ = false;
  std::int64_t take_ = kTakeAward, total_ = kHistoryAward;
  std::vector<engine::Value> history_;
};

}  // namespace devserver
