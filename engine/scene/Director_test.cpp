/*
 * Checks how a Director moves between scenes, runs frames and sizes the view, mostly by comparing
 * a log of callbacks with an exact expected order. The fixture joins a director to a ManualClock,
 * whose advance() makes it run frames; tests of odd time steps call frame() themselves on another
 * clock. Scenes, listeners, timers, actions and the render hook can all write to the same log, so
 * their order relative to each other is tested too.
 */
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/action/Action.h"
#include "engine/base/ErrorGuard.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;

class LoggingScene : public Scene {
 public:
  LoggingScene(std::string name, Log& log) : log_(log) { setName(std::move(name)); }
  static std::shared_ptr<LoggingScene> make(std::string name, Log& log) {
    return std::make_shared<LoggingScene>(std::move(name), log);
  }
  void onEnter() override {
    log_.push_back("enter " + getName());
    // Runs after the entry is logged, so whatever it triggers appears later in the log.
    if (onEnterDo) onEnterDo();
  }
  void onExit() override { log_.push_back("exit " + getName()); }
  void onCleanup() override { log_.push_back("cleanup " + getName()); }
  std::function<void()> onEnterDo;

 private:
  Log& log_;
};

struct DirectorFixture : ::testing::Test {
  Log log;  // outlives the director, whose end() still logs
  ManualClock clock;
  Director director{clock};
};

TEST_F(DirectorFixture, PushKeepsTheLowerSceneAliveAndPopBringsItBack) {
  auto hall = LoggingScene::make("hall", log);
  int hallTicks = 0;
  // The scene is not running yet, so the timer waits in the node until runWithScene makes it
  // enter.
  hall->schedule([&](float) { ++hallTicks; }, 1);
  director.runWithScene(hall);
  clock.advance(2);
  EXPECT_EQ(hallTicks, 2);

  // The block below drops the test's own shared pointer and leaves this weak one, so expired()
  // shows that the pop released the scene.
  NodeRef game;
  {
    auto g = LoggingScene::make("game", log);
    game = g;
    director.pushScene(g);
  }
  EXPECT_EQ(director.getRunningScene()->getName(), "game");
  EXPECT_EQ(director.getSceneStackDepth(), 2u);
  clock.advance(5);
  EXPECT_EQ(hallTicks, 2);  // paused below, not gone
  EXPECT_FALSE(hall->isRunning());

  director.popScene();
  EXPECT_EQ(director.getRunningScene(), hall.get());
  EXPECT_TRUE(game.expired());
  // The 5 seconds spent below are not made up: one more second gives one tick, from 2 to 3.
  clock.advance(1);
  EXPECT_EQ(hallTicks, 3);
  EXPECT_EQ(log, (Log{"enter hall", "exit hall", "enter game", "exit game", "cleanup game", "enter hall"}));
}

TEST_F(DirectorFixture, PopToRootCleansEverySceneAboveIt) {
  director.runWithScene(LoggingScene::make("root", log));
  director.pushScene(LoggingScene::make("a", log));
  director.pushScene(LoggingScene::make("b", log));
  log.clear();
  director.popToRootScene();
  // Scene a already logged its exit when b was pushed over it, so here it gets only its cleanup.
  EXPECT_EQ(log, (Log{"exit b", "cleanup b", "cleanup a", "enter root"}));
  EXPECT_EQ(director.getSceneStackDepth(), 1u);
  director.popToSceneStackLevel(1);  // already there
  EXPECT_EQ(director.getSceneStackDepth(), 1u);
}

TEST_F(DirectorFixture, ReplaceCleansTheOldSceneAndPoppingTheLastEnds) {
  director.runWithScene(LoggingScene::make("login", log));
  director.replaceScene(LoggingScene::make("hall", log));
  EXPECT_EQ(log, (Log{"enter login", "exit login", "cleanup login", "enter hall"}));
  EXPECT_EQ(director.getSceneStackDepth(), 1u);
  EXPECT_EQ(director.getRunningScene()->getContentSize(), (Size{1280, 720}));

  director.popScene();
  EXPECT_TRUE(director.isEnded());
  EXPECT_EQ(director.getRunningScene(), nullptr);
  EXPECT_EQ(log.back(), "cleanup hall");
}

TEST_F(DirectorFixture, SceneChangeAskedDuringAnotherRunsAfterIt) {
  auto first = LoggingScene::make("first", log);
  // Asked while runWithScene is still entering the first scene; the log must show that entry
  // finished before the exit, and both changes done when the call returns.
  first->onEnterDo = [&] { director.replaceScene(LoggingScene::make("second", log)); };
  director.runWithScene(first);
  EXPECT_EQ(log, (Log{"enter first", "exit first", "cleanup first", "enter second"}));
  EXPECT_EQ(director.getRunningScene()->getName(), "second");
}

TEST_F(DirectorFixture, FrameRunsInputThenTimersThenActionsThenRender) {
  class Probe : public FiniteTimeAction {
   public:
    explicit Probe(Log& l) : FiniteTimeAction(100), log_(l) {}
    void update(double) override { log_.push_back("action"); }

   private:
    Log& log_;
  };
  auto scene = Scene::create();
  director.runWithScene(scene);
  auto touch = TouchListener::create();
  touch->onBegan = [&](const Touch&) {
    log.push_back("input");
    return false;
  };
  director.eventDispatcher().addListener(touch, *scene);
  director.scheduler().scheduleEveryFrame([&](float) { log.push_back("timer"); });
  scene->runAction(std::make_shared<Probe>(log));
  director.setRenderHook([&](Scene& s) { log.push_back(&s == scene.get() ? "render" : "wrong scene"); });
  director.input().touchBegan(1, {1, 1});
  clock.advance(1.0 / 60);
  EXPECT_EQ(log, (Log{"input", "timer", "action", "render"}));
  EXPECT_EQ(director.getFrameCount(), 1u);
}

TEST_F(DirectorFixture, FailingRenderHookIsReportedAndFramesGoOn) {
  std::string report;
  setErrorHandler([&](std::string_view label, std::string_view) { report = label; });
  director.runWithScene(Scene::create());
  int frames = 0;
  director.setRenderHook([&](Scene&) {
    // Only the first call throws, so a count of 2 proves that the next frame still called the
    // hook.
    if (++frames == 1) throw std::runtime_error("gpu");
  });
  clock.advance(0.1);
  clock.advance(0.1);
  // The handler captures the local report by reference, so it is replaced before that string goes
  // away.
  setErrorHandler({});
  EXPECT_EQ(report, "render");
  EXPECT_EQ(frames, 2);
}

TEST_F(DirectorFixture, RealClockFramesAreCappedAfterAStall) {
  SteadyClock steady;
  Director real(steady);
  real.setMaxFrameStep(0.25);
  // Starts at an impossible step, so the lower bound below also proves that the timer ran.
  double last = -1;
  real.scheduler().scheduleEveryFrame([&](float dt) { last = dt; });
  real.frame();
  EXPECT_GE(last, 0);
  EXPECT_LE(last, 0.25);
}

// A clock that jumps where it is told and drives no frames itself, as a
// real clock after the process was stopped or the window dragged.
class JumpingClock final : public Clock {
 public:
  double now() const override { return now_; }
  double unixTime() const override { return 1700000000.0 + now_; }
  double now_ = 100;
};

TEST(DirectorFrames, AStalledClockGivesOneCappedStepAndTimeGoingBackNone) {
  JumpingClock clock;
  Director director(clock);
  director.setMaxFrameStep(0.25);
  std::vector<float> steps;
  director.scheduler().scheduleEveryFrame([&](float dt) { steps.push_back(dt); });
  director.frame();  // the first frame counts from the director's start
  steps.clear();
  struct Case {
    double jump;
    float step;
  };
  // The jump of -5 takes the clock from 130.35 to 125.35: the timer still runs, with a step of 0,
  // and the lower reading becomes the new base, so the next 0.05 counts in full.
  const Case cases[] = {{0.1, 0.1f}, {30, 0.25f}, {0.25, 0.25f}, {-5, 0}, {0.05, 0.05f}};
  for (const auto& c : cases) {
    clock.now_ += c.jump;
    director.frame();
    ASSERT_FALSE(steps.empty());
    EXPECT_NEAR(steps.back(), c.step, 1e-6) << "after a jump of " << c.jump;
  }
  // A 30-s stall ran the every-frame timer once, not 120 times.
  EXPECT_EQ(steps.size(), std::size(cases));
}

TEST(DirectorScreen, FixedWidthScaling) {
  struct Case {
    Size frame;
    float scale;
    Size visible;
  };
  // The scale is frame width / 1280 and the visible height is frame height / scale: 1024 x 768
  // gives 0.8, and 768 / 0.8 = 960.
  const Case cases[] = {
      {{1280, 720}, 1, {1280, 720}},   {{2560, 1440}, 2, {1280, 720}},      {{1920, 1080}, 1.5f, {1280, 720}},
      {{1024, 768}, 0.8f, {1280, 960}}, {{2340, 1080}, 1.828125f, {1280, 590.769f}},
  };
  for (const auto& c : cases) {
    Director d;
    // Run before the frame size is set, so the content size check below covers resizing a scene
    // already on show.
    d.runWithScene(Scene::create());
    d.setFrameSize(c.frame);
    EXPECT_FLOAT_EQ(d.getFrameScale(), c.scale);
    EXPECT_FLOAT_EQ(d.getVisibleSize().width, c.visible.width);
    EXPECT_NEAR(d.getVisibleSize().height, c.visible.height, 1e-2);
    EXPECT_EQ(d.getVisibleOrigin(), (Vec2{0, 0}));
    EXPECT_EQ(d.getRunningScene()->getContentSize(), d.getVisibleSize());
    // The top-left pixel is the top-left of the visible area.
    EXPECT_NEAR(d.frameToWorld({0, 0}).y, d.getVisibleSize().height, 1e-2);
    EXPECT_NEAR(d.frameToWorld({c.frame.width, c.frame.height}).x, 1280, 1e-2);
  }
}

TEST(DirectorLifetime, NodesOutlivingTheirDirectorAreSafe) {
  auto survivor = Node::create();
  int runs = 0;
  {
    ManualClock clock;
    Director d(clock);
    auto scene = Scene::create();
    d.runWithScene(scene);
    scene->addChild(survivor);
    survivor->schedule([&](float) { ++runs; }, 1);
    // Without cleanup the node's timer is only paused, so the director is destroyed while the
    // living node still has a timer with it.
    scene->removeChild(*survivor, false);
  }
  EXPECT_EQ(survivor->getDirector(), nullptr);
  survivor->schedule([&](float) { ++runs; }, 1);  // kept for a later director
  // With the director gone, the destructor has no scheduler to notify and must cope without one.
  survivor.reset();
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace engine
