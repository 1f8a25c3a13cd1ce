// The rebate controller against the local hall's rebate world, on the
// manual clock: pages of invited players, one settle at a time with the
// totals taken from its answer, and pages nobody waits for dropped.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/hall/base/util/MsgNames.h"
#include "app/hall/rebate/control/RebateController.h"
#include "tools/devserver/RebateWorld.h"
#include "tools/devserver/testsupport/ControllerLoopback.h"

namespace hall::rebate {
namespace {

using devserver::RebateWorld;
using engine::Value;

// Gives each test a controller wired to the rebate world and a count of the four messages the
// controller sends when an answer has been taken in, so a test waits for the message and then
// reads the stored data.
class RebateLoopback : public testing::ControllerLoopbackTest<RebateWorld> {
 protected:
  RebateLoopback() {
    ctl = std::make_unique<RebateController>(*ctx);
    listen({MSG_REBATE_DATA_ASK, MSG_REBATE_BALANCE_DATA_ASK, MSG_REBATE_DETAIL_ASK, MSG_REBATE_RECORDE_ASK});
  }

  std::unique_ptr<RebateController> ctl;
};

// 19 players at 8 a page come as 8, 8, 3 and 0. Page 4 adds nothing, yet its message must still be
// sent, or a list waiting for it would never learn that it has ended. Indexes 0, 7, 8 and 18 are
// the edges: both ends of page 1, the start of page 2 and the last player.
TEST_F(RebateLoopback, DetailPagesAppendInOrderAndAnEmptyPageStillTells) {
  for (int page = 1; page <= 4; ++page) {
    ctl->reqRebateDetailInfo(page);
    ASSERT_TRUE(pumpUntil([&] { return count(MSG_REBATE_DETAIL_ASK) == static_cast<std::size_t>(page); }));
  }
  const Value& players = ctl->getRebateDetailDatas();
  ASSERT_EQ(players.size(), 19u);
  for (int i : {0, 7, 8, 18}) EXPECT_EQ(players.at(i), RebateWorld::player(i)) << i;
}

TEST_F(RebateLoopback, APageArrivingAfterItsWindowClosedIsDropped) {
  ctl->reqRebateDetailInfo(1);
  ctl->removeRebateDetailDatas();  // the window closed before the answer
  // Waiting until the server has the request proves that an answer was really on its way. Without
  // this the zeros below would hold even if nothing had been asked.
  ASSERT_TRUE(server->hall().waitFor("CS_C2H_GetRebateDetail_Req"));
  for (int i = 0; i < 5; ++i) step();
  EXPECT_EQ(ctl->getRebateDetailDatas().size(), 0u);
  EXPECT_EQ(count(MSG_REBATE_DETAIL_ASK), 0u);
  ctl->reqRebateDetailInfo(1);  // the next window still asks and is answered
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_REBATE_DETAIL_ASK) == 1u; }));
  // 8 and not 16: the dropped page was not added late in front of the new one.
  EXPECT_EQ(ctl->getRebateDetailDatas().size(), 8u);
}

TEST_F(RebateLoopback, ASettleWaitsForItsAnswerAndOnlyTheAnswerMovesTheTotals) {
  ctl->reqRebateInfo();
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_REBATE_DATA_ASK) == 1u; }));
  EXPECT_EQ(ctl->getRebateDatas().getInt("m_takeAward"), RebateWorld::kTakeAward);
  EXPECT_EQ(ctl->getRebateDatas()["m_rebates"].size(), 9u);
  EXPECT_TRUE(ctl->reqRebateBalanceInfo());
  EXPECT_FALSE(ctl->reqRebateBalanceInfo()) << "a second tap before the answer";
  EXPECT_TRUE(ctl->isSettling());
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_REBATE_BALANCE_DATA_ASK) == 1u; }));
  EXPECT_FALSE(ctl->isSettling());
  EXPECT_EQ(sent("CS_C2H_RebateBalance_Req").size(), 1u);
  // The 350 that could be taken has moved, so 0 is left and the history total is 12800 + 350 =
  // 13150.
  EXPECT_EQ(ctl->getRebateBalanceDatas().getInt("m_takeAward"), 0);
  EXPECT_EQ(ctl->getRebateBalanceDatas().getInt("m_historyAward"), RebateWorld::kHistoryAward + RebateWorld::kTakeAward);
  EXPECT_EQ(ctl->getRebateDatas().getInt("m_takeAward"), RebateWorld::kTakeAward) << "the info answer stays as it came";
  ctl->reqRebateRecordInfo();
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_REBATE_RECORDE_ASK) == 1u; }));
  // The world starts with 10 settlements and puts the new one at the front, so it is read at index
  // 0.
  ASSERT_EQ(ctl->getRebateRecordDatas().size(), 11u);
  EXPECT_EQ(ctl->getRebateRecordDatas().at(0).getInt("m_rebateCoin"), RebateWorld::kTakeAward);
}

TEST_F(RebateLoopback, ASilentSettleFreesTheButtonAfterTenSecondsWithTheTotalsKept) {
  world->setSilentSettle(true);
  EXPECT_TRUE(ctl->reqRebateBalanceInfo());
  ASSERT_TRUE(server->hall().waitFor("CS_C2H_RebateBalance_Req"));
  // 95 steps must leave the settle pending and 101 must end it, which brackets the time-out from
  // both sides. The message is sent even then, with no balance data stored, so a listener can free
  // its button.
  for (int i = 0; i < 95; ++i) step();
  EXPECT_TRUE(ctl->isSettling());
  EXPECT_FALSE(ctl->reqRebateBalanceInfo());
  for (int i = 0; i < 6; ++i) step();
  EXPECT_FALSE(ctl->isSettling());
  EXPECT_EQ(count(MSG_REBATE_BALANCE_DATA_ASK), 1u);
  EXPECT_EQ(ctl->getRebateBalanceDatas().size(), 0u);
  EXPECT_EQ(sent("CS_C2H_RebateBalance_Req").size(), 1u);
}

}  // namespace
}  // namespace hall::rebate
