#pragma once
// BankController (GlobalBankController): the safe box's client on the hall
// connection. Made by the first login controller and kept for the run, with
// its two handlers registered the whole time. It keeps no balances: the
// server moves them with its account-data and attribute-sync pushes, and an
// acknowledgement only brings a result code, passed on whole as
// MSG_BANK_UPDATE_SUCCESS or MSG_SETBANK_PWD_SUCCESS.
//
// Every withdrawal carries the deployment's safe-box password (setting
// BANK_WITHDRAW_PASSWORD of app/config/bank.json, six digits), read once
// here; while it is missing or malformed, withdrawals are refused and
// logged, and the password itself never reaches a log line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/network/NetMsgCallbacks.h"
#include "engine/base/Value.h"

namespace engine {
class FileUtils;
}

namespace hall {

struct AppContext;

class BankController {
 public:
  static constexpr std::string_view kSettingsModule = "app.config.bank";
  static constexpr std::string_view kPasswordKey = "BANK_WITHDRAW_PASSWORD";
  // Server units (hundredths) that fit the unsigned 32-bit amount fields.
  static constexpr std::int64_t kMaxHundredths = 4294967295;
  enum OptType : std::int64_t { kWithdraw = 0, kDeposit = 1 };

  explicit BankController(AppContext& ctx);
  BankController(const BankController&) = delete;
  BankController& operator=(const BankController&) = delete;

  // The six-digit password of the settings file, if it has a usable one.
  static std::optional<std::string> loadWithdrawPassword(const engine::FileUtils& files);

  // Amounts in server units; false when nothing was sent.
  bool saveMoneyToBank(std::int64_t coin, std::int64_t diamond, std::int64_t gameId = 0);
  bool getMoneyFromBank(std::int64_t coin, std::int64_t diamond, std::string_view password, std::int64_t gameId = 0);
  // A withdrawal with the configured password.
  bool withdraw(std::int64_t coin, std::int64_t gameId = 0);
  void setBankPassWd(std::string_view newPassword, std::string_view oldPasswordOrCode = {});
  // Displayed gold in the safe box.
  double getBankCoin() const;
  // The player record keeps no safe-box diamonds.
  double getBankDiamond() const { return 0; }
  bool hasWithdrawPassword() const { return password_.has_value(); }

  void netMsgHandler(const std::string& name, const engine::Value& msg);

 private:
  bool send(std::int64_t optType, std::int64_t coin, std::int64_t diamond, std::string_view password,
            std::int64_t gameId);

  AppContext& ctx_;
  NetMsgOwner netOwner_;
  std::optional<std::string> password_;
};

}  // namespace hall
