/*
 * Turns calls from the screens into requests to the lobby server and its answers into local bus
 * messages. A request goes out through send() and returns nothing to the caller; the answer
 * arrives later in netMsgHandler, which picks the bus message by name. The constructor needs the
 * context's network to exist already, since it registers the handlers at once, and onDestory
 * withdraws them.
 */
#include "app/hall/exchangeRmb/ExchangeRmbController.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/util/MsgEvent.h"

namespace hall {
namespace {

constexpr std::string_view kLobby = "LOBBY_SERVER";

}  // namespace

ExchangeRmbController::ExchangeRmbController(AppContext& ctx) : ctx_(ctx) {
  TotalController& tc = ctx_.network->dispatcher();
  // The same kAcks list drives removal, so a name added there is also taken away; it needs its own
  // branch in netMsgHandler too, or its messages are dropped silently.
  for (std::string_view name : kAcks)
    tc.registerNetMsgCallback(netOwner_, ConnectionId(kLobby), name,
                              [this](const std::string& n, const engine::Value& msg, std::int64_t) { netMsgHandler(n, msg); });
  registered_ = true;
}

ExchangeRmbController::~ExchangeRmbController() = default;

void ExchangeRmbController::reqAliPayBind(std::string_view account, std::string_view holderName) {
  send("CS_C2H_AliPayBind_Req", {engine::Value(account), engine::Value(holderName)});
}

void ExchangeRmbController::reqBankBind(std::string_view cardNumber, std::string_view holderName) {
  send("CS_C2H_BankBind_Req", {engine::Value(cardNumber), engine::Value(holderName)});
}

// Neither value is checked or scaled here: 50 displayed gold must arrive as 5000.
void ExchangeRmbController::reqExchange2Money(std::int64_t type, std::int64_t coin) {
  send("CS_C2H_Exchange2Money_Req", {engine::Value(type), engine::Value(coin)});
}

void ExchangeRmbController::reqLoadExchangeCoinOutHist() { send("CS_C2H_LoadExchangeCoinOutHist_Req", {}); }

void ExchangeRmbController::send(std::string_view name, const engine::Value::List& values) {
  ctx_.network->connections().send2Server(kLobby, name, values);
}

void ExchangeRmbController::onDestory() {
  // Makes a second call harmless; requests can still be sent afterwards, but their answers no
  // longer reach this object.
  if (!registered_) return;
  TotalController& tc = ctx_.network->dispatcher();
  for (std::string_view name : kAcks) tc.removeNetMsgCallback(netOwner_, ConnectionId(kLobby), name);
  registered_ = false;
}

void ExchangeRmbController::netMsgHandler(const std::string& name, const engine::Value& msg) {
  if (name == "CS_H2C_AliPayBind_Ack") {
    ctx_.bus.sendMsg(MSG_ALIPAYBIND_ACK, msg);
  } else if (name == "CS_H2C_BankBind_Ack") {
    ctx_.bus.sendMsg(MSG_BANKBIND_ACK, msg);
  } else if (name == "CS_H2C_Exchange2Money_Ack") {
    ctx_.bus.sendMsg(MSG_EXCHANGE2MONEY_ACK, msg);
  } else if (name == "CS_H2C_LoadExchangeCoinOutHist_Ack") {
    const engine::Value* list = msg.find("m_vHistory");
    // Listeners get the bare list, not the whole message as with the other three; a missing or
    // wrongly typed history becomes an empty list, so they need no null check.
    ctx_.bus.sendMsg(MSG_EXCHANGECOINOUTHIST, list && list->isList() ? *list : engine::Value::list());
  }
}

}  // namespace hall
