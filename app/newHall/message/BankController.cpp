/*
 * Sends safe-box deposits, withdrawals and password changes to the lobby server and turns its
 * acknowledgements into bus events. Both money directions pass through send, which checks the
 * amounts before anything goes out. Requests do not wait for their result: the answer arrives
 * later in netMsgHandler. The constructor needs ctx.network and ctx.files in place, as it
 * registers the handlers and reads the withdrawal password there.
 */
#include "app/newHall/message/BankController.h"

#include <algorithm>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Log.h"
#include "engine/platform/DataFile.h"

namespace hall {
namespace {

constexpr std::string_view kLobby = "LOBBY_SERVER";

// Both ends are allowed: 0 and 4294967295 pass, -1 and 4294967296 do not.
bool inRange(std::int64_t v) { return v >= 0 && v <= BankController::kMaxHundredths; }

}  // namespace

BankController::BankController(AppContext& ctx) : ctx_(ctx), password_(loadWithdrawPassword(ctx.files)) {
  TotalController& tc = ctx_.network->dispatcher();
  // The callbacks capture this, one reason the class cannot be copied. Both messages share one
  // handler, which tells them apart by name.
  for (std::string_view name : {"CS_H2C_OperateBank_Ack", "CS_H2C_SetBankPasswd_Ack"})
    tc.registerNetMsgCallback(netOwner_, ConnectionId(kLobby), name,
                              [this](const std::string& n, const engine::Value& msg, std::int64_t) { netMsgHandler(n, msg); });
}

std::optional<std::string> BankController::loadWithdrawPassword(const engine::FileUtils& files) {
  std::optional<engine::Value> v = engine::loadDataFile(files, kSettingsModule);
  const engine::Value* p = v && v->isRecord() ? v->find(kPasswordKey) : nullptr;
  // The setting must be a JSON string: a number could not keep a leading zero, as in "024680".
  if (p && p->isString()) {
    const std::string& text = p->asString();
    // The length test also rejects empty text, for which all_of alone would be true.
    if (text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return text;
  }
  // The value stays out of the log: it is a password.
  engine::log::error("BankController: no six-digit", kPasswordKey, "in app/config/bank.json; withdrawals are refused");
  return std::nullopt;
}

bool BankController::saveMoneyToBank(std::int64_t coin, std::int64_t diamond, std::int64_t gameId) {
  return send(kDeposit, coin, diamond, "", gameId);
}

bool BankController::getMoneyFromBank(std::int64_t coin, std::int64_t diamond, std::string_view password,
                                      std::int64_t gameId) {
  return send(kWithdraw, coin, diamond, password, gameId);
}

// Withdraws coins only, with diamonds fixed at 0. The password is checked before the amount, so
// without one even a valid amount is refused.
bool BankController::withdraw(std::int64_t coin, std::int64_t gameId) {
  if (!password_) {
    engine::log::error("BankController: withdrawal refused, no safe-box password configured");
    return false;
  }
  return getMoneyFromBank(coin, 0, *password_, gameId);
}

void BankController::setBankPassWd(std::string_view newPassword, std::string_view oldPasswordOrCode) {
  ctx_.network->connections().send2Server(kLobby, "CS_C2H_SetBankPasswd_Req",
                                          {engine::Value(newPassword), engine::Value(oldPasswordOrCode)});
}

double BankController::getBankCoin() const { return ctx_.player.getBankGoldCoin(); }

// True means the request was handed to the network, not that the server accepted it. One value out
// of range stops the whole request.
bool BankController::send(std::int64_t optType, std::int64_t coin, std::int64_t diamond, std::string_view password,
                          std::int64_t gameId) {
  // The fields are unsigned 32-bit: a value outside would wrap on the wire.
  if (!inRange(coin) || !inRange(diamond) || !inRange(gameId)) {
    engine::log::error("BankController: amount out of range, nothing sent:", coin, diamond, gameId);
    return false;
  }
  ctx_.network->connections().send2Server(
      kLobby, "CS_C2H_OperateBank_Req",
      {engine::Value(optType), engine::Value(coin), engine::Value(diamond), engine::Value(password), engine::Value(gameId)});
  return true;
}

// The events are sent for refusals too, despite SUCCESS in their names, so listeners must read the
// result code in msg. Other message names are ignored.
void BankController::netMsgHandler(const std::string& name, const engine::Value& msg) {
  if (name == "CS_H2C_OperateBank_Ack") {
    ctx_.bus.sendMsg(MSG_BANK_UPDATE_SUCCESS, msg);
  } else if (name == "CS_H2C_SetBankPasswd_Ack") {
    ctx_.bus.sendMsg(MSG_SETBANK_PWD_SUCCESS, msg);
  }
}

}  // namespace hall
