/*
 * Answers the client's four rebate requests from a small state in memory: a player count, the
 * award that can be taken, the total and the list of settlements. The constructor fills the
 * history and registers one handler per request; the handlers hold a pointer to the world, so the
 * server must stop before the world is destroyed. Of the requests only a settle changes anything,
 * and the info and history asked afterwards show the result. Handlers run on the server's thread
 * while tests and commands change the scripts from theirs, so the state is read and written under
 * one mutex.
 */
#include "tools/devserver/RebateWorld.h"

#include <algorithm>
#include <charconv>

namespace devserver {

using engine::Value;

namespace {

// The empty fifth name lets the client show its placeholder. Numbers past the end start again from
// the first name, so a world may hold more players than there are names.
constexpr const char* kNicks[] = {"小明", "阿强", "金牌推广", "好运来", "", "风清扬", "开心果", "夜猫子", "锦鲤附体",
                                  "步步高升", "招财猫", "逍遥游", "小确幸", "东方不败", "稳赢不输", "鸿运当头",
                                  "大满贯", "王者归来", "清风徐来"};
// Game kinds of the room table, and one it does not know.
constexpr std::int64_t kKinds[] = {106, 105, 124, 181, 141, 151, 101, 161, RebateWorld::kUnknownGame};
// info() reads one kind for each of the kGames entries, so a shorter table would be read past its
// end.
static_assert(std::size(kKinds) == RebateWorld::kGames);

// Counts back in days: each higher i is 86400 s older with an order number one higher. A negative
// i is newer than entry 0, which settle() uses for its new entry.
Value settlement(int i, std::int64_t coin) {
  return Value::record({{"m_order", "RB2026" + std::to_string(100000 + i)},
                        {"m_time", 1766800000 - 86400 * i},
                        {"m_rebateCoin", coin}});
}

}  // namespace

RebateWorld::RebateWorld(DevServer& server) : server_(server) {
  // Ten settlements of 1280 add up to kHistoryAward, 12800, so the total and the history agree
  // from the start. settle() keeps it so by adding the same amount to both.
  for (int i = 0; i < kHistory; ++i) history_.push_back(settlement(i, 1280));
  Endpoint& hall = server_.hall();
  hall.on("CS_C2H_GetRebateInfo_Req").answer([this](const Received& r) { return info(r); });
  hall.on("CS_C2H_RebateBalance_Req").answer([this](const Received& r) { return settle(r); });
  hall.on("CS_C2H_GetRebateDetail_Req").answer([this](const Received& r) { return detail(r); });
  hall.on("CS_C2H_LoadRebateBalHist_Req").answer([this](const Received& r) { return history(r); });
}

// Depends on the number alone and touches no state, so it needs no lock and tests can compare a
// received row with it. Player 4, for example, has 500055 gold and is offline.
Value RebateWorld::player(int i) {
  return Value::record({{"m_nickName", kNicks[i % std::size(kNicks)]},
                        {"m_goldCoin", 100000 * (i + 1) + 55},
                        {"m_onlineState", i % 3 == 0 ? 1 : 0}});
}

void RebateWorld::setPlayers(int players) {
  std::lock_guard lock(mutex_);
  players_ = players;
}

void RebateWorld::setSilentSettle(bool silent) {
  std::lock_guard lock(mutex_);
  silentSettle_ = silent;
}

std::optional<std::string> RebateWorld::command(std::string_view line) {
  constexpr std::string_view verb = "rebate ";
  // The space belongs to the verb, so a bare "rebate" is left to others like any foreign line.
  // Once the verb matches, an unknown rest is answered with an error text.
  if (line.substr(0, verb.size()) != verb) return std::nullopt;
  const std::string_view what = line.substr(verb.size());
  if (what == "silent") setSilentSettle(true);
  else if (what == "answer") setSilentSettle(false);
  else if (what.starts_with("players ")) {
    int n = 0;
    const std::string_view digits = what.substr(8);
    // Text that does not start with a number, a number too large for int and a negative one all
    // give the error and leave the player count as it was.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), n).ec != std::errc() || n < 0)
      return std::string("error: rebate players takes a count");
    setPlayers(n);
  } else {
    return std::string("error: rebate takes players N, silent or answer");
  }
  return "ok: rebate " + std::string(what);
}

Answer RebateWorld::info(const Received&) {
  std::lock_guard lock(mutex_);
  Value::List games;
  for (int i = 0; i < kGames; ++i)
    games.push_back(Value::record({{"m_gameHeadId", kKinds[i]}, {"m_rebateDirect", 100 * (i + 1)}, {"m_award", 10 * (i + 1)}}));
  return {{{"CS_H2C_GetRebateInfo_Ack",
            Value::record({{"m_historyAward", total_}, {"m_takeAward", take_}, {"m_rebates", Value(std::move(games))}})}}};
}

Answer RebateWorld::settle(const Received&) {
  std::lock_guard lock(mutex_);
  // An empty answer sends nothing, and the return comes before any change, so the award can still
  // be taken later.
  if (silentSettle_) return {};
  if (take_ > 0) {
    // The amount is recorded and added before it is cleared. With 10 entries the number is -1 - 10
    // = -11, giving order RB202699989, and the entry goes to the front because the list runs from
    // newest to oldest. With nothing to take no entry is made, but the totals are still answered.
    history_.insert(history_.begin(), settlement(-1 - static_cast<int>(history_.size()), take_));
    total_ += take_;
    take_ = 0;
  }
  return {{{"CS_H2C_RebateBalance_Ack", Value::record({{"m_historyAward", total_}, {"m_takeAward", take_}})}}};
}

Answer RebateWorld::detail(const Received& r) {
  // Page 0 and negative pages are read as page 1, so the first index is never below 0.
  const std::int64_t page = std::max<std::int64_t>(1, r.msgs.getInt("m_nPage"));
  std::lock_guard lock(mutex_);
  Value::List list;
  // Page 3 of 19 players runs from 16 to min(19, 24) and holds 3. Page 4 would start at 24, so its
  // list is empty but is still sent.
  for (std::int64_t i = (page - 1) * kPageSize; i < std::min<std::int64_t>(players_, page * kPageSize); ++i)
    list.push_back(player(static_cast<int>(i)));
  return {{{"CS_H2C_GetRebateDetail_Ack", Value::record({{"m_rebateDetails", Value(std::move(list))}})}}};
}

Answer RebateWorld::history(const Received&) {
  std::lock_guard lock(mutex_);
  Value::List list(history_.begin(), history_.end());
  return {{{"CS_H2C_LoadRebateBalHist_Ack", Value::record({{"m_vHistory", Value(std::move(list))}})}}};
}

}  // namespace devserver
