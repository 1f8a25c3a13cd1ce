#pragma once
// The hall server's wallet side: per account the gold in hand and in the
// safe box (hundredths), the bound Alipay account and bank card with their
// holders' names, and the withdrawal records.
//
// Safe box: a withdrawal needs the safe-box password (-19 otherwise), an
// operation over its balance is refused with -11; an accepted one answers 0
// and then pushes attribute-sync keys 10 and 12 (hand and box gold). Each
// binding stores the account, pushes keys 20-23 and then answers 0 (the
// client reads the binding when it hears the answer); an empty account or
// name answers -19. An exchange needs the binding of its target (-19) and
// the gold in hand (-11); it deducts the gold, pushes key 10, answers 0 and
// records a withdrawal under review. The record list answers the account's
// records, or a scripted number of sample ones.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/devserver/DevServer.h"

namespace devserver {

class LoginWorld;

class BankWorld {
 public:
  static constexpr const char* kPassword = "000000";
  static constexpr std::int64_t kWrongPassword = -19, kNotEnough = -11, kBadRequest = -19;
  struct Record {
    std::string order;
    std::int64_t type = 0, money = 0, time = 0, status = 1;
  };
  struct Wallet {
    std::int64_t hand = 0, box = 0;  // hundredths
    std::string alipay, alipayName, bank, bankName;
    std::vector<Record> records;
  };

  BankWorld(DevServer& server, LoginWorld& login);
  BankWorld(const BankWorld&) = delete;
  BankWorld& operator=(const BankWorld&) = delete;

  // An account's wallet as the next hall login reports it.
  void setWallet(std::int64_t accountId, Wallet wallet);
  std::optional<Wallet> wallet(std::int64_t accountId) const;
  // The next safe-box operations answer this code and change nothing.
  void setBankResult(std::optional<std::int64_t> code);
  // The next bindings answer this code and store nothing.
  void setBindResult(std::optional<std::int64_t> code);
  // The record list answers this many sample records instead.
  void setScriptedRecords(std::optional<std::size_t> count);

 private:
  Answer operate(const Received& r);
  Answer bind(const Received& r, bool alipay);
  Answer exchange(const Received& r);
  Answer records(const Received& r);
  // Under the lock: the wallet of the account on the connection, made from
  // the login world's gold at first use; null without a hall login.
  Wallet* walletOf(std::optional<std::int64_t> id, std::int64_t startGold);
  // The account on the connection and its login gold, before the lock.
  std::pair<std::optional<std::int64_t>, std::int64_t> who(int connection) const;

  DevServer& server_;
  LoginWorld& login_;
  mutable std::mutex mutex_;
  std::map<std::int64_t, Wallet> wallets_;
  std::optional<std::int64_t> bankResult_, bindResult_;
  std::optional<std::size_t> scriptedRecords_;
  std::int64_t nextOrder_ = 1;
};

}  // namespace devserver
