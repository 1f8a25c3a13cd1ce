#pragma once
// RankController (GlobalRankController, module
// "app.newHall.message.RankController"): the client of the day's rank lists
// on the hall server. It asks for a list, keeps the last answer of each
// type whole, as it arrived, and announces each kept answer with
// MSG_TODAY_RANK_ASK, after keeping it, so a listener reads the new one
// through the getters. Type 1 is the day's net winnings, type 2 the day's
// biggest single win; answers of any other type are dropped.
//
// Made by the first login controller and kept for the run; its three
// registrations stay across logouts. Yesterday's list and a ranked
// player's details are asked for by nobody in this build, and their
// answers are dropped.
#include <cstdint>

#include "app/hall/base/network/NetMsgCallbacks.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/base/Value.h"

namespace hall {
struct AppContext;
}

namespace hall::message {

class RankController final : public hall::RankController {
 public:
  static constexpr std::int64_t kIncome = 1, kSingleGame = 2;

  explicit RankController(AppContext& ctx);
  RankController(const RankController&) = delete;
  RankController& operator=(const RankController&) = delete;

  // rankType: {0, type, 1}. A send without a hall connection is dropped.
  void reqTdRankList(const engine::Value& rankType, std::int64_t accountId) override;
  void reqYTDRankList(const engine::Value& rankType, std::int64_t accountId);
  void reqRankDetail(const engine::Value& rankType, std::int64_t rank);

  void netMsgHandler(const std::string& name, const engine::Value& msg);

  // The kept answers themselves; an empty record before the first answer
  // and after a removal.
  const engine::Value& getTdIncomeRankDatas() const { return income_; }
  const engine::Value& getTdPhoneRankDatas() const { return phone_; }
  void removeTdIncomeRankDatas() { income_ = engine::Value::record(); }
  void removeTdPhoneRankDatas() { phone_ = engine::Value::record(); }

  // Drops the three registrations.
  void onDestory();

  // The type an answer names (m_nRankType of m_cType); 0 when absent.
  static std::int64_t rankTypeOf(const engine::Value& answer);

 private:
  AppContext& ctx_;
  engine::Value income_ = engine::Value::record();
  engine::Value phone_ = engine::Value::record();
  NetMsgOwner netOwner_;
};

}  // namespace hall::message
