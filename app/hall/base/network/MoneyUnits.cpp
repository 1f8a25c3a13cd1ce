/*
 * Converts amounts to 32-bit wire fields, refusing those that do not fit.
 */
#include "app/hall/base/network/MoneyUnits.h"

#include <cmath>
#include <limits>

namespace hall {

std::optional<std::uint32_t> MoneyUnits::goldToWire(double gold) {
  if (!std::isfinite(gold) || gold < 0) return std::nullopt;
  const double hundredths = std::round(gold * 100.0);
  // Checked before the cast, since converting a double beyond the target's range is undefined;
  // 4294967295 itself is exact in a double and passes.
  if (hundredths > static_cast<double>(std::numeric_limits<std::uint32_t>::max())) return std::nullopt;
  return static_cast<std::uint32_t>(hundredths);
}

std::optional<std::uint32_t> MoneyUnits::payToWire(std::int64_t yuan) {
  if (yuan < 0 || yuan > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(yuan);
}

}  // namespace hall
