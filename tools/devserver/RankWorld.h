#pragma once
// The hall server's day's rank lists: 25 ranked players per type with VIP
// levels, avatars (0-6) and frames (0-2). The asking player is 12th in the
// income list (type 1) and not ranked in the single-game list (type 2),
// whoever asks: the answer is for the session, and the request's account
// id is not read. Yesterday's champion and a ranked player's details are
// answered too.
//
// Scripts: every list empty (the player not ranked), answers that name
// type 3, or no answer at all.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Value.h"
#include "tools/devserver/DevServer.h"

namespace devserver {

class RankWorld {
 public:
  enum class Script { Lists, Empty, Type3, Silent };
  static constexpr int kRanked = 25;
  static constexpr std::int64_t kIncomeRank = 12;
  // The player's amount where it is not ranked (hundredths).
  static constexpr std::int64_t kUnrankedAmount = 15000;

  explicit RankWorld(DevServer& server);
  RankWorld(const RankWorld&) = delete;
  RankWorld& operator=(const RankWorld&) = delete;

  void setScript(Script script);
  // "ranks lists|empty|type3|silent" sets the script and says so; any
  // other line is not the rank world's (nothing).
  std::optional<std::string> command(std::string_view line);
  // List requests answered so far, by type.
  int asked(std::int64_t type) const;

  // The entry on a rank (from 1) of a type, as the lists hold it.
  static engine::Value entry(std::int64_t type, int rank);

 private:
  Answer list(const Received& r);
  Answer yesterday(const Received& r);
  Answer detail(const Received& r);

  DevServer& server_;
  mutable std::mutex mutex_;
  Script script_ = Script::Lists;
  int asked_[3] = {0, 0, 0};
};

}  // namespace devserver
