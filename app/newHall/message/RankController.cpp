/*
 * Registers for three rank answers on the hall connection and acts on one of them, the day's list.
 * The type inside an answer picks the slot it replaces, and the bus message goes out after that.
 * Requests go straight to the hall connection and keep no state, so an answer is not matched to a
 * request.
 */
#include "app/newHall/message/RankController.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/MsgNames.h"

namespace hall::message {
namespace {

constexpr std::string_view kLobby = "LOBBY_SERVER";
constexpr std::string_view kHandled[] = {"CS_H2C_GetRankList_Ack", "CS_H2C_GetYTDRank_Ack",
                                         "CS_H2C_QueryRankDetail_Ack"};

}  // namespace

// The callbacks capture this, so the controller has to stay alive while they are registered.
RankController::RankController(AppContext& ctx) : ctx_(ctx) {
  TotalController& tc = ctx_.network->dispatcher();
  for (std::string_view name : kHandled)
    tc.registerNetMsgCallback(netOwner_, ConnectionId(kLobby), name,
                              [this](const std::string& n, const engine::Value& msg, std::int64_t) { netMsgHandler(n, msg); });
}

void RankController::reqTdRankList(const engine::Value& rankType, std::int64_t accountId) {
  (void)ctx_.network->connections().send2Server(kLobby, "CS_C2H_GetRankList_Req", {rankType, accountId});
}

void RankController::reqYTDRankList(const engine::Value& rankType, std::int64_t accountId) {
  (void)ctx_.network->connections().send2Server(kLobby, "CS_C2H_GetYTDRank_Req", {rankType, accountId});
}

void RankController::reqRankDetail(const engine::Value& rankType, std::int64_t rank) {
  (void)ctx_.network->connections().send2Server(kLobby, "CS_C2H_QueryRankDetail_Req", {rankType, rank});
}

// A missing or non-numeric type gives 0, which is neither kIncome nor kSingleGame, so
// netMsgHandler drops such an answer.
std::int64_t RankController::rankTypeOf(const engine::Value& answer) {
  const engine::Value* type = answer.find("m_cType");
  const engine::Value* kind = type ? type->find("m_nRankType") : nullptr;
  return kind && kind->isNumber() ? kind->asInt() : 0;
}

void RankController::netMsgHandler(const std::string& name, const engine::Value& msg) {
  if (name != "CS_H2C_GetRankList_Ack") return;
  const std::int64_t type = rankTypeOf(msg);
  if (type == kSingleGame) phone_ = msg;
  else if (type == kIncome) income_ = msg;
  else return;
  ctx_.bus.sendMsg(MSG_TODAY_RANK_ASK, {msg});
}

// Walks the same name table as the constructor, so a name added there is also removed here.
void RankController::onDestory() {
  TotalController& tc = ctx_.network->dispatcher();
  for (std::string_view name : kHandled) tc.removeNetMsgCallback(netOwner_, ConnectionId(kLobby), name);
}

}  // namespace hall::message
