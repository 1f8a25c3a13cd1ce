#include "app/hall/base/util/WechatAuthorizeGate.h"

#include <gtest/gtest.h>

#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/ToolKitServices.h"
#include "engine/testsupport/EngineHarness.h"

namespace hall {
namespace {

// Counts started attempts and keeps their completions for the test to answer.
struct Attempts {
  std::vector<std::function<void(bool)>> started;
  WechatAuthorizeStart start() {
    // The returned function keeps a pointer to this object, so Attempts must outlive the gate that
    // holds it, hence its earlier declaration in the tests.
    return [this](std::function<void(bool)> done) { started.push_back(std::move(done)); };
  }
};

TEST(WechatAuthorizeGate, ASecondTapWithinFiveSecondsIsDropped) {
  engine::testing::EngineHarness h;
  Attempts attempts;
  WechatAuthorizeGate gate(h.director.scheduler(), attempts.start());
  std::vector<std::string> answers;

  gate.getWechatAuthorizeCode([&](bool ok) { answers.push_back(ok ? "first ok" : "first failed"); });
  h.clock.advance(1);
  gate.getWechatAuthorizeCode([&](bool) { answers.push_back("dropped"); });
  EXPECT_EQ(attempts.started.size(), 1u);
  h.clock.advance(3.9);  // 4.9 s after the first tap
  EXPECT_TRUE(gate.isCoolingDown());
  gate.getWechatAuthorizeCode([&](bool) { answers.push_back("dropped"); });
  EXPECT_EQ(attempts.started.size(), 1u);

  // The timer counts from the started attempt. The taps dropped at 1 s and 4.9 s did not extend
  // it, or the gate would still be closed now.
  h.clock.advance(1.1);  // 6 s after the first
  EXPECT_FALSE(gate.isCoolingDown());
  gate.getWechatAuthorizeCode([&](bool ok) { answers.push_back(ok ? "third ok" : "third failed"); });
  ASSERT_EQ(attempts.started.size(), 2u);

  // The first attempt is answered after its cool-down has ended and a second one has started, and
  // still reaches its own callback.
  attempts.started[0](true);
  attempts.started[1](false);
  EXPECT_EQ(answers, (std::vector<std::string>{"first ok", "third failed"}));
}

TEST(WechatAuthorizeGate, CoolDownEndsWhenTheGateGoesEarly) {
  engine::testing::EngineHarness h;
  Attempts attempts;
  {
    // The harness is declared outside this block, since the gate's destructor needs the scheduler
    // to cancel its timer.
    WechatAuthorizeGate gate(h.director.scheduler(), attempts.start());
    gate.getWechatAuthorizeCode({});
  }
  h.clock.advance(6);  // the cool-down timer must not reach the gone gate
  EXPECT_EQ(h.director.scheduler().timerCount(), 0u);
}

TEST(ToolKitStandIns, NoWechatAnswersFalseOnTheNextFrame) {
  engine::testing::EngineHarness h;
  WechatAuthorizeGate gate(h.director.scheduler(), noWechatAuthorize(h.director.scheduler()));
  std::optional<bool> answer;
  gate.getWechatAuthorizeCode([&](bool ok) { answer = ok; });
  EXPECT_EQ(answer, std::nullopt);
  h.clock.advance(0);
  EXPECT_EQ(answer, false);
}

TEST(ToolKitStandIns, ServerStatusCheckAnswersAsAFailedCheck) {
  engine::testing::EngineHarness h;
  MsgEvent bus;
  MsgOwner owner;
  std::vector<std::string> heard;
  for (auto name : {MSG_ROMOVE_LOADING, MSG_CHECK_SERVER_STATUS})
    bus.addMsgCallBack(owner, name, [&](std::string_view n, const MsgArgs& args) {
      heard.push_back(std::string(n) + "/" + std::to_string(args.size()));
    });
  {
    StandInServerStatusCheck check(bus, h.director.scheduler());
    check.checkServerStatus(0);
    EXPECT_TRUE(heard.empty());
    h.clock.advance(0);
    // The order matters here: the loading message comes before the status message, both without
    // arguments.
    EXPECT_EQ(heard, (std::vector<std::string>{"MSG_ROMOVE_LOADING/0", "MSG_CHECK_SERVER_STATUS/0"}));
    // This second request is still pending when the block ends, so destroying the object has to
    // cancel it.
    check.checkServerStatus(0);
  }
  h.clock.advance(0);  // gone before its answer: nothing more
  EXPECT_EQ(heard.size(), 2u);
}

TEST(ToolKitStandIns, RollNoticesStackAtTheTopAndGoAfterTheirTime) {
  engine::testing::EngineHarness h;
  StandInRollNotices notices(h.director);
  auto first = engine::Node::create(), second = engine::Node::create();
  first->setContentSize({400, 40});
  second->setContentSize({400, 40});
  notices.addGameNotice(first, std::nullopt);
  h.clock.advance(1);
  notices.addGameNotice(second, 2);
  EXPECT_EQ(first->getParent(), h.scene.get());
  // The notice is 40 high and placed by its middle, so 20 below the top edge at 720 puts it flush
  // with the edge.
  EXPECT_FLOAT_EQ(first->getPosition().y, 720 - 20);
  EXPECT_FLOAT_EQ(second->getPosition().y, 720 - 20 - StandInRollNotices::kSpacing);
  // The clock is now at 3.5 s. The second notice came at 1 s with 2 s to live, while the first
  // runs on the default time.
  h.clock.advance(2.5);
  EXPECT_EQ(second->getParent(), nullptr);
  EXPECT_EQ(first->getParent(), h.scene.get());
  h.clock.advance(2);  // 5.5 s after the first
  EXPECT_EQ(first->getParent(), nullptr);
}

}  // namespace
}  // namespace hall
