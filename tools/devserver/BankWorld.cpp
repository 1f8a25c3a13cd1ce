/*
 * Plays the hall server's wallet side from a table of wallets in memory, keyed by account and
 * guarded by one mutex. A request handler first asks the login world who is on the connection,
 * then takes the mutex, finds or makes the wallet, checks the request, changes the wallet and
 * builds the reply frames in sending order. Scripted results set by a test override the normal
 * outcome. The way back to the login world is a hook that writes the wallet's balances and
 * bindings into the account data of a hall login.
 */
#include "tools/devserver/BankWorld.h"

#include <chrono>
#include <cstdio>

#include "tools/devserver/LoginWorld.h"

namespace devserver {
namespace {

using engine::Value;

// Attribute keys of the sync push: operate() sends the first two, exchange() only the gold in
// hand, bind() the remaining four.
constexpr std::int64_t kGoldKey = 10, kBoxKey = 12, kRealNameKey = 20, kAlipayKey = 21, kBankNameKey = 22,
                       kBankKey = 23;

// One attribute of a sync push. Number and text are both present in the record; gold leaves the
// text empty, and a binding passes 0 as its number.
Value item(std::int64_t key, std::int64_t number, std::string text = {}) {
  return Value::record({{"m_syncKeyID", key}, {"m_numberVal", number}, {"m_strVal", std::move(text)}});
}

std::pair<std::string, Value> sync(Value items) {
  return {"CS_H2C_SyncBaseAttr_Nty", Value::record({{"m_syncAttrList", std::move(items)}})};
}

// Whole seconds of the system clock, the unit in which a record's time is kept.
std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Value recordValue(const BankWorld::Record& r) {
  return Value::record(
      {{"m_order", r.order}, {"m_type", r.type}, {"m_money", r.money}, {"m_time", r.time}, {"m_status", r.status}});
}

}  // namespace

// The handlers and the login hook capture this object, so it has to outlive their last call from
// the server or the login world.
BankWorld::BankWorld(DevServer& server, LoginWorld& login) : server_(server), login_(login) {
  Endpoint& hall = server_.hall();
  hall.on("CS_C2H_OperateBank_Req").answer([this](const Received& r) { return operate(r); });
  // A fixed success that stores nothing: withdrawals are still compared with kPassword after a
  // password change.
  hall.on("CS_C2H_SetBankPasswd_Req").reply("CS_H2C_SetBankPasswd_Ack", Value::record({{"m_optCode", 0}}));
  hall.on("CS_C2H_AliPayBind_Req").answer([this](const Received& r) { return bind(r, true); });
  hall.on("CS_C2H_BankBind_Req").answer([this](const Received& r) { return bind(r, false); });
  hall.on("CS_C2H_Exchange2Money_Req").answer([this](const Received& r) { return exchange(r); });
  hall.on("CS_C2H_LoadExchangeCoinOutHist_Req").answer([this](const Received& r) { return records(r); });
  // Lock order: the login world's lock, then this one's (never the reverse).
  login_.setAccountDataHook([this](std::int64_t id, Value& data) {
    std::lock_guard lock(mutex_);
    auto it = wallets_.find(id);
    // An account without a wallet keeps the values the login world put there. A wallet appears
    // through setWallet() or the account's first request that needs one.
    if (it == wallets_.end()) return;
    const Wallet& w = it->second;
    data["m_nGoldCoin"] = w.hand;
    data["m_nBankGoldCoin"] = w.box;
    data["m_strAlipayID"] = w.alipay;
    data["m_strBankID"] = w.bank;
  });
}

// Replaces the whole wallet, so bindings and records missing from the argument are lost. No push
// is sent to a client already connected.
void BankWorld::setWallet(std::int64_t accountId, Wallet wallet) {
  std::lock_guard lock(mutex_);
  wallets_[accountId] = std::move(wallet);
}

// Returns a copy taken under the lock, so a test can read it while the server goes on answering.
// Empty when the account has no wallet yet.
std::optional<BankWorld::Wallet> BankWorld::wallet(std::int64_t accountId) const {
  std::lock_guard lock(mutex_);
  auto it = wallets_.find(accountId);
  if (it == wallets_.end()) return std::nullopt;
  return it->second;
}

// The code isn't used up by a request: it answers each operation until it is replaced or cleared
// with nullopt.
void BankWorld::setBankResult(std::optional<std::int64_t> code) {
  std::lock_guard lock(mutex_);
  bankResult_ = code;
}

void BankWorld::setBindResult(std::optional<std::int64_t> code) {
  std::lock_guard lock(mutex_);
  bindResult_ = code;
}

// Zero and nullopt differ: zero answers an empty list, nullopt goes back to the account's own
// records.
void BankWorld::setScriptedRecords(std::optional<std::size_t> count) {
  std::lock_guard lock(mutex_);
  scriptedRecords_ = count;
}

// Calls into the login world, so it must run before mutex_ is taken; the login hook takes the two
// locks in the opposite order and the threads could deadlock. Without a hall login the id is empty
// and the gold 0.
std::pair<std::optional<std::int64_t>, std::int64_t> BankWorld::who(int connection) const {
  std::optional<std::int64_t> id = login_.hallAccount(connection);
  std::int64_t gold = 0;
  if (id)
    if (auto a = login_.accountById(*id)) gold = a->gold;
  return {id, gold};
}

// The login gold counts only when the wallet is made; from then on the wallet holds the balance.
// The pointer leads into the map, so it may be used only while the caller holds the lock.
BankWorld::Wallet* BankWorld::walletOf(std::optional<std::int64_t> id, std::int64_t startGold) {
  if (!id) return nullptr;
  auto [it, made] = wallets_.try_emplace(*id);
  if (made) it->second.hand = startGold;
  return &it->second;
}

Answer BankWorld::operate(const Received& r) {
  auto [id, gold] = who(r.connection);
  // A request without a type reads as -1 and is refused below instead of passing as a withdrawal,
  // which is type 0.
  const std::int64_t type = r.msgs.getInt("m_optType", -1), amount = r.msgs.getInt("m_nGold");
  auto ack = [&](std::int64_t code) {
    return std::pair<std::string, Value>{"CS_H2C_OperateBank_Ack",
                                         Value::record({{"m_optCode", code},
                                                        {"m_syn", r.msgs.getInt("m_syn")},
                                                        {"m_optType", type},
                                                        {"m_nGold", amount},
                                                        {"m_nDiamond", 0}})};
  };
  std::lock_guard lock(mutex_);
  Wallet* w = walletOf(id, gold);
  // Stands before the checks, so a scripted code answers even a request that would be refused. The
  // wallet may have been made by now, but no balance has moved.
  if (bankResult_) return {{ack(*bankResult_)}};
  if (!w || (type != 0 && type != 1)) return {{ack(-1)}};
  if (type == 0 && r.msgs.getString("m_passwd") != kPassword) return {{ack(kWrongPassword)}};
  // The type only chooses the direction; the transfer below is the same for both. Withdrawing
  // 25000 with 25050 in the box and 12345 in hand leaves 50 and 37345.
  std::int64_t& from = type == 0 ? w->box : w->hand;
  std::int64_t& to = type == 0 ? w->hand : w->box;
  // The whole balance may be moved, as the limit is inclusive here, unlike the client's keypad.
  // Zero and negative amounts are refused; a negative one would reverse the transfer.
  if (amount <= 0 || amount > from) return {{ack(kNotEnough)}};
  from -= amount;
  to += amount;
  return {{ack(0), sync(Value::list({item(kGoldKey, w->hand), item(kBoxKey, w->box)}))}};
}

Answer BankWorld::bind(const Received& r, bool alipay) {
  auto [id, gold] = who(r.connection);
  const std::string account = r.msgs.getString(alipay ? "m_strAliPayId" : "m_strBankId");
  const std::string name = r.msgs.getString("m_strRealName");
  const char* ackName = alipay ? "CS_H2C_AliPayBind_Ack" : "CS_H2C_BankBind_Ack";
  auto ack = [&](std::int64_t code) { return std::pair<std::string, Value>{ackName, Value::record({{"m_nRetCode", code}})}; };
  std::lock_guard lock(mutex_);
  Wallet* w = walletOf(id, gold);
  if (bindResult_) return {{ack(*bindResult_)}};
  if (!w || account.empty() || name.empty()) return {{ack(kBadRequest)}};
  (alipay ? w->alipay : w->bank) = account;
  (alipay ? w->alipayName : w->bankName) = name;
  // Both kinds of binding push all four attributes, so the one not touched is sent again
  // unchanged. There is a single real-name attribute: the Alipay holder's name is used if there is
  // one, else the card holder's.
  Value items = Value::list({Value(item(kRealNameKey, 0, w->alipayName.empty() ? w->bankName : w->alipayName)),
                             item(kAlipayKey, 0, w->alipay), item(kBankNameKey, 0, w->bankName),
                             item(kBankKey, 0, w->bank)});
  return {{sync(std::move(items)), ack(0)}};
}

Answer BankWorld::exchange(const Received& r) {
  auto [id, gold] = who(r.connection);
  const std::int64_t type = r.msgs.getInt("m_type"), coin = r.msgs.getInt("m_coin");
  auto ack = [](std::int64_t code) {
    return std::pair<std::string, Value>{"CS_H2C_Exchange2Money_Ack", Value::record({{"m_ret", code}})};
  };
  std::lock_guard lock(mutex_);
  Wallet* w = walletOf(id, gold);
  if (!w || (type != 1 && type != 2)) return {{ack(kBadRequest)}};
  // Type 1 pays to the Alipay account and type 2 to the bank card; being bound to the other one
  // doesn't help.
  if ((type == 1 ? w->alipay : w->bank).empty()) return {{ack(kBadRequest)}};
  if (coin <= 0 || coin > w->hand) return {{ack(kNotEnough)}};
  w->hand -= coin;
  char order[32];
  // The first order is DH00000001. The counter is shared by all accounts and protected by the lock
  // held here.
  std::snprintf(order, sizeof order, "DH%08lld", static_cast<long long>(nextOrder_++));
  // One gold is one yuan: the money in hundredths is the gold's.
  w->records.push_back(Record{order, type, coin, now(), 1});
  return {{sync(Value::list({item(kGoldKey, w->hand)})), ack(0)}};
}

Answer BankWorld::records(const Received& r) {
  auto [id, gold] = who(r.connection);
  std::lock_guard lock(mutex_);
  Value list = Value::list();
  // Sample records depend on no wallet, so they are answered even without a hall login.
  if (scriptedRecords_) {
    for (std::size_t i = 0; i < *scriptedRecords_; ++i) {
      const auto n = static_cast<std::int64_t>(i);
      // Fields cycle at different lengths to mix the rows: type alternates 1 and 2, status runs 1,
      // 2, 3. Index 3 gives DS100003, type 2, money 13702 and status 1, three hours after the
      // first.
      list.push_back(recordValue(Record{"DS" + std::to_string(100000 + n), 1 + n % 2, 10000 + 1234 * n,
                                        1767225600 + 3600 * n, 1 + n % 3}));
    }
  } else if (Wallet* w = walletOf(id, gold)) {
    for (const Record& rec : w->records) list.push_back(recordValue(rec));
  }
  return {{{"CS_H2C_LoadExchangeCoinOutHist_Ack", Value::record({{"m_vHistory", std::move(list)}})}}};
}

}  // namespace devserver
