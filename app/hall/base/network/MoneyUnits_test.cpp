/*
 * Checks the conversions between wire numbers and amounts in both directions, with weight on
 * rounding and on the edges of the 32-bit field.
 */
#include "app/hall/base/network/MoneyUnits.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace hall {
namespace {

TEST(MoneyUnits, GoldArrivesInHundredths) {
  EXPECT_DOUBLE_EQ(MoneyUnits::goldFromWire(150), 1.5);
  EXPECT_DOUBLE_EQ(MoneyUnits::goldFromWire(12345), 123.45);
  EXPECT_DOUBLE_EQ(MoneyUnits::goldFromWire(0), 0.0);
}

TEST(MoneyUnits, GoldLeavesInHundredths) {
  EXPECT_EQ(MoneyUnits::goldToWire(35), 3500u);
  EXPECT_EQ(MoneyUnits::goldToWire(3500), 350000u);
  EXPECT_EQ(MoneyUnits::goldToWire(100), 10000u);
}

TEST(MoneyUnits, GoldRoundsToTheNearestHundredth) {
  // 0.29 * 100 is 28.999... in binary; truncating would lose a hundredth.
  EXPECT_EQ(MoneyUnits::goldToWire(0.29), 29u);
  // 1.15 * 100 also falls just under 115 in binary.
  EXPECT_EQ(MoneyUnits::goldToWire(1.15), 115u);
}

TEST(MoneyUnits, GoldThatTheWireCannotCarryIsRefused) {
  EXPECT_FALSE(MoneyUnits::goldToWire(-1));
  // NaN is false in every ordering comparison, so a test for negative amounts alone would let it
  // through.
  EXPECT_FALSE(MoneyUnits::goldToWire(std::nan("")));
  EXPECT_FALSE(MoneyUnits::goldToWire(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(MoneyUnits::goldToWire(42949673.0));  // 4294967300 hundredths
  // The largest amount that fits: its hundredths are exactly the top of the unsigned 32-bit range,
  // five below the refused value above.
  EXPECT_EQ(MoneyUnits::goldToWire(42949672.95), 4294967295u);
}

TEST(MoneyUnits, PayTravelsInYuan) {
  EXPECT_EQ(MoneyUnits::payToWire(30), 30u);
  EXPECT_FALSE(MoneyUnits::payToWire(-5));
}

TEST(MoneyUnits, CashOutRecordsAreHundredthsOfAYuan) {
  EXPECT_DOUBLE_EQ(MoneyUnits::cashOutYuanFromWire(10050), 100.5);
}

}  // namespace
}  // namespace hall
