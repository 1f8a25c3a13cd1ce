/*
 * Answers the hall's rank requests with made-up data: the day's list, yesterday's champion and the
 * details of one rank. The amounts of listed players come from entry(), which depends only on type
 * and rank, so a list, the player's own row and the details agree without stored state. What is
 * shared is the script and the request counters, both under one mutex. The script is read anew for
 * each request: Silent holds back all three answers, while Empty and Type3 change only the day's
 * list.
 */
#include "tools/devserver/RankWorld.h"

#include <iterator>

namespace devserver {

using engine::Value;

namespace {

constexpr const char* kNicks[] = {"龙城赌神", "幸运星",   "金牌玩家", "一夜暴富", "小财迷",   "牛气冲天", "财源滚滚",
                                  "风清扬",   "大满贯",   "好运来",   "开心果",   "开发玩家", "常胜将军", "锦鲤附体",
                                  "清风徐来", "步步高升", "招财猫",   "夜猫子",   "王者归来", "逍遥游",   "小确幸",
                                  "东方不败", "百战百胜", "稳赢不输", "鸿运当头"};
// entry() indexes the nicknames by rank, so the table must have exactly one name for each rank.
static_assert(std::size(kNicks) == RankWorld::kRanked);

std::int64_t typeOf(const Received& r) { return r.msgs["m_cType"].getInt("m_nRankType"); }

// The same shape as the type record in the requests. It names the list an answer belongs to, with
// fixed values in the other two fields.
Value rankType(std::int64_t type) {
  return Value::record({{"m_nParam1", 0}, {"m_nRankType", type}, {"m_nParam2", 1}});
}

}  // namespace

// The handlers keep this pointer, so the object has to stay alive for as long as the server may
// call them.
RankWorld::RankWorld(DevServer& server) : server_(server) {
  Endpoint& hall = server_.hall();
  hall.on("CS_C2H_GetRankList_Req").answer([this](const Received& r) { return list(r); });
  hall.on("CS_C2H_GetYTDRank_Req").answer([this](const Received& r) { return yesterday(r); });
  hall.on("CS_C2H_QueryRankDetail_Req").answer([this](const Received& r) { return detail(r); });
}

void RankWorld::setScript(Script script) {
  std::lock_guard lock(mutex_);
  script_ = script;
}

// Returns nullopt for a line that is not for this world, so the caller can try another. The verb
// includes its space: "ranks" alone is not taken, "ranks empty" switches the script, and "ranks
// foo" is taken and gives the error text.
std::optional<std::string> RankWorld::command(std::string_view line) {
  constexpr std::string_view verb = "ranks ";
  if (line.substr(0, verb.size()) != verb) return std::nullopt;
  const std::string_view what = line.substr(verb.size());
  const std::pair<std::string_view, Script> scripts[] = {
      {"lists", Script::Lists}, {"empty", Script::Empty}, {"type3", Script::Type3}, {"silent", Script::Silent}};
  for (auto [name, script] : scripts)
    if (what == name) {
      setScript(script);
      return "ok: rank lists answer " + std::string(name);
    }
  return std::string("error: ranks takes lists, empty, type3 or silent");
}

// Accepts the same range 0 to 2 that list() counts. Other types read as 0 instead of reaching past
// the array.
int RankWorld::asked(std::int64_t type) const {
  std::lock_guard lock(mutex_);
  return type >= 0 && type < 3 ? asked_[type] : 0;
}

// The rank starts at 1 and must not exceed kRanked, since it indexes the nicknames. Any type but 1
// gets the single-game amounts. Those fall from 1234500 to 1234500 - 24 * 38700 = 305700 at rank
// 25, so they stay positive.
Value RankWorld::entry(std::int64_t type, int rank) {
  const int i = rank - 1;
  // Income counts the day's net winnings, the other list one game's.
  const std::int64_t top = type == 1 ? 8888800 : 1234500, step = type == 1 ? 271300 : 38700;
  return Value::record({{"m_strNick", kNicks[i]},
                        {"m_nVal", top - step * i},
                        {"m_nVipLevel", (kRanked - i) % 10},
                        {"m_nAvatarId", i % 7},
                        {"m_nFrameId", i % 3}});
}

Answer RankWorld::list(const Received& r) {
  const std::int64_t asked = typeOf(r);
  std::lock_guard lock(mutex_);
  // Counted before the script is looked at, so a test can wait for a request that will get no
  // answer.
  if (asked >= 0 && asked < 3) ++asked_[asked];
  if (script_ == Script::Silent) return {};
  const bool empty = script_ == Script::Empty;
  // Type3 puts 3 into the answer whatever was asked. As 3 is neither list, the users stay empty
  // and the player unranked.
  const std::int64_t type = script_ == Script::Type3 ? 3 : asked;
  Value::List users;
  if (!empty && (type == 1 || type == 2))
    for (int rank = 1; rank <= kRanked; ++rank) users.push_back(entry(type, rank));
  // Only the income list ranks the player. The amount is taken from entry() for that same rank, so
  // the player's own row matches the row in the list.
  const bool ranked = !empty && type == 1;
  return {{{"CS_H2C_GetRankList_Ack",
            Value::record({{"m_userList", Value(std::move(users))},
                           {"m_myRank", ranked ? kIncomeRank : 0},
                           {"m_myRankResNum", ranked ? entry(1, kIncomeRank).getInt("m_nVal") : kUnrankedAmount},
                           {"m_cType", rankType(type)}})}}};
}

Answer RankWorld::yesterday(const Received& r) {
  const std::int64_t type = typeOf(r);
  std::lock_guard lock(mutex_);
  if (script_ == Script::Silent) return {};
  // The champion is the first entry of the asked list, and a type other than 2 falls back to
  // income. The type sent back is still the one asked for.
  return {{{"CS_H2C_GetYTDRank_Ack", Value::record({{"m_champion", entry(type == 2 ? 2 : 1, 1)},
                                                    {"m_myRank", type == 1 ? 7 : 0},
                                                    {"m_myRankResNum", type == 1 ? 654300 : kUnrankedAmount},
                                                    {"m_cType", rankType(type)}})}}};
}

Answer RankWorld::detail(const Received& r) {
  const std::int64_t type = typeOf(r);
  const std::int64_t rank = r.msgs.getInt("m_nRankIdx");
  std::lock_guard lock(mutex_);
  if (script_ == Script::Silent) return {};
  // Checked on the full 64-bit value before the rank is narrowed to int for entry(). An unknown
  // rank or type is still answered, with empty lists, account 0 and return code -1.
  const bool known = rank >= 1 && rank <= kRanked && (type == 1 || type == 2);
  Value games = known ? Value::list({100000, 500000}) : Value::list();
  // The two amounts add up to the rank's amount in the list. Rank 3 of type 2 has 1234500 - 2 *
  // 38700 = 1157100, split into 1057100 and 100000.
  Value amounts = known ? Value::list({entry(type, static_cast<int>(rank)).getInt("m_nVal") - 100000, 100000})
                        : Value::list();
  return {{{"CS_H2C_QueryRankDetail_Ack", Value::record({{"m_cType", rankType(type)},
                                                         {"m_nRankIdx", rank},
                                                         {"m_nAccountId", known ? 20000 + rank : 0},
                                                         {"m_gIdList", std::move(games)},
                                                         {"m_resNumList", std::move(amounts)},
                                                         {"m_time", 1766800000},
                                                         {"m_nRetCode", known ? 0 : -1}})}}};
}

}  // namespace devserver
