#pragma once
// What the local account store keeps: the base of every data object of the
// store file, and the account list with its current record. At most three
// records, oldest first; the current record is shared, not copied, so a
// caller's change to it changes the list it belongs to.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Value.h"

namespace hall {

struct AccountRecord {
  static constexpr const char* kZxr = "zxr";
  static constexpr const char* kWx = "wx";

  std::string account;
  // A login digest (32 hex digits) for "zxr" records once stored; the
  // server's login token for "wx" records.
  std::string password;
  std::int64_t time = 0;
  std::string nick;
  std::string tell;
  std::string loginType = kZxr;
  std::optional<bool> isVisitor;
  std::optional<std::int64_t> accountID;

  // Members never set are left out.
  engine::Value toValue() const;
  // Nothing when the value is not a record with a text account.
  static std::optional<AccountRecord> fromValue(const engine::Value& v);
};

using AccountPtr = std::shared_ptr<AccountRecord>;

class GameData {
 public:
  virtual ~GameData() = default;
  virtual engine::Value getData() const = 0;
  // An absent (null) value changes nothing.
  virtual void updateData(const engine::Value& data) = 0;
};

class AccountData final : public GameData {
 public:
  static constexpr std::size_t kMaxAccounts = 3;

  engine::Value getData() const override;
  void updateData(const engine::Value& data) override;

  // Appends, then drops the oldest record when more than three are kept.
  void addAccount(AccountPtr record);
  void setCurAccount(AccountPtr record) {
    if (record) curAcc_ = std::move(record);
  }
  const AccountPtr& getCurAccount() const { return curAcc_; }
  std::vector<AccountPtr>& accounts() { return data_; }
  const std::vector<AccountPtr>& accounts() const { return data_; }

  // 8 to 18 characters of digits and lower-case letters, at least one of
  // each, drawn from the system's random source.
  static std::string generateGuestPwd();

 private:
  std::vector<AccountPtr> data_;
  AccountPtr curAcc_;
};

}  // namespace hall
