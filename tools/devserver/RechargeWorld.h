#pragma once
// The recharge side of the operator: the hall's order numbers, record list
// and buy check, the pay server's order hand-over "/recharge/pay" and the
// dev pay page "/pay/page". The hand-over accepts an order the hall issued,
// once, for the amount it was issued with, and answers the page's address;
// paying the page (GET "/pay/page?order=N&pay=1") credits the account:
// gold by the order's gold count, the recharged total by the amount and
// the VIP level by its thresholds, pushed to the hall's clients as
// CS_H2C_SyncBaseAttr_Nty. Nothing changes before the page is paid.
//
//   RechargeWorld recharge(server, http, loginWorld);
//   recharge.setOrderResult(-12);                 // the hall refuses orders
//   recharge.setPayScript(PayScript::CodeText99);  // the pay server refuses
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "tools/devserver/DevServer.h"
#include "tools/devserver/HttpDevServer.h"

namespace devserver {

class LoginWorld;

class RechargeWorld {
 public:
  // What "/recharge/pay" answers to an accepted order.
  enum class PayScript { Accept, Status500, Html, CodeText99, Code7, NoData, ScriptData };
  // Keys of the attribute sync (rows of VjoPlayerBaseInfoCfg).
  static constexpr std::int64_t kVipLevelKey = 8, kVipMoneyKey = 9, kGoldKey = 10;
  static constexpr std::int64_t kVipRank[] = {30, 500, 3000, 10000, 30000, 70000};

  RechargeWorld(DevServer& server, HttpDevServer& http, LoginWorld& accounts);
  RechargeWorld(const RechargeWorld&) = delete;
  RechargeWorld& operator=(const RechargeWorld&) = delete;

  // Unset: orders are made (result 0).
  void setOrderResult(std::optional<int> result);
  void setPayScript(PayScript script);
  // Orders issued so far, and those handed over to the pay server.
  std::size_t issued() const;
  std::size_t handedOver() const;
  static std::int64_t vipLevelOf(std::int64_t total);

 private:
  struct Order {
    std::int64_t payRow = 0, amount = 0;
    std::int64_t userId = 0, goldCount = 0;
    bool handedOver = false, paid = false;
  };
  Answer onOrder(const Received& r);
  HttpDevServer::Reply onPay(const HttpReceived& r);
  HttpDevServer::Reply onPage(const HttpReceived& r);

  DevServer& server_;
  HttpDevServer& http_;
  LoginWorld& accounts_;
  mutable std::mutex mutex_;
  std::optional<int> orderResult_;
  PayScript script_ = PayScript::Accept;
  std::uint64_t next_ = 0;
  std::map<std::string, Order> orders_;
  std::map<std::int64_t, std::int64_t> recharged_;  // yuan by account id
};

}  // namespace devserver
