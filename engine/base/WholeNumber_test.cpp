/*
 * Checks that text is accepted as a number only when the whole of it is digits of the base, with
 * an optional minus for signed types, and the value fits the type.
 */
#include "engine/base/WholeNumber.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace engine {
namespace {

// "12a" and "0x10" start with good digits, but parsing stops before the end of the text, which
// counts as failure and not as 12 or 0.
TEST(WholeNumber, OnlyTheWholeTextIsANumber) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"0", 0},
      {"5", 5},
      {"-11", -11},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},  // one past the type
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"12a", std::nullopt},
      {"1.0", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseWholeNumber(c.text), c.want) << '"' << c.text << '"';
}

// Pairs the largest value with the next one. Unsigned types take no minus sign, so "-1" fails
// instead of wrapping round.
TEST(WholeNumber, TheTypeBoundsTheValue) {
  EXPECT_EQ(parseWholeNumber<int>("2147483647"), 2147483647);
  EXPECT_EQ(parseWholeNumber<int>("2147483648"), std::nullopt);
  EXPECT_EQ(parseWholeNumber<std::uint16_t>("65535"), 65535);
  EXPECT_EQ(parseWholeNumber<std::uint16_t>("65536"), std::nullopt);
  EXPECT_EQ(parseWholeNumber<unsigned>("-1"), std::nullopt);
}

// Letters count in either case; "12" in base 8 is 1 * 8 + 2 = 10.
TEST(WholeNumber, OtherBases) {
  EXPECT_EQ(parseWholeNumber("ff", 16), 255);
  EXPECT_EQ(parseWholeNumber("FF", 16), 255);
  EXPECT_EQ(parseWholeNumber("fg", 16), std::nullopt);
  EXPECT_EQ(parseWholeNumber("12", 8), 10);
}

}  // namespace
}  // namespace engine
