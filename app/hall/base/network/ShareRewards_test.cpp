/*
 * Checks the pairing of a flat reward list, including odd length, no list and a bad id.
 */
#include "app/hall/base/network/ShareRewards.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"

namespace hall {
namespace {

using engine::Value;

TEST(ShareRewards, ReadsIdAndCountInPairs) {
  auto rewards = ShareRewards::pairsOf(Value::list({101, 5, 102, 1}));
  EXPECT_EQ(rewards, (std::vector<ShareReward>{{101, 5}, {102, 1}}));
}

TEST(ShareRewards, TrailingIdHasNoCount) {
  // At index 2 there is no index 3 to read, so 102 is kept alone.
  auto rewards = ShareRewards::pairsOf(Value::list({101, 5, 102}));
  ASSERT_EQ(rewards.size(), 2u);
  EXPECT_EQ(rewards[1].itemId, 102);
  EXPECT_FALSE(rewards[1].count.has_value());
}

TEST(ShareRewards, EmptyOrAbsentListGivesNothing) {
  EXPECT_TRUE(ShareRewards::pairsOf(Value::list()).empty());
  // A default Value is not a list and is turned away before its items are read.
  EXPECT_TRUE(ShareRewards::pairsOf(Value()).empty());
}

TEST(ShareRewards, StopsAtAnIdThatIsNotANumber) {
  engine::log::Capture log;
  auto rewards = ShareRewards::pairsOf(Value::list({7, 2, "x", 3}));
  // Reading ends at "x", so the 3 after it is not taken for an id.
  EXPECT_EQ(rewards, (std::vector<ShareReward>{{7, 2}}));
  EXPECT_TRUE(log.contains("share reward"));
}

}  // namespace
}  // namespace hall
