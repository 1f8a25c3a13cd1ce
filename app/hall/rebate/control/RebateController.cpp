/*
 * Sends the rebate requests to the lobby server, stores each answer and broadcasts that it has
 * come; listeners then fetch the data through the getters. Two pieces of state guard the traffic:
 * settling_ lets one settle request wait at a time, and detailPagesAsked_ counts the detail pages
 * still expected. An answer, a timeout or a closed connection ends the settle wait, and a closed
 * connection also clears the page count.
 */
#include "app/hall/rebate/control/RebateController.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/SocketTCP.h"
#include "app/hall/base/util/MsgNames.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace hall::rebate {
namespace {

using engine::Value;

constexpr std::string_view kLobby = "LOBBY_SERVER";
// netMsgHandler() picks its branch by position in this array, so the order here and the indexes
// there must change together.
constexpr std::string_view kHandled[] = {"CS_H2C_GetRebateInfo_Ack", "CS_H2C_RebateBalance_Ack",
                                         "CS_H2C_GetRebateDetail_Ack", "CS_H2C_LoadRebateBalHist_Ack"};

}  // namespace

RebateController::RebateController(AppContext& ctx) : ctx_(ctx) {
  TotalController& tc = ctx_.network->dispatcher();
  for (std::string_view name : kHandled)
    tc.registerNetMsgCallback(netOwner_, ConnectionId(kLobby), name,
                              [this](const std::string& n, const Value& msg, std::int64_t) { netMsgHandler(n, msg); });
  ctx_.bus.addMsgCallBack(busOwner_, MSG_SOCKET_CONNECTION_EVENT, [this](std::string_view, const MsgArgs& args) {
    // The first argument names the connection and the second the event, so events of other
    // connections leave the waiting state alone.
    if (args.size() >= 2 && args[0] == Value(kLobby) &&
        (args[1] == Value(SocketTCP::EVENT_CLOSED) || args[1] == Value(SocketTCP::EVENT_CLOSE))) {
      // No answer comes on a closed connection.
      endSettle();
      detailPagesAsked_ = 0;
    }
  });
}

void RebateController::reqRebateInfo() {
  (void)ctx_.network->connections().send2Server(kLobby, "CS_C2H_GetRebateInfo_Req");
}

bool RebateController::reqRebateBalanceInfo() {
  if (settling_) return false;
  // Set before sending, so a second call made before the answer is turned away. Without a director
  // there is no timeout, and only an answer or a closed connection ends the wait.
  settling_ = true;
  if (ctx_.director)
    settleTimer_ = ctx_.director->scheduler().scheduleOnce(
        [this, alive = std::weak_ptr<bool>(alive_)](float) {
          // alive_ dies with the controller, so an expired pointer means this must not be touched.
          if (alive.expired()) return;
          engine::log::warn("RebateController: no settle answer in", kSettleTimeout, "s");
          // The timer has just fired; its handle is cleared so endSettle() does not try to cancel
          // it.
          settleTimer_ = {};
          endSettle();
          // The window takes its button back; the totals stay.
          ctx_.bus.sendMsg(MSG_REBATE_BALANCE_DATA_ASK);
        },
        kSettleTimeout);
  (void)ctx_.network->connections().send2Server(kLobby, "CS_C2H_RebateBalance_Req");
  return true;
}

void RebateController::endSettle() {
  settling_ = false;
  if (ctx_.director) ctx_.director->scheduler().unschedule(settleTimer_);
  settleTimer_ = {};
}

void RebateController::reqRebateDetailInfo(std::int64_t page) {
  // Counted before sending, so the answer finds its place whenever it arrives.
  ++detailPagesAsked_;
  (void)ctx_.network->connections().send2Server(kLobby, "CS_C2H_GetRebateDetail_Req", {page});
}

void RebateController::reqRebateRecordInfo() {
  (void)ctx_.network->connections().send2Server(kLobby, "CS_C2H_LoadRebateBalHist_Req");
}

void RebateController::removeRebateDetailDatas() {
  details_ = Value::list();
  detailPagesAsked_ = 0;
}

void RebateController::netMsgHandler(const std::string& name, const Value& msg) {
  if (name == kHandled[0]) {
    rebate_ = msg;
    ctx_.bus.sendMsg(MSG_REBATE_DATA_ASK);
  } else if (name == kHandled[1]) {
    // The wait ends before the broadcast, because the window asks isSettling() while it redraws
    // its button.
    endSettle();
    balance_ = msg;
    ctx_.bus.sendMsg(MSG_REBATE_BALANCE_DATA_ASK);
  } else if (name == kHandled[2]) {
    if (detailPagesAsked_ <= 0) {
      engine::log::print("RebateController: a detail page nobody asked for, dropped");
      return;
    }
    // The count drops even when the answer holds no list, since the request has been answered
    // either way.
    --detailPagesAsked_;
    // Pages are appended, so listeners get every row collected since the last clear, not just the
    // new page.
    if (const Value& list = msg["m_rebateDetails"]; list.isList())
      for (const Value& d : list.asList()) details_.push_back(d);
    ctx_.bus.sendMsg(MSG_REBATE_DETAIL_ASK);
  } else if (name == kHandled[3]) {
    const Value& history = msg["m_vHistory"];
    // Anything but a list is stored as an empty list, so readers can rely on the type.
    records_ = history.isList() ? history : Value::list();
    ctx_.bus.sendMsg(MSG_REBATE_RECORDE_ASK);
  }
}

// The names and owner must match those used at registration for the callbacks to be found.
void RebateController::onDestory() {
  TotalController& tc = ctx_.network->dispatcher();
  for (std::string_view name : kHandled) tc.removeNetMsgCallback(netOwner_, ConnectionId(kLobby), name);
  busOwner_.removeAll();
}

}  // namespace hall::rebate
