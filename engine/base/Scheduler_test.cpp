/*
 * The tests drive timers with made-up time, either through a ManualClock and Director or by
 * calling Scheduler::update with seconds, and then check what the callbacks recorded. Callbacks
 * capture locals by reference and append to them, so counts, order and the times read from now()
 * can be compared exactly once the step is over. Several tests use one long step in place of many
 * frames, since a timer must fire as often as it is due within a step. The last two tests cover
 * the clocks themselves.
 */
#include "engine/base/Scheduler.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/ErrorGuard.h"
#include "engine/scene/Director.h"

namespace engine {
namespace {

// Equality compares times exactly, so two runs match only if every call has the same name, order
// and bit-for-bit time. GoogleTest uses PrintTo to show a mismatch.
struct Call {
  std::string name;
  double at;
  bool operator==(const Call&) const = default;
  friend void PrintTo(const Call& c, std::ostream* os) { *os << c.name << '@' << c.at; }
};

// Three interval timers and a fourth that unschedules itself on its third
// call, run over 15 s in frames of the given length.
std::vector<Call> runFifteenSeconds(double frame) {
  ManualClock clock;
  Director director(clock);
  Scheduler& s = director.scheduler();
  std::vector<Call> calls;
  s.schedule([&](float) { calls.push_back({"0.1", s.now()}); }, 0.1);
  s.schedule([&](float) { calls.push_back({"1", s.now()}); }, 1);
  s.schedule([&](float) { calls.push_back({"5", s.now()}); }, 5);
  int selfCalls = 0;
  // Declared before the callback that captures it; the callback reads it only when it fires, after
  // the assignment.
  TimerHandle self;
  self = s.schedule(
      [&](float) {
        calls.push_back({"self", s.now()});
        // Calls come at 0.25, 0.5 and 0.75 s; the third removes the timer while its own callback
        // is still running.
        if (++selfCalls == 3) s.unschedule(self);
      },
      0.25);
  if (frame >= 15) {
    clock.advance(15);
  } else {
    // Adding 0.5 rounds the quotient, so 15 / 0.1 gives 150 frames even if the division lands just
    // below it.
    for (int i = 0; i < static_cast<int>(15 / frame + 0.5); ++i) clock.advance(frame);
  }
  return calls;
}

std::map<std::string, int> countByName(const std::vector<Call>& calls) {
  std::map<std::string, int> n;
  for (auto& c : calls) ++n[c.name];
  return n;
}

TEST(Scheduler, ManualClockFiresEachTimerAsOftenAsItIsDueInTimeOrder) {
  const std::vector<Call> oneStep = runFifteenSeconds(15);
  auto n = countByName(oneStep);
  // A call due exactly at 15 s counts, hence 15 / 0.1 = 150, 15 / 1 = 15 and 15 / 5 = 3.
  EXPECT_EQ(n["0.1"], 150);
  EXPECT_EQ(n["1"], 15);
  EXPECT_EQ(n["5"], 3);
  EXPECT_EQ(n["self"], 3);
  for (std::size_t i = 1; i < oneStep.size(); ++i) ASSERT_LE(oneStep[i - 1].at, oneStep[i].at) << i;
  EXPECT_DOUBLE_EQ(oneStep.back().at, 15.0);

  // Frames of any length give the very same calls at the very same times.
  for (double frame : {0.1, 1.0 / 60, 0.75}) EXPECT_EQ(runFifteenSeconds(frame), oneStep) << frame;
}

TEST(Scheduler, ThrowingCallbackIsReportedAndEverythingGoesOn) {
  std::vector<std::string> reports;
  setErrorHandler([&](std::string_view label, std::string_view msg) {
    reports.push_back(std::string(label) + ": " + std::string(msg));
  });
  Scheduler s;
  int thrower = 0, later = 0;
  s.schedule(
      [&](float) {
        ++thrower;
        throw std::runtime_error("poll failed");
      },
      1);
  s.schedule([&](float) { ++later; }, 1);
  s.update(3);
  // The handler refers to the local reports, so it is removed before that goes out of scope.
  setErrorHandler({});
  EXPECT_EQ(thrower, 3);  // the failing timer stays scheduled
  EXPECT_EQ(later, 3);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0], "schedule: poll failed");
}

TEST(Scheduler, ZeroDelayMeansTheNextFrameEvenFromInsideAnUpdate) {
  Scheduler s;
  std::vector<std::string> log;
  s.nextFrame([&] { log.push_back("outside"); });
  s.scheduleOnce(
      [&](float) {
        log.push_back("timer");
        s.nextFrame([&] { log.push_back("inside"); });
      },
      0.5);
  // The timer due at 0.5 s runs before the next-frame callback queued earlier, and "inside",
  // queued during this update, waits for the following one.
  s.update(1);
  EXPECT_EQ(log, (std::vector<std::string>{"timer", "outside"}));
  s.update(0.01);
  EXPECT_EQ(log.back(), "inside");
  s.update(1);
  EXPECT_EQ(log.size(), 3u);  // each ran once
}

TEST(Scheduler, TimersScheduledDuringALongStepStillFireWithinIt) {
  Scheduler s;
  std::vector<double> at;
  // The inner timer counts from its creation at 2 s, not from the end of the step at 10 s.
  s.scheduleOnce([&](float) { s.schedule([&](float) { at.push_back(s.now()); }, 1, 3); }, 2);
  s.update(10);
  EXPECT_EQ(at, (std::vector<double>{3, 4, 5}));
}

TEST(Scheduler, CallbackCanUnscheduleAnotherTimerDueAtTheSameTime) {
  Scheduler s;
  int second = 0;
  TimerHandle other;
  // This timer is added first and so runs first at 1 s; other is filled in on the next line,
  // before any update.
  s.schedule([&](float) { s.unschedule(other); }, 1);
  other = s.schedule([&](float) { ++second; }, 1);
  s.update(5);
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(s.isScheduled(other));
  EXPECT_EQ(s.timerCount(), 1u);
}

TEST(Scheduler, CountLimitsCallsAndDtIsTheTimeSinceTheLastCall) {
  Scheduler s;
  std::vector<float> dts;
  auto h = s.schedule([&](float dt) { dts.push_back(dt); }, 0.5, 3);
  s.update(10);
  EXPECT_EQ(dts, (std::vector<float>{0.5f, 0.5f, 0.5f}));
  EXPECT_FALSE(s.isScheduled(h));
}

TEST(Scheduler, PausedTargetKeepsTheTimeItHadLeft) {
  Scheduler s;
  int owner = 0, calls = 0;
  s.add({.fn = [&](float) { ++calls; }, .interval = 1, .target = &owner});
  s.update(0.6);
  s.pauseTarget(&owner);
  s.update(10);
  EXPECT_EQ(calls, 0);
  s.resumeTarget(&owner);
  // 0.6 s had passed before the pause, leaving 0.4 s; this uses 0.3 of it and the next update the
  // rest.
  s.update(0.3);
  EXPECT_EQ(calls, 0);
  s.update(0.1);
  EXPECT_EQ(calls, 1);

  // Timers added to a paused target wait for it too.
  s.pauseTarget(&owner);
  s.add({.fn = [&](float) { ++calls; }, .interval = 0.1, .count = 1, .target = &owner});
  s.update(5);
  EXPECT_EQ(calls, 1);
  s.resumeTarget(&owner);
  // Only the new 0.1 s timer is due; the older one has most of its second left.
  s.update(0.1);
  EXPECT_EQ(calls, 2);
}

TEST(Scheduler, PauseFromInsideItsOwnCallbackHoldsTheTimer) {
  Scheduler s;
  int owner = 0, calls = 0;
  s.add({.fn = [&](float) {
           ++calls;
           s.pauseTarget(&owner);
         },
         .interval = 1,
         .target = &owner});
  s.update(5);
  EXPECT_EQ(calls, 1);
  s.resumeTarget(&owner);
  // The next call is a full interval after the resume, so 0.9 s is not enough.
  s.update(0.9);
  EXPECT_EQ(calls, 1);
  s.update(0.1);
  EXPECT_EQ(calls, 2);
}

TEST(Scheduler, OwnerStaysAliveWhileItsCallbackRunsAndDeadOwnersAreDropped) {
  Scheduler s;
  auto owner = std::make_shared<int>(7);
  std::weak_ptr<int> watch = owner;
  bool aliveInside = false;
  auto h = s.add({.fn = [&](float) {
                    owner.reset();  // the last outside reference goes
                    aliveInside = !watch.expired();
                  },
                  .interval = 1,
                  .target = owner.get(),
                  .owner = owner});
  s.update(1);
  EXPECT_TRUE(aliveInside);
  EXPECT_TRUE(watch.expired());
  // At 2 s the timer is due again, but with its owner gone it is removed.
  s.update(1);
  EXPECT_FALSE(s.isScheduled(h));
}

TEST(Clock, ManualClockMovesBothClocksOnlyWhenAdvanced) {
  ManualClock clock(1000.5);
  EXPECT_EQ(clock.now(), 0);
  EXPECT_EQ(clock.unixSeconds(), 1000);
  std::vector<double> steps;
  int id = clock.listen([&](double dt) { steps.push_back(dt); });
  clock.advance(2.25);
  // The listener is still called, with a step of 0.
  clock.advance(-1);  // ignored
  EXPECT_DOUBLE_EQ(clock.now(), 2.25);
  EXPECT_EQ(clock.unixSeconds(), 1002);
  clock.unlisten(id);
  clock.advance(1);
  EXPECT_EQ(steps, (std::vector<double>{2.25, 0}));
  clock.setUnixTime(5000);
  EXPECT_EQ(clock.unixSeconds(), 5000);
}

TEST(Clock, SteadyClockIsMonotonicAndWallClockIsUnixTime) {
  SteadyClock clock;
  double a = clock.now(), b = clock.now();
  EXPECT_LE(a, b);
  EXPECT_GT(clock.unixSeconds(), 1600000000);  // after 2020
}

}  // namespace
}  // namespace engine
