/*
 * Checks the edge cases of the text helpers with small literal inputs, mostly where a piece or a
 * blank is kept or dropped.
 */
#include "native/Text.h"

#include <gtest/gtest.h>

namespace native::text {
namespace {

using Pieces = std::vector<std::string>;

TEST(Text, SplitDropsOnlyALeadingEmptyPieceAndAnEmptyTail) {
  struct Case {
    const char* text;
    const char* sep;
    Pieces pieces;
  };
  // In "__a" only the separator at position 0 is skipped; the one at 1 closes an empty piece,
  // which stays. Blanks around "=" stay too, as split does not trim.
  for (const Case& c : {
           Case{"a_b_c", "_", {"a", "b", "c"}},
           Case{"_a", "_", {"a"}},
           Case{"a__b", "_", {"a", "", "b"}},
           Case{"a_", "_", {"a"}},
           Case{"", "_", {}},
           Case{"__a", "_", {"", "a"}},
           Case{"machineKey = abc", "=", {"machineKey ", " abc"}},
           Case{"machineKey = ", "=", {"machineKey ", " "}},
       }) {
    EXPECT_EQ(split(c.text, c.sep), c.pieces) << c.text;
  }
}

TEST(Text, TrimRemovesEveryBlankKind) {
  EXPECT_EQ(trim(" \t\n\r\v\fab c\f\v\r\n\t "), "ab c");
  EXPECT_EQ(trim(" \t "), "");
}

TEST(Text, MaskKeepsOnlyTheEnds) {
  EXPECT_EQ(masked("abcdefghijkl"), "ab********kl");
  // Seven characters, one below the limit, show nothing but stars.
  EXPECT_EQ(masked("1234567"), "*******");
  EXPECT_EQ(masked(""), "");
}

}  // namespace
}  // namespace native::text
