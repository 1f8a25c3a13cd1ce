/*
 * Keeps a stack of scenes, moves them in and out of the running state, and steps input, timers,
 * actions and drawing once a frame. Each stack operation is a closure handed to change, which runs
 * them one after another, so a scene may ask for further changes while it enters or leaves. A
 * clock passed in drives mainLoop through a listener, while frame measures the elapsed time
 * itself. Ending empties the stack and stops frames until a scene is entered again.
 */
#include "engine/scene/Director.h"

#include <algorithm>

#include "engine/base/ErrorGuard.h"

namespace engine {

Director::Director() : ownClock_(std::make_unique<SteadyClock>()), clock_(ownClock_.get()) {
  self_ = std::make_shared<Director*>(this);
  lastFrameTime_ = clock_->now();
}

Director::Director(Clock& clock) : clock_(&clock) {
  self_ = std::make_shared<Director*>(this);
  lastFrameTime_ = clock_->now();
  clockListener_ = clock_->listen([this](double dt) { mainLoop(dt); });
}

Director::~Director() {
  // The clock is cut off first, so it cannot start a frame during teardown; the scenes then leave
  // while the members they use still exist.
  clock_->unlisten(clockListener_);
  end();
  events_.removeAllListeners();
}

// --- scenes -----------------------------------------------------------------

void Director::change(std::function<void()> op) {
  pendingChanges_.push_back(std::move(op));
  // The loop of the outer call picks up a nested request, so each operation sees the stack as the
  // one before left it.
  if (changing_) return;
  changing_ = true;
  while (!pendingChanges_.empty()) {
    auto next = std::move(pendingChanges_.front());
    pendingChanges_.pop_front();
    next();
    events_.setRunningScene(getRunningScene());
  }
  changing_ = false;
}

void Director::enter(Scene& scene) {
  scene.setContentSize(visible_);
  scene.enterTree(self_);
}

void Director::leave(Scene& scene, bool forGood) {
  if (scene.isRunning()) scene.exitTree();
  if (forGood) scene.cleanup();
}

void Director::runWithScene(std::shared_ptr<Scene> scene) {
  if (!stack_.empty()) return replaceScene(std::move(scene));
  change([this, scene = std::move(scene)] {
    if (!scene) return;
    ended_ = false;
    stack_.push_back(scene);
    enter(*scene);
  });
}

void Director::replaceScene(std::shared_ptr<Scene> scene) {
  change([this, scene = std::move(scene)] {
    if (!scene) return;
    ended_ = false;
    if (!stack_.empty()) {
      auto old = stack_.back();
      if (old == scene) return;
      leave(*old, true);
      stack_.back() = scene;
    } else {
      stack_.push_back(scene);
    }
    enter(*scene);
  });
}

void Director::pushScene(std::shared_ptr<Scene> scene) {
  change([this, scene = std::move(scene)] {
    if (!scene || std::find(stack_.begin(), stack_.end(), scene) != stack_.end()) return;
    ended_ = false;
    if (!stack_.empty()) leave(*stack_.back(), false);
    stack_.push_back(scene);
    enter(*scene);
  });
}

void Director::popScene() {
  change([this] {
    if (stack_.size() <= 1) {
      // This already runs inside change, so end is queued and takes effect right after this
      // operation.
      end();
      return;
    }
    auto old = stack_.back();
    leave(*old, true);
    stack_.pop_back();
    enter(*stack_.back());
  });
}

void Director::popToSceneStackLevel(std::size_t level) {
  change([this, level] {
    if (level == 0) {
      end();
      return;
    }
    if (level >= stack_.size()) return;
    auto leaving = std::vector<std::shared_ptr<Scene>>(stack_.begin() + static_cast<std::ptrdiff_t>(level), stack_.end());
    // From a depth of 3, level 1 takes out the top scene, then the middle one, which is not
    // running and so gets only its cleanup.
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) leave(**it, true);
    stack_.resize(level);
    enter(*stack_.back());
  });
}

void Director::end() {
  change([this] {
    while (!stack_.empty()) {
      auto scene = stack_.back();
      leave(*scene, true);
      stack_.pop_back();
    }
    ended_ = true;
  });
}

// --- frames -----------------------------------------------------------------

void Director::mainLoop(double dt) {
  // A frame asked for from inside a callback of this one is dropped, not queued.
  if (inFrame_ || ended_) return;
  inFrame_ = true;
  ++frames_;
  input_.deliver(events_);
  scheduler_.update(dt);
  actions_.update(scheduler_.now());
  if (render_)
    if (Scene* running = getRunningScene()) guarded("render", [&] { render_(*running); });
  inFrame_ = false;
}

void Director::frame() {
  double now = clock_->now();
  double dt = std::clamp(now - lastFrameTime_, 0.0, maxFrameStep_);
  // Storing the real time drops the excess: with the default limit a stall of 3 seconds gives one
  // step of 0.5, and the other 2.5 are never made up.
  lastFrameTime_ = now;
  mainLoop(dt);
}

void Director::applicationDidEnterBackground() { events_.dispatchCustom(kEventEnterBackground); }
void Director::applicationWillEnterForeground() { events_.dispatchCustom(kEventEnterForeground); }

// --- screen -----------------------------------------------------------------

void Director::setDesignSize(Size size) {
  if (size.width <= 0 || size.height <= 0) return;
  design_ = size;
  updateScreen();
}

void Director::setFrameSize(Size pixels) {
  if (pixels.width <= 0 || pixels.height <= 0) return;
  frame_ = pixels;
  updateScreen();
}

void Director::updateScreen() {
  // A 1920 x 1440 frame with the 1280 x 720 design gives scale 1.5 and a visible size of 1280 x
  // 960.
  scale_ = frame_.width / design_.width;
  visible_ = {design_.width, frame_.height / scale_};
  for (auto& scene : stack_) scene->setContentSize(visible_);
}

// World y grows upwards, hence the flip: in that same frame, pixel (960, 0) becomes (640, 960).
Vec2 Director::frameToWorld(Vec2 pixel) const { return {pixel.x / scale_, (frame_.height - pixel.y) / scale_}; }

}  // namespace engine
