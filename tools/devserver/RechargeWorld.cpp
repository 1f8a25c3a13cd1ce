/*
 * Takes each order through three handlers that share one map keyed by the order number: onOrder
 * inserts it, onPay fills in the user and gold count and sets handedOver, onPage books it and sets
 * paid. The last two refuse an order that has not passed the step before, and neither flag is ever
 * cleared, so an order is booked at most once. One mutex guards the orders, the totals and the
 * scripted results.
 */
#include "tools/devserver/RechargeWorld.h"

#include <utility>
#include <vector>

#include "tools/devserver/LoginWorld.h"

namespace devserver {

using engine::Value;

namespace {

constexpr const char* kJson = "application/json";

HttpDevServer::Reply json(const Value& v) { return {200, v.dump(), kJson}; }

Value syncItem(std::int64_t key, std::int64_t number) {
  return Value::record({{"m_syncKeyID", key}, {"m_numberVal", number}, {"m_strVal", ""}});
}

}  // namespace

RechargeWorld::RechargeWorld(DevServer& server, HttpDevServer& http, LoginWorld& accounts)
    : server_(server), http_(http), accounts_(accounts) {
  Endpoint& hall = server_.hall();
  // The handlers capture this, so the object has to outlive the last request either server passes
  // to them.
  hall.on("CS_Recharge_Order_Req").answer([this](const Received& r) { return onOrder(r); });
  hall.on("CS_Recharge_List_Req")
      .reply("CS_Recharge_List_Ack", Value::record({{"m_nType", 0}, {"m_lItemList", Value::list()}}));
  hall.on("CS_C2H_mall_buy_check_Req").reply("CS_H2C_mall_buy_check_Ack", Value::record({{"m_nOpCode", 0}}));
  http_.route("POST", "/recharge/pay", [this](const HttpReceived& r) { return onPay(r); });
  http_.route("GET", "/pay/page", [this](const HttpReceived& r) { return onPage(r); });
}

void RechargeWorld::setOrderResult(std::optional<int> result) {
  std::lock_guard lock(mutex_);
  orderResult_ = result;
}

void RechargeWorld::setPayScript(PayScript script) {
  std::lock_guard lock(mutex_);
  script_ = script;
}

std::size_t RechargeWorld::issued() const {
  std::lock_guard lock(mutex_);
  return orders_.size();
}

std::size_t RechargeWorld::handedOver() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& [number, o] : orders_) n += o.handedOver;
  return n;
}

// Counts the thresholds reached, so a total equal to one already has its level: 29 gives 0, 30
// gives 1, 500 gives 2, and 70000 or more stays at 6.
std::int64_t RechargeWorld::vipLevelOf(std::int64_t total) {
  std::int64_t level = 0;
  for (std::int64_t need : kVipRank)
    if (total >= need) ++level;
  return level;
}

Answer RechargeWorld::onOrder(const Received& r) {
  std::lock_guard lock(mutex_);
  if (orderResult_ && *orderResult_ != 0)
    return {{{"CS_Recharge_Order_Ack", Value::record({{"m_nResult", *orderResult_}, {"m_sOrder", ""}})}}};
  // The counter moves only for orders that are made and no number comes twice, so the insert below
  // never replaces an order. The first is DEV1000001.
  std::string number = "DEV" + std::to_string(1000000 + ++next_);
  Order o;
  o.payRow = r.msgs.getInt("m_nType");
  o.amount = r.msgs.getInt("m_nAmount");
  orders_[number] = o;
  return {{{"CS_Recharge_Order_Ack", Value::record({{"m_nResult", 0}, {"m_sOrder", number}})}}};
}

HttpDevServer::Reply RechargeWorld::onPay(const HttpReceived& r) {
  std::optional<Value> in = Value::parseJson(r.body);
  if (!in || !in->isRecord()) return json(Value::record({{"code", -1}}));
  std::lock_guard lock(mutex_);
  auto it = orders_.find(in->getString("orderNO"));
  // A missing payAmount or payType reads as -1, so it can't pass for an order whose own value is
  // 0.
  if (it == orders_.end() || it->second.handedOver || in->getInt("payAmount", -1) != it->second.amount ||
      in->getInt("payType", -1) != it->second.payRow)
    return json(Value::record({{"code", -1}}));
  // The scripted failures return before handedOver is set, so the same order can be handed over
  // again once the script is back to Accept.
  switch (script_) {
    case PayScript::Status500: return {500, "internal error", "text/plain"};
    case PayScript::Html: return {200, "<html><body>maintenance</body></html>", "text/html"};
    case PayScript::CodeText99: return json(Value::record({{"code", "-99"}}));
    case PayScript::Code7: return json(Value::record({{"code", 7}}));
    case PayScript::NoData: return json(Value::record({{"code", 0}}));
    case PayScript::ScriptData: return json(Value::record({{"code", 0}, {"data", "javascript:alert(1)"}}));
    case PayScript::Accept: break;
  }
  Order& o = it->second;
  o.handedOver = true;
  o.userId = in->getInt("userID");
  o.goldCount = in->getInt("itemCount");
  return json(Value::record({{"code", 0}, {"data", http_.url("/pay/page?order=" + it->first)}}));
}

HttpDevServer::Reply RechargeWorld::onPage(const HttpReceived& r) {
  auto param = [&](const char* key) {
    auto p = r.params.find(key);
    return p == r.params.end() ? std::string() : p->second;
  };
  const std::string number = param("order");
  std::vector<Value> items;
  {
    std::lock_guard lock(mutex_);
    auto it = orders_.find(number);
    if (it == orders_.end() || !it->second.handedOver)
      return {404, "<html><body>no such order</body></html>", "text/html"};
    Order& o = it->second;
    if (param("pay") != "1")
      return {200,
              "<html><body>dev pay page: " + std::to_string(o.amount) + " yuan <a href=\"/pay/page?order=" + number +
                  "&pay=1\">pay</a></body></html>",
              "text/html"};
    if (o.paid) return {200, "<html><body>paid already</body></html>", "text/html"};
    o.paid = true;
    // addGold runs with mutex_ held, so it must not call back into this class: the mutex is not
    // recursive. An itemCount of 6 adds 600.
    std::optional<std::int64_t> gold = accounts_.addGold(o.userId, o.goldCount * 100);
    // A user's first payment creates the entry at 0. Payments of 30 and then 470 bring the total
    // to 500 and the level to 2.
    std::int64_t& total = recharged_[o.userId];
    total += o.amount;
    if (gold) items.push_back(syncItem(kGoldKey, *gold));
    items.push_back(syncItem(kVipMoneyKey, total));
    items.push_back(syncItem(kVipLevelKey, vipLevelOf(total)));
  }
  Value list = Value::list();
  for (auto& item : items) list.push_back(std::move(item));
  // The lock's block has ended by now, so the push does not hold up the other handlers.
  server_.hall().push("CS_H2C_SyncBaseAttr_Nty", Value::record({{"m_syncAttrList", list}}));
  return {200, "<html><body>paid</body></html>", "text/html"};
}

}  // namespace devserver
