/*
 * Checks that the rank controller keeps, replaces, drops and announces the day's lists. Answers
 * enter through the network's dispatcher, and a bus listener records each announcement together
 * with what the getters return at that very moment. That snapshot is what proves the order of
 * keeping first and announcing second. The same fixture also logs reconnect messages, for the test
 * of requests made without a connection.
 */
#include "app/newHall/message/RankController.h"

#include <gtest/gtest.h>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/MsgNames.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"

namespace hall::message {
namespace {

using engine::Value;

// Builds a full answer with m_nRankType inside m_cType, where rankTypeOf looks for it. The
// remaining fields are filler that makes two answers differ, so comparing whole values can tell
// them apart.
Value answer(std::int64_t type, std::vector<std::string> nicks, std::int64_t myRank = 0) {
  Value::List users;
  for (auto& n : nicks) users.push_back(Value::record({{"m_strNick", n}, {"m_nVal", 100}}));
  return Value::record({{"m_userList", Value(std::move(users))},
                        {"m_myRank", myRank},
                        {"m_myRankResNum", 250},
                        {"m_cType", Value::record({{"m_nParam1", 0}, {"m_nRankType", type}, {"m_nParam2", 1}})}});
}

// Unlike a context built on demand, this one is ready once the constructor ends, so tests can
// deliver at once.
class RankControllerTest : public ::testing::Test {
 protected:
  RankControllerTest() {
    ctx = std::make_unique<AppContext>(engine::FileUtils(HALL_PACKAGE_DIR, dir / "w/"),
                                       std::make_unique<native::FakeBridge>(native::TargetPlatform::Linux));
    ctx->files.setSearchPaths({std::string(HALL_PACKAGE_DIR) + "/res/"});
    ctx->director = &director;
    ctx->network = std::make_unique<NetworkCore>(director, ctx->files, ctx->conf, ctx->bus);
    ctl = std::make_unique<RankController>(*ctx);
    // The lambda reads ctl when a message arrives, not when it is registered, so it depends on ctl
    // being set for as long as the listener is.
    for (std::string_view name : {MSG_TODAY_RANK_ASK, MSG_RECONNECT_LOBBY_SERVER})
      ctx->bus.addMsgCallBack(owner, name, [this, name](std::string_view, const MsgArgs& args) {
        // What a listener sees of the kept lists while it is told.
        if (name == MSG_TODAY_RANK_ASK)
          heard.push_back({args.empty() ? Value() : args[0], ctl->getTdIncomeRankDatas(), ctl->getTdPhoneRankDatas()});
        else
          reconnects.push_back(args.empty() ? "" : args[0].dump());
      });
  }
  // The listener goes first because it calls the getters through ctl, which is null after the
  // reset.
  ~RankControllerTest() override {
    owner.removeAll();
    ctl.reset();
  }
  void deliver(std::string_view name, const Value& msg) {
    ctx->network->dispatcher().onLogonSvrData(ConnectionId("LOBBY_SERVER"), name, msg);
  }

  // income and phone are copies taken during the announcement, so later answers do not change
  // them.
  struct Heard {
    Value arg, income, phone;
  };
  engine::log::Capture log;
  engine::testing::TempDir dir;
  engine::ManualClock clock;
  engine::Director director{clock};
  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<RankController> ctl;
  MsgOwner owner;
  std::vector<Heard> heard;
  std::vector<std::string> reconnects;
};

// The phone list comes first, so the first snapshot must show it beside a still empty income list.
// The second must show both, since an answer replaces the slot of its own type and leaves the
// other alone.
TEST_F(RankControllerTest, BothTypesAreKeptBeforeTheyAreAnnounced) {
  EXPECT_TRUE(ctl->getTdIncomeRankDatas().isRecord());
  EXPECT_TRUE(ctl->getTdIncomeRankDatas().size() == 0u);
  EXPECT_TRUE(ctl->getTdPhoneRankDatas().size() == 0u);
  const Value phone = answer(2, {"甲", "乙"}), income = answer(1, {"丙"}, 12);
  deliver("CS_H2C_GetRankList_Ack", phone);
  deliver("CS_H2C_GetRankList_Ack", income);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].arg, phone);
  EXPECT_EQ(heard[0].phone, phone) << "the listener reads the new answer through the getter";
  EXPECT_TRUE(heard[0].income.size() == 0u);
  EXPECT_EQ(heard[1].arg, income);
  EXPECT_EQ(heard[1].income, income);
  EXPECT_EQ(heard[1].phone, phone);
  EXPECT_EQ(ctl->getTdIncomeRankDatas(), income);
  EXPECT_EQ(ctl->getTdPhoneRankDatas(), phone);
}

// The second answer has an empty user list and no m_myRank. If answers were merged, the rank 2 of
// the first one would still be there.
TEST_F(RankControllerTest, ASecondAnswerReplacesTheFirstWhole) {
  deliver("CS_H2C_GetRankList_Ack", answer(1, {"甲", "乙", "丙"}, 2));
  Value second = Value::record({{"m_userList", Value::list()},
                                {"m_cType", Value::record({{"m_nRankType", 1}})}});
  deliver("CS_H2C_GetRankList_Ack", second);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(ctl->getTdIncomeRankDatas(), second);
  EXPECT_FALSE(ctl->getTdIncomeRankDatas().contains("m_myRank")) << "nothing of the first answer stays";
  EXPECT_TRUE(ctl->getTdPhoneRankDatas().size() == 0u);
}

// Type 3 is unknown, type 0 is the value for none, and the last case has no m_cType at all. The
// two other message names carry the valid types 1 and 2, so it is their name that gets them
// dropped.
TEST_F(RankControllerTest, OtherTypesAndOtherAnswersAreNeitherKeptNorAnnounced) {
  const Value cases[] = {answer(3, {"甲"}), answer(0, {"甲"}), Value::record({{"m_userList", Value::list()}})};
  for (const auto& c : cases) deliver("CS_H2C_GetRankList_Ack", c);
  deliver("CS_H2C_GetYTDRank_Ack", Value::record({{"m_myRank", 1}, {"m_cType", Value::record({{"m_nRankType", 1}})}}));
  deliver("CS_H2C_QueryRankDetail_Ack", Value::record({{"m_cType", Value::record({{"m_nRankType", 2}})}}));
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(ctl->getTdIncomeRankDatas().size() == 0u);
  EXPECT_TRUE(ctl->getTdPhoneRankDatas().size() == 0u);
}

// Removing a list leaves an empty record rather than a null value, so a reader can go on asking
// for fields. The second list must outlast the removal of the first.
TEST_F(RankControllerTest, RemovedListsLeaveEmptyRecords) {
  deliver("CS_H2C_GetRankList_Ack", answer(1, {"甲"}, 1));
  deliver("CS_H2C_GetRankList_Ack", answer(2, {"乙"}, 1));
  ctl->removeTdIncomeRankDatas();
  EXPECT_TRUE(ctl->getTdIncomeRankDatas().isRecord());
  EXPECT_FALSE(ctl->getTdIncomeRankDatas().contains("m_userList"));
  EXPECT_TRUE(ctl->getTdPhoneRankDatas().contains("m_userList"));
  ctl->removeTdPhoneRankDatas();
  EXPECT_FALSE(ctl->getTdPhoneRankDatas().contains("m_userList"));
}

// Ten frames of 0.1 seconds give a reconnect queued on the scheduler a chance to show up before
// the log is checked.
TEST_F(RankControllerTest, RequestsWithoutAHallConnectionSendNothingAndStartNoReconnect) {
  ctl->reqTdRankList(Value::list({0, 1, 1}), 10001);
  ctl->reqTdRankList(Value::list({0, 2, 1}), 10001);
  ctl->reqYTDRankList(Value::list({0, 1, 1}), 10001);
  ctl->reqRankDetail(Value::list({0, 1, 1}), 3);
  for (int i = 0; i < 10; ++i) director.mainLoop(0.1);
  EXPECT_FALSE(ctx->network->connections().isConnectSvr("LOBBY_SERVER").has_value());
  EXPECT_TRUE(reconnects.size() == 0u);
}

// The controller object still exists here; just its registrations are gone, so the silence comes
// from onDestory and not from destruction.
TEST_F(RankControllerTest, AfterOnDestoryAnswersAreNotHeard) {
  ctl->onDestory();
  deliver("CS_H2C_GetRankList_Ack", answer(1, {"甲"}, 1));
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(ctl->getTdIncomeRankDatas().size() == 0u);
}

}  // namespace
}  // namespace hall::message
