#pragma once
// Money units on the wire. Gold travels in hundredths of a gold unit in both
// directions; pay amounts in whole yuan; cash-out records in hundredths of
// a yuan.
#include <cstdint>
#include <optional>

namespace hall {

class MoneyUnits {
 public:
  // 150 on the wire is 1.5 gold.
  static double goldFromWire(std::int64_t hundredths) { return static_cast<double>(hundredths) * 0.01; }
  // 35 gold is sent as 3500, rounded to the nearest hundredth (0.29 is 29,
  // where plain truncation would give 28). Negative, non-finite or amounts
  // beyond the 32-bit unsigned wire field give nullopt: nothing to send.
  static std::optional<std::uint32_t> goldToWire(double gold);
  // Pay amounts are whole yuan and travel as they are.
  static std::optional<std::uint32_t> payToWire(std::int64_t yuan);
  // A cash-out record's m_money, in yuan.
  static double cashOutYuanFromWire(std::int64_t hundredthsOfYuan) {
    return static_cast<double>(hundredthsOfYuan) * 0.01;
  }
};

}  // namespace hall
