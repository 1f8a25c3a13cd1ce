// The rebate controller against the local hall's rebate world, on the
// manual clock: pages of invited players, one settle at a time with the
// totals taken from its answer, and pages nobody waits for dropped.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/hall/rebate/control/RebateController.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RebateWorld.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall::rebate {
namespace {

using devserver::RebateWorld;
using engine::Value;

class RebateLoopback : public ::testing::Test {
 protected:
  RebateLoopback() {
    ctx = std::make_unique<AppContext>(engine::FileUtils(HALL_PACKAGE_DIR, dir / "w/"),
                                       std::make_unique<native::FakeBridge>(native::TargetPlatform::Linux));
    ctx->files.setSearchPaths({std::string(HALL_PACKAGE_DIR) + "/res/"});
    ctx->director = &director;
    ctx->network = std::make_unique<NetworkCore>(director, ctx->files, ctx->conf, ctx->bus);
    server = std::make_unique<devserver::DevServer>(ctx->network->protocol());
    world = std::make_unique<RebateWorld>(*server);
    EXPECT_TRUE(server->start()) << server->error();
    peers = {{server.get()}, {&ctx->network->http()}};
    ctl = std::make_unique<RebateController>(*ctx);
    for (std::string_view name : {MSG_REBATE_DATA_ASK, MSG_REBATE_BALANCE_DATA_ASK, MSG_REBATE_DETAIL_ASK, MSG_REBATE_RECORDE_ASK})
      ctx->bus.addMsgCallBack(owner, name, [this, name](std::string_view, const MsgArgs&) { heard.emplace_back(name); });
    EXPECT_TRUE(ctx->network->connections().connect2Server("LOBBY_SERVER", "127.0.0.1", server->hall().port()));
    EXPECT_TRUE(pumpUntil([&] { return ctx->network->connections().isConnectSvr("LOBBY_SERVER") == true; }));
  }
  ~RebateLoopback() override {
    owner.removeAll();
    ctl.reset();
    server->stop();
  }
  void step(double s = 0.1) {
    clock.advance(s);  // runs the director's frame
    (void)peers.settle();
  }
  bool pumpUntil(const std::function<bool()>& done, int frames = 300) {
    for (int i = 0; i < frames && !done(); ++i) step();
    return done();
  }
  std::size_t sent(std::string_view name) const {
    std::size_t n = 0;
    for (auto& r : server->hall().received()) n += r.name == name;
    return n;
  }
  std::size_t count(std::string_view name) const { return std::count(heard.begin(), heard.end(), std::string(name)); }

  engine::log::Capture log;
  engine::testing::TempDir dir;
  engine::ManualClock clock;
  engine::Director director{clock};
  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<devserver::DevServer> server;
  std::unique_ptr<RebateWorld> world;
  devserver::testing::Peers peers;
  std::unique_ptr<RebateController> ctl;
  MsgOwner owner;
  std::vector<std::string> heard;
};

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
  ASSERT_TRUE(server->hall().waitFor("CS_C2H_GetRebateDetail_Req"));
  for (int i = 0; i < 5; ++i) step();
  EXPECT_EQ(ctl->getRebateDetailDatas().size(), 0u);
  EXPECT_EQ(count(MSG_REBATE_DETAIL_ASK), 0u);
  ctl->reqRebateDetailInfo(1);  // the next window still asks and is answered
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_REBATE_DETAIL_ASK) == 1u; }));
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
  EXPECT_EQ(sent("CS_C2H_RebateBalance_Req"), 1u);
  EXPECT_EQ(ctl->getRebateBalanceDatas().getInt("m_takeAward"), 0);
  EXPECT_EQ(ctl->getRebateBalanceDatas().getInt("m_historyAward"), RebateWorld::kHistoryAward + RebateWorld::kTakeAward);
  EXPECT_EQ(ctl->getRebateDatas().getInt("m_takeAward"), RebateWorld::kTakeAward) << "the info answer stays as it came";
  ctl->reqRebateRecordInfo();
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_REBATE_RECORDE_ASK) == 1u; }));
  ASSERT_EQ(ctl->getRebateRecordDatas().size(), 11u);
  EXPECT_EQ(ctl->getRebateRecordDatas().at(0).getInt("m_rebateCoin"), RebateWorld::kTakeAward);
}

TEST_F(RebateLoopback, ASilentSettleFreesTheButtonAfterTenSecondsWithTheTotalsKept) {
  world->setSilentSettle(true);
  EXPECT_TRUE(ctl->reqRebateBalanceInfo());
  ASSERT_TRUE(server->hall().waitFor("CS_C2H_RebateBalance_Req"));
  for (int i = 0; i < 95; ++i) step();
  EXPECT_TRUE(ctl->isSettling());
  EXPECT_FALSE(ctl->reqRebateBalanceInfo());
  for (int i = 0; i < 6; ++i) step();
  EXPECT_FALSE(ctl->isSettling());
  EXPECT_EQ(count(MSG_REBATE_BALANCE_DATA_ASK), 1u);
  EXPECT_EQ(ctl->getRebateBalanceDatas().size(), 0u);
  EXPECT_EQ(sent("CS_C2H_RebateBalance_Req"), 1u);
}

}  // namespace
}  // namespace hall::rebate
