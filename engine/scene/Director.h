#pragma once
// The application's loop and scene stack. The Director owns the Scheduler,
// the ActionManager, the EventDispatcher and the input queue; there is no
// global one: the application makes one Director and passes it on, each
// test makes its own.
//
// One frame, mainLoop(dt): queued input is delivered, the scheduler runs
// what is due, actions advance, then the render hook draws the running
// scene. With a ManualClock the Director runs a frame of each advance();
// with a real clock the window loop calls frame() once per frame.
//
// Scene changes take effect at once: the leaving scene gets onExit (and
// cleanup when it leaves the stack), then the new one enters. A change asked
// for while another is under way (from an onEnter or onExit) runs after it.
//
// Screen: a design size (1280x720) scaled to the window's width. For a frame
// (window) of W x H pixels the scale is W / 1280 and the visible size is
// 1280 x H / scale, from the origin (0, 0).
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/action/ActionManager.h"
#include "engine/base/Clock.h"
#include "engine/base/Scheduler.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/InputQueue.h"
#include "engine/scene/Scene.h"

namespace engine {

class Director {
 public:
  using RenderHook = std::function<void(Scene& running)>;

  // Runs on a SteadyClock of its own.
  Director();
  explicit Director(Clock& clock);
  ~Director();
  Director(const Director&) = delete;
  Director& operator=(const Director&) = delete;

  Clock& clock() { return *clock_; }
  Scheduler& scheduler() { return scheduler_; }
  ActionManager& actionManager() { return actions_; }
  EventDispatcher& eventDispatcher() { return events_; }
  InputQueue& input() { return input_; }

  // --- scenes ---------------------------------------------------------
  // The first scene; with one already running, the same as replaceScene.
  void runWithScene(std::shared_ptr<Scene> scene);
  // The running scene leaves for good; scene takes its place.
  void replaceScene(std::shared_ptr<Scene> scene);
  // The running scene stays alive below and gets onExit.
  void pushScene(std::shared_ptr<Scene> scene);
  // The running scene leaves for good, the one below enters again. Popping
  // the last scene ends the director.
  void popScene();
  // Keeps the lowest `level` scenes (1: the root alone) and enters the top
  // one of them; 0 ends the director; a level at or above the depth does
  // nothing.
  void popToSceneStackLevel(std::size_t level);
  void popToRootScene() { popToSceneStackLevel(1); }
  Scene* getRunningScene() const { return stack_.empty() ? nullptr : stack_.back().get(); }
  std::size_t getSceneStackDepth() const { return stack_.size(); }
  // Every scene leaves for good; the window loop stops when isEnded().
  void end();
  bool isEnded() const { return ended_; }

  // --- frames ---------------------------------------------------------
  void mainLoop(double dt);
  // One frame of the time the clock moved since the last one, at most
  // maxFrameStep seconds (after a stall, timers are not run hundreds of
  // times to catch up).
  void frame();
  void setMaxFrameStep(double seconds) { maxFrameStep_ = seconds; }
  // Seconds a frame should last; the window loop waits out the rest of each
  // frame. Values of 0 or less, and non-numbers, are refused (1/60 stays).
  void setAnimationInterval(double seconds) {
    if (seconds > 0) interval_ = seconds;
  }
  double getAnimationInterval() const { return interval_; }
  void setRenderHook(RenderHook hook) { render_ = std::move(hook); }
  std::uint64_t getFrameCount() const { return frames_; }

  // --- application state ---------------------------------------------
  // Dispatched as the custom events kEventEnterBackground / Foreground.
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();

  // --- screen ---------------------------------------------------------
  void setDesignSize(Size size);
  void setFrameSize(Size pixels);
  Size getDesignSize() const { return design_; }
  Size getFrameSize() const { return frame_; }
  float getFrameScale() const { return scale_; }
  // The adapted design size (1280 x H / scale); scenes take this size.
  Size getWinSize() const { return visible_; }
  Size getVisibleSize() const { return visible_; }
  Vec2 getVisibleOrigin() const { return {0, 0}; }
  // Window pixels (origin top-left, y down) to world coordinates.
  Vec2 frameToWorld(Vec2 pixel) const;

 private:
  void change(std::function<void()> op);
  void enter(Scene& scene);
  static void leave(Scene& scene, bool forGood);
  void updateScreen();

  std::unique_ptr<Clock> ownClock_;
  Clock* clock_;
  int clockListener_ = 0;
  Scheduler scheduler_;
  ActionManager actions_;
  EventDispatcher events_;
  InputQueue input_;
  std::vector<std::shared_ptr<Scene>> stack_;
  std::deque<std::function<void()>> pendingChanges_;
  bool changing_ = false;
  bool ended_ = false;
  bool inFrame_ = false;
  RenderHook render_;
  std::uint64_t frames_ = 0;
  double lastFrameTime_ = 0;
  double maxFrameStep_ = 0.5;
  double interval_ = 1.0 / 60;
  Size design_{1280, 720};
  Size frame_{1280, 720};
  Size visible_{1280, 720};
  float scale_ = 1;
  // Nodes reach the director through this; it dies with the director.
  std::shared_ptr<Director*> self_;
};

}  // namespace engine
