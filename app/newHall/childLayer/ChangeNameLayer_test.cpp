/*
 * Checks the nickname screening through the static refusal, so no window or layout is needed. The
 * cases cover both sides of the 6 and 12 byte limits.
 */
#include "app/newHall/childLayer/ChangeNameLayer.h"

#include <gtest/gtest.h>

namespace hall {
namespace {

TEST(ChangeNameLayer, NicknamesAreMeasuredInTheLocalCodePageAndScreened) {
  // Two listed words, one per line. "xxBadWordx" must be refused by "badword", so matching has to
  // ignore case and find words inside a name.
  SensitiveWords words([] { return std::optional<std::string>("赌博\nbadword\n"); });
  struct Case {
    std::string name;
    std::optional<std::string_view> refusal;
  };
  const std::vector<Case> cases = {
      {"", ChangeNameLayer::kLengthToast},
      {"abcde", ChangeNameLayer::kLengthToast},
      {"abcdef", std::nullopt},
      {"abcdefghijkl", std::nullopt},
      {"abcdefghijklm", ChangeNameLayer::kLengthToast},
      {"牌友甲", std::nullopt},                        // 6 bytes
      {"一二三四五六七", ChangeNameLayer::kLengthToast},  // 14 bytes
      {"abcdef牌友甲", std::nullopt},                   // 12 bytes
      {"牌友😀😀", ChangeNameLayer::kIllegalToast},
      {"我要赌博啊", ChangeNameLayer::kSensitiveToast},
      {"xxBadWordx", ChangeNameLayer::kSensitiveToast},
  };
  for (const Case& c : cases) EXPECT_EQ(ChangeNameLayer::refusal(c.name, words), c.refusal) << c.name;
}

}  // namespace
}  // namespace hall
