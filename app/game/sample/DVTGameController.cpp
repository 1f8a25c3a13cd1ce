/*
 * Carries one stay at the table from connection to exit. listen() makes sure the protocol is
 * loaded and only then registers its callbacks with the room total controller. A seat message is
 * kept in seat_ and pushed to the scene if there is one. A refused entry or a leave reply clears
 * the game connection and then returns to the hall.
 */
#include "app/game/sample/DVTGameController.h"

#include "app/game/sample/SampleGame.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/Protocol.h"
#include "app/hall/main/control/RoomTotalController.h"
#include "engine/base/Log.h"

namespace hall {

DVTGameController::DVTGameController(SampleGame& game) : game_(game) {}

void DVTGameController::atuoClearGameNetData() {
  if (AppContext& ctx = game_.context(); ctx.roomTotal) ctx.roomTotal->atuoClearGameNetData();
}

// Ownership moves to the game's retired slot, so this object survives the call, and the next
// gameController() makes a new one.
void DVTGameController::releaseInstance() { game_.retire(this); }

// Each load is guarded by a lookup, so calling this again loads nothing twice.
bool DVTGameController::loadProtocol() {
  AppContext& ctx = game_.context();
  if (!ctx.network) return false;
  Protocol& protocol = ctx.network->protocol();
  const int family = SampleGame::protocolFamily();
  // The game's own family of descriptors, once per registry.
  if (!protocol.getGameProtocal(family, SampleGame::kSeatMsg) &&
      (!protocol.loadGameProtocol(SampleGame::kProtocolFile, family) ||
       !protocol.getGameProtocal(family, SampleGame::kSeatMsg))) {
    engine::log::error("DVTGameController: no seat message in", SampleGame::kProtocolFile);
    return false;
  }
  // The codec reads the game connection's frames by the hall's registry: the
  // same file, as a registration, gives it the seat message and its id.
  if (!protocol.getCmdId(SampleGame::kSeatMsg) && !protocol.loadProtocolTemp(SampleGame::kProtocolFile)) return false;
  return protocol.getCmdId(SampleGame::kSeatMsg) && protocol.getProtocal(SampleGame::kSeatMsg);
}

bool DVTGameController::listen() {
  AppContext& ctx = game_.context();
  if (!ctx.roomTotal || !loadProtocol()) return false;
  RoomTotalController& rtc = *ctx.roomTotal;
  // The callbacks hold a bare this, so they must be gone before this controller is destroyed.
  rtc.setNetMsgCallbackByProtocolList(
      {std::string(SampleGame::kSeatMsg)}, [this](const std::string& name, const engine::Value& msgs) { onGameMsg(name, msgs); },
      true);
  rtc.setEnterGameAckHandler([this](const engine::Value& reply) { onEnterAck(reply); });
  rtc.setUserLeftGameAckHandler([this](const engine::Value& reply) { onUserLeftAck(reply); });
  return true;
}

void DVTGameController::leave() {
  if (AppContext& ctx = game_.context(); ctx.roomTotal) ctx.roomTotal->reqUserLeftGameServer();
}

void DVTGameController::onGameMsg(const std::string& name, const engine::Value& msgs) {
  if (name != SampleGame::kSeatMsg) return;
  const std::int64_t account = msgs.getInt("m_accountId");
  const std::int64_t mine = static_cast<std::int64_t>(game_.context().player.getAccountID());
  // Another player's seat: this table shows the player's own only.
  if (account != 0 && account != mine) return;
  // The seat is kept even when no scene exists yet; the scene factory passes it on later.
  seat_ = DragonVsTigerSeat{static_cast<int>(msgs.getInt("m_chairId")), msgs.getString("m_nickName"),
                            msgs.getInt("m_goldCoin")};
  engine::log::print("DVTGameController: seated at chair", seat_->chairId);
  if (auto scene = game_.scene()) scene->setSeat(seat_);
}

void DVTGameController::onEnterAck(const engine::Value& reply) {
  enterResult_ = reply.getInt("m_result");
  // Zero means accepted. Nothing is shown yet, as the seat comes in its own message.
  if (*enterResult_ == 0) return;
  engine::log::warn("DVTGameController: the game server refused the entry:", *enterResult_);
  AppContext& ctx = game_.context();
  ctx.showToast("进入游戏失败，请稍后再试");
  atuoClearGameNetData();
  game_.backToHall();
}

void DVTGameController::onUserLeftAck(const engine::Value& reply) {
  engine::log::print("DVTGameController: left the table:", reply.getInt("m_ret"));
  // Reset first, so a table scene created later does not start with the old seat.
  seat_.reset();
  atuoClearGameNetData();
  game_.backToHall();
}

}  // namespace hall
