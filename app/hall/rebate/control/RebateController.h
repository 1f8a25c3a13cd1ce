#pragma once
// RebateController (GlobalRebateController, module
// "app.hall.rebate.control.RebateController"): the client of the
// promotion rebate on the hall server. It sends four requests, keeps the
// last answers as they came (amounts as the server counts them) and tells
// the rebate window by broadcast; the server computes everything.
//
// Totals change only by the settle answer, and one settle waits at a time:
// a second ask before the answer, or within kSettleTimeout seconds without
// one, sends nothing. Detail pages are kept only while one is asked for,
// so a page that arrives after its window closed never stands first in the
// next window's list.
#include <cstdint>
#include <memory>
#include <string>

#include "app/hall/base/network/NetMsgCallbacks.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Value.h"

namespace hall {
struct AppContext;
}

namespace hall::rebate {

class RebateController {
 public:
  static constexpr double kSettleTimeout = 10.0;

  explicit RebateController(AppContext& ctx);
  RebateController(const RebateController&) = delete;
  RebateController& operator=(const RebateController&) = delete;

  void reqRebateInfo();
  // False when a settle already waits (nothing sent).
  bool reqRebateBalanceInfo();
  void reqRebateDetailInfo(std::int64_t page);
  void reqRebateRecordInfo();

  const engine::Value& getRebateDatas() const { return rebate_; }
  const engine::Value& getRebateBalanceDatas() const { return balance_; }
  const engine::Value& getRebateDetailDatas() const { return details_; }
  const engine::Value& getRebateRecordDatas() const { return records_; }
  void removeRebateDatas() { rebate_ = engine::Value::record(); }
  void removeRebateBalanceDatas() { balance_ = engine::Value::record(); }
  // Also forgets the pages asked for: their answers are no one's now.
  void removeRebateDetailDatas();
  void removeRebateRecordDatas() { records_ = engine::Value::list(); }

  bool isSettling() const { return settling_; }
  void netMsgHandler(const std::string& name, const engine::Value& msg);
  void onDestory();

 private:
  void endSettle();

  AppContext& ctx_;
  engine::Value rebate_ = engine::Value::record();
  engine::Value balance_ = engine::Value::record();
  engine::Value details_ = engine::Value::list();
  engine::Value records_ = engine::Value::list();
  int detailPagesAsked_ = 0;
  bool settling_ = false;
  engine::TimerHandle settleTimer_{};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  MsgOwner busOwner_;
  NetMsgOwner netOwner_;
};

}  // namespace hall::rebate
