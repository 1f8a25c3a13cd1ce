#pragma once
// StackLayerManager: a scene base's stack of full-screen pages, root first.
// One transition at a time: a push or pop asked for while one runs is
// refused (logged, nothing created, kept or added). While an animated
// transition runs the framework's blocker swallows every touch. Once a push
// has ended the page below is hidden, unless the pushed page keeps it
// (_showPreLayer).
//
// Push animations (STACKANI), each 0.15 s and linear; the pop plays the
// reverse of the popped page's:
//   RIGHT_TO_LEFT  the page comes in from the right, the one below leaves left
//   ZERO_TO_WHOLE  the page grows from 0.2 about its middle
//   BOTTOM_TO_TOP  the page rises from below the screen
//   NONE           at once, without blocker
// The root page never animates. A page's own onPushAnimation and
// onPopAnimation hooks take precedence over the animation.
//
// Work that must wait for the stack to be idle (a navigation broadcast
// arriving mid-transition) is queued with whenIdle and runs, in order, when
// the transition ends; it is dropped with a log line if the scene goes first.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Value.h"

namespace hall {

class SceneBase;
class StackLayer;
class UiFramework;

class StackLayerManager {
 public:
  static constexpr double PUSH_DURATION = 0.15;
  static constexpr double POP_DURATION = 0.15;
  static constexpr double SCALE_DURATION = 0.15;
  static constexpr float kStartScale = 0.2f;

  StackLayerManager(SceneBase& scene, UiFramework& fw);
  ~StackLayerManager();
  StackLayerManager(const StackLayerManager&) = delete;
  StackLayerManager& operator=(const StackLayerManager&) = delete;

  // Record keys: _animation (default BOTTOM_TO_TOP; NONE is honoured),
  // _showPreLayer (default false), _direction (not used). Returns the page,
  // or null when the push was refused.
  std::shared_ptr<StackLayer> pushStackLayer(const std::shared_ptr<StackLayer>& page,
                                             const engine::Value& params = {});
  // Creates the page from the registry with the record. An unknown path
  // goes to the global error handler and the stack stays as it was.
  std::shared_ptr<StackLayer> pushStackLayer(std::string_view modulePath, const engine::Value& params = {});
  // The new top page, or null when refused (one page or none, or mid-
  // transition).
  std::shared_ptr<StackLayer> popStackLayer();
  // Leaves only the root page; the intermediate pages go even
  // mid-transition, the final pop is then refused.
  void pop2RootLayer();

  StackLayer* getCurrentLayer() const;
  bool getAnimating() const { return isAnimating_; }
  const std::vector<std::shared_ptr<StackLayer>>& layers() const { return stackLayerList_; }
  std::size_t size() const { return stackLayerList_.size(); }

  // Runs fn now when idle, else when the running transition ends.
  void whenIdle(std::string description, std::function<void()> fn);
  std::size_t pendingCount() const { return pending_.size(); }

 private:
  void runPush(const std::shared_ptr<StackLayer>& page, const std::shared_ptr<StackLayer>& below, int ani);
  void runPop(const std::shared_ptr<StackLayer>& popped, const std::shared_ptr<StackLayer>& top, int ani);
  void onEndPush(const std::shared_ptr<StackLayer>& page);
  void onEndPop();
  void delExitRemoveLayer();
  // Out of the list, the view stack and the scene.
  void dropLayer(const std::shared_ptr<StackLayer>& page);
  void drainPending();

  SceneBase& scene_;
  UiFramework& fw_;
  bool isAnimating_ = false;
  bool draining_ = false;
  std::vector<std::shared_ptr<StackLayer>> stackLayerList_;
  struct Pending {
    std::string description;
    std::function<void()> fn;
  };
  std::deque<Pending> pending_;
};

}  // namespace hall
