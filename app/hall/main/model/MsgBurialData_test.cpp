/*
 * Drives the counters with a hand-advanced scheduler to show that they stop at zero and that a
 * repeated init adds no second timer.
 */
#include "app/hall/main/model/MsgBurialData.h"

#include <gtest/gtest.h>

namespace hall {
namespace {

TEST(SmsCoolTimeList, SetBeforeInitCountsDownToZeroAndStays) {
  engine::Scheduler clock;
  SmsCoolTimeList sms(clock);
  EXPECT_FALSE(sms.getSmsCoolTimeList());
  EXPECT_EQ(sms.get(4), 0);
  sms.setSmsCoolTimeList(60, 4);
  ASSERT_TRUE(sms.getSmsCoolTimeList());
  EXPECT_EQ(*sms.getSmsCoolTimeList(), (std::vector<std::int64_t>{0, 0, 0, 60, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(sms.ticking());
  clock.update(1);
  EXPECT_EQ(sms.get(4), 59);
  // One step of 59 seconds has to run the callback 59 times, taking 59 down to 0.
  clock.update(59);
  EXPECT_EQ(sms.get(4), 0);
  clock.update(5);
  EXPECT_EQ(sms.get(4), 0);
  EXPECT_EQ(sms.get(1), 0);
}

TEST(SmsCoolTimeList, ASecondInitKeepsOneTickAndWithoutAListResets) {
  engine::Scheduler clock;
  SmsCoolTimeList sms(clock);
  sms.init(std::vector<std::int64_t>{10, 20});
  sms.init(std::vector<std::int64_t>{10, 20});
  // Three ticks turn 10 and 20 into 7 and 17; two timers would leave 4 and 14.
  clock.update(3);
  EXPECT_EQ(*sms.getSmsCoolTimeList(), (std::vector<std::int64_t>{7, 17}));
  EXPECT_EQ(sms.get(5), 0) << "a slot the server's list lacks reads 0";
  sms.setSmsCoolTimeList(60, 5);
  EXPECT_EQ(sms.get(5), 60);
  sms.init();
  EXPECT_EQ(*sms.getSmsCoolTimeList(), std::vector<std::int64_t>(9, 0));
}

}  // namespace
}  // namespace hall
