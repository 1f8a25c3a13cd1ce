/*
 * Throws from a timer run by the engine harness and checks what the handler then writes to the log
 * and puts on the bus. The fixture's listener collects each broadcast in `broadcasts`, while a log
 * capture in each test collects the lines. The tests differ in `busLoaded` and in whether a second
 * listener fails too.
 */
#include "app/GlobalErrorHandler.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Log.h"
#include "engine/testsupport/EngineHarness.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

class GlobalErrorHandlerTest : public ::testing::Test {
 protected:
  engine::testing::TempDir dir;
  AppContext ctx{engine::FileUtils(dir.path(), dir / "w/")};
  GlobalErrorHandler handler{ctx};
  engine::testing::EngineHarness engine;
  MsgOwner hallScene;
  std::vector<engine::Value> broadcasts;

  void SetUp() override {
    ctx.bus.addMsgCallBack(hallScene, MSG_RUNTIME_ERROR,
                           [this](std::string_view, const MsgArgs& args) { broadcasts.push_back(args.at(0)); });
  }
  // The timer has no delay, so advancing the clock by 0.1 makes it throw inside the scheduler and
  // not in the test body.
  void failInScheduler() {
    engine.director.scheduler().scheduleOnce([](float) { throw std::runtime_error("bad index 7"); }, 0);
    engine.clock.advance(0.1);
  }
};

TEST_F(GlobalErrorHandlerTest, SchedulerFailureBeforeTheHallCoreIsOnlyPrinted) {
  engine::log::Capture log;
  failInScheduler();
  ASSERT_GE(log.lines().size(), 4u);
  EXPECT_EQ(log.lines().front(), std::string(40, '-'));
  EXPECT_EQ(log.lines().back(), std::string(40, '-'));
  EXPECT_EQ(log.count("bad index 7\n"), 1u);  // the message line ends in an extra line break
  EXPECT_TRUE(broadcasts.empty());
}

TEST_F(GlobalErrorHandlerTest, SchedulerFailureAfterTheHallCoreIsPrintedAndBroadcast) {
  ctx.busLoaded = true;
  engine::log::Capture log;
  failInScheduler();
  EXPECT_EQ(log.count("bad index 7"), 1u);
  ASSERT_EQ(broadcasts.size(), 1u);
  EXPECT_EQ(broadcasts[0]["title"].asString(), "bad index 7");
  // The content is the trace printed between the dashes.
  ASSERT_EQ(log.lines().size(), 4u);
  EXPECT_EQ(broadcasts[0]["content"].asString(), log.lines()[2]);
  EXPECT_FALSE(broadcasts[0]["content"].asString().empty());

  // The loop goes on: the next timer still runs.
  bool ran = false;
  engine.director.scheduler().scheduleOnce([&](float) { ran = true; }, 0);
  engine.clock.advance(0.1);
  EXPECT_TRUE(ran);
}

TEST_F(GlobalErrorHandlerTest, FailingErrorListenerIsPrintedButNotBroadcastAgain) {
  ctx.busLoaded = true;
  MsgOwner errorView;
  int calls = 0;
  ctx.bus.addMsgCallBack(errorView, MSG_RUNTIME_ERROR, [&](std::string_view, const MsgArgs&) {
    ++calls;
    throw std::runtime_error("error view broken");
  });
  engine::log::Capture log;
  failInScheduler();
  // The listener throws while `broadcasting_` is set. A second broadcast from there would call
  // this listener again and raise the count above 1.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(broadcasts.size(), 1u);
  EXPECT_EQ(log.count("error view broken"), 1u);
  // A later failure is broadcast again.
  failInScheduler();
  // A count of 2 shows that the flag was cleared after the first broadcast, although a listener
  // failed during it.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(broadcasts.size(), 2u);
}

}  // namespace
}  // namespace hall
