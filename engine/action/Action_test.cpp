/*
 * Runs actions on a node inside a harness scene and compares the node's state with values worked
 * out by hand. Time moves in two ways: h.run() covers a span in short frames, while
 * h.clock.advance() makes one long step, which is where composites have to catch up on several
 * parts at once. A table covers the values of simple, eased and composite actions at chosen
 * moments. The tests after it cover order, round counts, tags, and actions that are stopped, or
 * lose their node, while they run.
 */
#include "engine/action/Action.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/action/CompositeActions.h"
#include "engine/action/EaseActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/ErrorGuard.h"
#include "engine/testsupport/EngineHarness.h"

namespace engine {
namespace {

using testing::EngineHarness;

// The node joins the scene because the ActionManager drops nodes that are not running, so a loose
// node's actions would not advance.
struct ActionFixture : ::testing::Test {
  EngineHarness h;
  std::shared_ptr<Node> node = Node::create();
  ActionFixture() { h.scene->addChild(node); }
};

// One table row: make builds the action, setup puts the node in its starting state, and read is
// compared with want after at seconds. A time beyond the duration, as in "MoveTo end", checks that
// the value stays at the target.
struct Sample {
  const char* name;
  std::function<std::shared_ptr<Action>()> make;
  std::function<void(Node&)> setup;
  double at;
  std::function<float(const Node&)> read;
  float want;
};

float posX(const Node& n) { return n.getPosition().x; }
float posY(const Node& n) { return n.getPosition().y; }
float scale(const Node& n) { return n.getScale(); }
float turn(const Node& n) { return n.getRotation(); }
float opacity(const Node& n) { return n.getOpacity(); }
void none(Node&) {}
// One second from 0 to x = 100, so under an ease the x position reads as the eased fraction in
// percent: EaseIn with rate 2 at 0.5 gives 0.5^2 = 0.25, hence 25.
std::shared_ptr<MoveTo> to100() { return MoveTo::create(1, {100, 0}); }

TEST_F(ActionFixture, ValuesAtChosenTimes) {
  // Opacity is a whole number, so expected values are rounded: FadeIn halfway is 127.5, read as
  // 128, and FadeOut a quarter of the way is 191.25, read as 191.
  const std::vector<Sample> samples = {
      {"MoveTo half", [] { return MoveTo::create(2, {100, 40}); }, none, 1, posX, 50},
      {"MoveTo end", [] { return MoveTo::create(2, {100, 40}); }, none, 5, posY, 40},
      {"MoveBy", [] { return MoveBy::create(1, {10, 20}); }, [](Node& n) { n.setPosition(5, 5); }, 0.5, posY, 15},
      {"RotateBy", [] { return RotateBy::create(1, -20); }, [](Node& n) { n.setRotation(10); }, 0.5, turn, 0},
      {"RotateBy keeps others' turns",
       [] { return Spawn::create({RotateBy::create(1, 20), RotateBy::create(1, 20)}); }, none, 1, turn, 40},
      {"ScaleTo", [] { return ScaleTo::create(1, 3); }, none, 0.25, scale, 1.5f},
      {"FadeIn", [] { return FadeIn::create(1); }, [](Node& n) { n.setOpacity(0); }, 0.5, opacity, 128},
      {"FadeOut", [] { return FadeOut::create(2); }, none, 0.5, opacity, 191},
      {"FadeTo", [] { return FadeTo::create(1, 100); }, [](Node& n) { n.setOpacity(200); }, 0.5, opacity, 150},
      {"DelayTime", [] { return Sequence::create({DelayTime::create(1), MoveTo::create(1, {10, 0})}); }, none, 1.5,
       posX, 5},
      {"EaseIn", [] { return EaseIn::create(to100(), 2); }, none, 0.5, posX, 25},
      {"EaseOut", [] { return EaseOut::create(to100(), 2); }, none, 0.25, posX, 50},
      {"EaseInOut", [] { return EaseInOut::create(to100(), 2); }, none, 0.25, posX, 12.5f},
      {"EaseSineOut", [] { return EaseSineOut::create(to100()); }, none, 0.5, posX, 70.7107f},
      {"EaseSineIn", [] { return EaseSineIn::create(to100()); }, none, 0.5, posX, 29.2893f},
      {"EaseBackOut overshoots", [] { return EaseBackOut::create(to100()); }, none, 0.5, posX, 108.770f},
      {"EaseBackOut ends", [] { return EaseBackOut::create(to100()); }, none, 1, posX, 100},
      {"EaseBackIn pulls back", [] { return EaseBackIn::create(to100()); }, none, 0.25, posX, -6.4137f},
      // Past the middle, where the in-out curves take their second branch.
      {"EaseIn late", [] { return EaseIn::create(to100(), 2); }, none, 0.75, posX, 56.25f},
      {"EaseOut late", [] { return EaseOut::create(to100(), 2); }, none, 0.75, posX, 86.6025f},
      {"EaseInOut late", [] { return EaseInOut::create(to100(), 2); }, none, 0.75, posX, 87.5f},
      {"EaseSineIn late", [] { return EaseSineIn::create(to100()); }, none, 0.75, posX, 61.7317f},
      {"EaseSineOut late", [] { return EaseSineOut::create(to100()); }, none, 0.75, posX, 92.3880f},
      {"EaseSineInOut early", [] { return EaseSineInOut::create(to100()); }, none, 0.25, posX, 14.6447f},
      {"EaseSineInOut late", [] { return EaseSineInOut::create(to100()); }, none, 0.75, posX, 85.3553f},
      {"EaseBackIn late", [] { return EaseBackIn::create(to100()); }, none, 0.75, posX, 18.2590f},
      {"EaseBackOut late", [] { return EaseBackOut::create(to100()); }, none, 0.75, posX, 106.4137f},
      {"Spawn", [] { return Spawn::create({MoveTo::create(1, {10, 0}), FadeOut::create(2)}); }, none, 1, opacity, 128},
      {"Repeat", [] { return Repeat::create(MoveBy::create(0.5, {1, 0}), 3); }, none, 1.25, posX, 2.5f},
      {"RepeatForever",
       [] { return RepeatForever::create(Sequence::create({MoveBy::create(1, {10, 0}), MoveBy::create(1, {-10, 0})})); },
       none, 7.5, posX, 5},
  };
  for (const auto& s : samples) {
    // The node is shared by the rows, so the last row's action and values must go first. Rotation
    // is not reset here: the first RotateBy row ends at 10 - 20 * 0.5 = 0, and the next row counts
    // its 40 degrees from there.
    node->stopAllActions();
    node->setPosition(0, 0);
    node->setScale(1);
    node->setOpacity(255);
    // Must come before runAction, since relative actions and fades work from the state they find:
    // MoveBy from y = 5 reaches 5 + 20 * 0.5 = 15.
    s.setup(*node);
    node->runAction(s.make());
    h.run(s.at, 0.05);
    EXPECT_NEAR(s.read(*node), s.want, 1e-3) << s.name;
  }
}

TEST_F(ActionFixture, SequenceRunsPartsInOrderAndOneLongStepMissesNothing) {
  // The same sequence in short frames and then in long steps; both must give the same calls and
  // positions.
  for (double step : {0.1, 10.0}) {
    // The previous pass leaves the node at (10, 10).
    node->setPosition(0, 0);
    int called = 0;
    Vec2 atCall;
    node->runAction(Sequence::create({MoveBy::create(1, {10, 0}), CallFunc::create([&] {
                                        ++called;
                                        atCall = node->getPosition();
                                      }),
                                      DelayTime::create(1), MoveBy::create(1, {0, 10})}));
    // Caps the step at one second, so that the long pass also stops right where the first move
    // ends and the callback is due, with the delay still ahead.
    h.run(1, step < 1 ? step : 1);
    EXPECT_EQ(called, 1) << step;
    EXPECT_EQ(atCall, (Vec2{10, 0}));
    // The remaining two seconds, a delay and a move, fit well inside these five, so the finished
    // sequence must also have left the node.
    h.run(5, step);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(node->getPosition(), (Vec2{10, 10}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
  }
}

TEST_F(ActionFixture, RepeatAndRepeatForeverCountRoundsExactly) {
  int rounds = 0;
  node->runAction(Repeat::create(Sequence::create({DelayTime::create(0.5), CallFunc::create([&] { ++rounds; })}), 3));
  // Three rounds take 1.5 s; the time beyond them must not add a fourth.
  h.clock.advance(10);
  EXPECT_EQ(rounds, 3);

  int ticks = 0;
  Action* forever =
      node->runAction(RepeatForever::create(Sequence::create({DelayTime::create(0.25), CallFunc::create([&] { ++ticks; })})));
  // The inner step leaves 0.75 s over, then 0.5, 0.25 and 0, and each restart is fed what is left:
  // four ticks.
  h.clock.advance(1);  // one step over four rounds
  EXPECT_EQ(ticks, 4);
  h.run(1, 0.05);
  EXPECT_EQ(ticks, 8);
  node->stopAction(forever);
  h.clock.advance(1);
  EXPECT_EQ(ticks, 8);
}

TEST_F(ActionFixture, ActionStartedDuringAFrameCountsOnlyTheTimeAfterItsStart) {
  // The callback is due in the middle of the one-second step. The move must get only the 0.5 s
  // after its start, so x is 50 and not 100.
  h.director.scheduler().scheduleOnce([&](float) { node->runAction(MoveBy::create(1, {100, 0})); }, 0.5);
  h.clock.advance(1);
  EXPECT_FLOAT_EQ(node->getPosition().x, 50);
}

TEST_F(ActionFixture, TagsFindAndStopActions) {
  auto move = MoveBy::create(1, {10, 0});
  move->setTag(5);
  node->runAction(move);
  node->runAction(FadeOut::create(1));
  EXPECT_EQ(node->getActionByTag(5), move.get());
  EXPECT_EQ(node->getActionByTag(6), nullptr);
  node->stopActionByTag(5);
  // Stopping clears the target, though the test's own pointer keeps the action object alive.
  EXPECT_EQ(move->getTarget(), nullptr);
  h.clock.advance(0.5);
  EXPECT_EQ(node->getPosition().x, 0);
  // The untagged fade goes on after the tagged move is stopped.
  EXPECT_EQ(node->getOpacity(), 128);
  EXPECT_EQ(node->runAction(nullptr), nullptr);
}

TEST_F(ActionFixture, RunningActionCannotBeStartedOnASecondNode) {
  auto other = Node::create();
  h.scene->addChild(other);
  auto move = MoveBy::create(1, {10, 0});
  node->runAction(move);
  // An action holds a single target, so the second start is refused with nullptr and the first
  // node keeps its move.
  EXPECT_EQ(other->runAction(move), nullptr);
  h.clock.advance(1);
  EXPECT_EQ(node->getPosition().x, 10);
  EXPECT_EQ(other->getPosition().x, 0);
}

TEST_F(ActionFixture, CallFuncMayStopTheSequenceOrRemoveItsNode) {
  bool after = false;
  // Stopping from inside the callback clears the sequence's target, which Sequence::update()
  // checks before it goes on to the next part.
  node->runAction(Sequence::create({CallFunc::create([&] { node->stopAllActions(); }),
                                    CallFunc::create([&] { after = true; })}));
  h.clock.advance(0.1);
  EXPECT_FALSE(after);

  // Taken before the fixture's pointer is reset, so the test can tell whether the node really
  // died.
  NodeRef weak = node;
  node->runAction(Sequence::create({DelayTime::create(0.1), CallFunc::create([&] {
                                      node->removeFromParent();
                                      // Drops the fixture's own reference in the middle of the
                                      // step. The ActionManager holds a locked pointer while it
                                      // steps the node, so the node lasts until that step returns
                                      // and is gone afterwards, with the MoveBy never reached.
                                      node.reset();
                                    }),
                                    MoveBy::create(1, {5, 5})}));
  h.clock.advance(1);
  EXPECT_TRUE(weak.expired());
}

TEST_F(ActionFixture, ThrowingCallFuncIsReportedAndTheSequenceGoesOn) {
  std::string report;
  // The handler writes to a local string, so it must be cleared before the test returns.
  setErrorHandler([&](std::string_view label, std::string_view msg) { report = std::string(label) + ":" + std::string(msg); });
  bool after = false;
  node->runAction(Sequence::create({CallFunc::create([] { throw std::runtime_error("oops"); }),
                                    CallFunc::create([&] { after = true; })}));
  h.clock.advance(0.1);
  setErrorHandler({});
  EXPECT_EQ(report, "CallFunc:oops");
  // The second callback runs in the same step, so the exception did not unwind through the
  // sequence.
  EXPECT_TRUE(after);
}

TEST_F(ActionFixture, ActionsPauseWhileTheirNodeIsOffStageAndDieWithIt) {
  auto move = MoveTo::create(2, {100, 0});
  node->runAction(move);
  h.clock.advance(1);
  // With false the move survives the removal and waits. The five seconds off stage do not count:
  // after re-adding, 1 + 0.5 of 2 s gives x = 75.
  node->removeFromParent(false);
  h.clock.advance(5);
  EXPECT_FLOAT_EQ(node->getPosition().x, 50);
  h.scene->addChild(node);
  h.clock.advance(0.5);
  EXPECT_FLOAT_EQ(node->getPosition().x, 75);

  node->removeFromParent(false);
  node.reset();
  // The test still owns the move, so its target must be cleared when the node dies or it would
  // dangle.
  EXPECT_EQ(move->getTarget(), nullptr);
  h.clock.advance(1);  // nothing left to step
  // The manager keeps weak references and erases expired ones during an update.
  EXPECT_EQ(h.director.actionManager().nodeCount(), 0u);
}

}  // namespace
}  // namespace engine
