#pragma once
// UIAdapter: loads layouts and adapts them to the screen by rules written
// into node names, gives text the hall's font, wires taps to a screen's
// handler with the scene's click sound; and keeps the hall's scene stack.
//
// Name rules: the part of a name after its first "@", split at every "@"
// ("btn_ok@cx@8"), applied left to right with the parent's and the node's
// sizes taken once before the first rule; afterwards the name is the part
// before the first "@", which is what code looks up.
//   bg     anchor middle, at the screen's middle, the screen's size
//   sfull  scale to the parent's size (x and y apart); sx, sy one axis
//   cfull  content size = parent's; cx its width, cy its height
//   1 - 9  anchor and place on the parent like a telephone keypad
//          (1 top left, 5 middle, 9 bottom right)
// Anything else (the empty rule too) is logged
// ("UIAdapter:adapter-----> unknown suffix: ") and the other rules apply.
//
// Scene stack: the scenes entered through pushScene / replaceScene, bottom
// first, held weakly (the Director owns them). The first login scene runs
// outside it. Leaving a sub-game scene for the hall scene ("TotalScene")
// purges and reloads the hall's sprite sheets 1 s later, if the hall scene
// is still on top then.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/ui/WeakList.h"
#include "engine/base/Geometry.h"
#include "engine/base/Value.h"

namespace engine {
class Node;
class Widget;
}  // namespace engine

namespace hall {

class SceneBase;
class UiFramework;

class UIAdapter {
 public:
  static constexpr std::string_view kFont = "ttf/jcy.TTF";
  static constexpr std::string_view kTotalScene = "TotalScene";
  static constexpr double kReloadDelay = 1;
  using TouchCallback = std::function<void(engine::Widget& sender)>;

  explicit UIAdapter(UiFramework& fw) : fw_(fw) {}

  // The layout's root, or null (logged) when it cannot be loaded or
  // nothing is drawn.
  std::shared_ptr<engine::Node> createNode(std::string_view layout) const;
  // False for a missing node. A root takes the screen size.
  bool adapter(engine::Node* node, const TouchCallback& callback = {}, bool isRoot = true) const;
  // Taps (touch ends) call handler with the widget; a button first plays
  // the running scene's click sound. A later registration replaces this.
  void registClickCallBack(engine::Node* widget, TouchCallback handler, bool scale = false) const;
  // A text label that acts as a button: white while pressed, callback on a
  // release that began on it and did not leave it.
  void bindingLabelBtn(engine::Node* label, std::function<void()> callback) const;

  // A node's touches as node-touch events ("began", "moved", "ended",
  // "cancelled", with the touch's location and the one before it, world
  // space), for views written against them. A touch is claimed when it
  // begins inside the node's box, children included, while the node and
  // every ancestor are shown; the rest of it is delivered wherever it goes.
  // The node's own widget touches go off. swallow: true unless told.
  // Null, and nothing changed, without a node or a listener.
  struct NodeTouchEvent {
    std::string_view name;
    engine::Vec2 location, previous;
  };
  using NodeTouchListener = std::function<void(const NodeTouchEvent&)>;
  engine::Node* transNode(engine::Node* node, NodeTouchListener listener,
                          std::optional<bool> swallow = std::nullopt) const;

  // --- the scene stack ------------------------------------------------
  // Null (and the stacks unchanged) when the path names no scene; the
  // error goes to the global error handler.
  std::shared_ptr<SceneBase> pushScene(std::string_view path, int direction = 0, const engine::Value& params = {});
  std::shared_ptr<SceneBase> replaceScene(std::string_view path, int direction = 0,
                                          const engine::Value& params = {});
  void popScene();
  void pop2RootScene();
  void reloadAllResources();
  std::shared_ptr<SceneBase> getPreScene() const;
  std::shared_ptr<SceneBase> getTotalScene() const;
  // Live scenes, bottom first.
  std::vector<std::shared_ptr<SceneBase>> sceneStack() const;
  // Reload passes that ran (for the log and tests).
  std::size_t reloadCount() const { return reloads_; }

 private:
  void applyRules(engine::Node& child, std::string_view rules) const;
  std::shared_ptr<SceneBase> makeScene(std::string_view path, const engine::Value& params) const;
  bool belowTopIsTotal() const;

  UiFramework& fw_;
  WeakList<SceneBase> sceneStack_;
  std::size_t reloads_ = 0;
};

}  // namespace hall
