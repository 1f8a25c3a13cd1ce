#pragma once
// ExchangeRmbController (g_ExchangeRmbController): the exchange's client on
// the hall connection: binding an Alipay account or a bank card, exchanging
// gold for money on the bound account, and loading the withdrawal records.
// Made by the first login controller and kept for the run. It keeps no
// state of a request: each acknowledgement is passed on once, whatever its
// code; the bound accounts reach the player record only through the
// server's pushes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/hall/base/network/NetMsgCallbacks.h"
#include "engine/base/Value.h"

namespace hall {

struct AppContext;

class ExchangeRmbController {
 public:
  enum Target : std::int64_t { kAlipay = 1, kBankCard = 2 };
  static constexpr std::array<std::string_view, 4> kAcks = {
      "CS_H2C_AliPayBind_Ack", "CS_H2C_BankBind_Ack", "CS_H2C_Exchange2Money_Ack",
      "CS_H2C_LoadExchangeCoinOutHist_Ack"};

  explicit ExchangeRmbController(AppContext& ctx);
  ~ExchangeRmbController();
  ExchangeRmbController(const ExchangeRmbController&) = delete;
  ExchangeRmbController& operator=(const ExchangeRmbController&) = delete;

  // Each sends its values as given: the screens check them.
  void reqAliPayBind(std::string_view account, std::string_view holderName);
  void reqBankBind(std::string_view cardNumber, std::string_view holderName);
  // coin in server units (displayed gold × 100).
  void reqExchange2Money(std::int64_t type, std::int64_t coin);
  void reqLoadExchangeCoinOutHist();

  // Takes the four handlers away.
  void onDestory();
  void netMsgHandler(const std::string& name, const engine::Value& msg);

 private:
  void send(std::string_view name, const engine::Value::List& values);

  AppContext& ctx_;
  NetMsgOwner netOwner_;
  bool registered_ = false;
};

}  // namespace hall
