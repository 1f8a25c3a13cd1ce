#pragma once
// The scene graph node.
//
// Ownership: nodes live in std::shared_ptr (make them with create() or
// std::make_shared, never on the stack). A parent owns its children; a child
// knows its parent by a plain pointer. Anything else that must refer to a
// node without keeping it alive holds a NodeRef (std::weak_ptr), which tells
// whether the node still exists. Timers, actions and event listeners bound to
// a node belong to it: they stop when it is cleaned up or destroyed, and a
// node is kept alive while one of its own callbacks runs.
//
// Lifecycle, driven by the Director when a tree joins or leaves the running
// scene (subclasses override the hooks; they need not call the base):
//   onEnter   the node and its children are running; children entered first.
//   onExit    the node is leaving the running scene; children exited first.
//             Its timers and actions pause until it enters again.
//   cleanup() the node leaves for good (removeFromParent(true), a replaced or
//             popped scene): onCleanup runs, then its actions, timers and
//             listeners are dropped and its destructor callbacks run; then
//             the same for the children.
// Destructor callbacks run once: at cleanup, or when the node is destroyed
// without one. At destruction the node is already half gone: they must not
// touch it.
//
// Walks over the tree (drawing, touch order, enter and exit) run over a
// snapshot of each child list, so a callback may add or remove nodes freely;
// removed nodes are skipped and stay alive until the walk has passed.
//
// Transform: a node is placed at `position` by its anchor point (a fraction
// of its content size), scaled and rotated about that anchor. With "ignore
// anchor for position" (layers, scenes) the position places the bottom-left
// corner instead, while scaling still happens about the anchor.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Scheduler.h"

namespace engine {

class Renderer;  // drawing back end, provided by the renderer
class Action;
class Director;
class Node;

using NodeRef = std::weak_ptr<Node>;
inline constexpr int kInvalidTag = -1;

// Colour and opacity as the node is to be drawn, after cascading.
struct DrawState {
  std::uint8_t opacity = 255;
  Color3B color{};
};

class Node : public std::enable_shared_from_this<Node> {
 public:
  Node();
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  static std::shared_ptr<Node> create() { return std::make_shared<Node>(); }

  // --- tree -----------------------------------------------------------
  // Refused (with a log line) when child already has a parent or is this
  // node or one of its ancestors. A child added to a running node enters.
  void addChild(std::shared_ptr<Node> child);
  void addChild(std::shared_ptr<Node> child, int localZ);
  void addChild(std::shared_ptr<Node> child, int localZ, int tag);
  void removeChild(Node& child, bool cleanup = true);
  void removeChildByTag(int tag, bool cleanup = true);
  void removeAllChildren(bool cleanup = true);
  void removeFromParent(bool cleanup = true);
  Node* getParent() const { return parent_; }
  // In the order they were added.
  const std::vector<std::shared_ptr<Node>>& getChildren() const { return children_; }
  std::size_t getChildrenCount() const { return children_.size(); }
  // First direct child with that tag / name, or nullptr.
  Node* getChildByTag(int tag) const;
  Node* getChildByName(std::string_view name) const;
  // Depth-first, children in the order added, the node itself excluded.
  Node* findDescendant(std::string_view name) const;
  // The topmost ancestor (the scene when the node is on one).
  Node& root();
  NodeRef ref() { return weak_from_this(); }

  // --- properties -----------------------------------------------------
  const std::string& getName() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  Vec2 getPosition() const { return position_; }
  void setPosition(Vec2 p) { position_ = p; }
  void setPosition(float x, float y) { position_ = {x, y}; }
  Vec2 getAnchorPoint() const { return anchor_; }
  void setAnchorPoint(Vec2 a) { anchor_ = a; }
  bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }
  void setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchor_ = ignore; }
  Size getContentSize() const { return contentSize_; }
  void setContentSize(Size s) { contentSize_ = s; }
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  float getScale() const { return scaleX_; }
  void setScale(float s) { scaleX_ = scaleY_ = s; }
  void setScale(float sx, float sy) { scaleX_ = sx, scaleY_ = sy; }
  void setScaleX(float s) { scaleX_ = s; }
  void setScaleY(float s) { scaleY_ = s; }
  // Degrees, clockwise.
  float getRotation() const { return rotation_; }
  void setRotation(float degrees) { rotation_ = degrees; }
  int getLocalZOrder() const { return localZ_; }
  void setLocalZOrder(int z);

  bool isVisible() const { return visible_; }
  void setVisible(bool v) { visible_ = v; }
  // This node and every ancestor visible.
  bool isVisibleInHierarchy() const;

  // Own opacity and colour; "displayed" ones include what cascades from
  // ancestors that pass theirs on.
  std::uint8_t getOpacity() const { return opacity_; }
  void setOpacity(std::uint8_t o) { opacity_ = o; }
  std::uint8_t getDisplayedOpacity() const;
  bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
  void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
  Color3B getColor() const { return color_; }
  void setColor(Color3B c) { color_ = c; }
  Color3B getDisplayedColor() const;
  bool isCascadeColorEnabled() const { return cascadeColor_; }
  void setCascadeColorEnabled(bool on) { cascadeColor_ = on; }

  // --- geometry -------------------------------------------------------
  Affine nodeToParentTransform() const;
  Affine nodeToWorldTransform() const;
  Affine worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
  Vec2 convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }
  Vec2 convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }
  // The content rectangle in the parent's space.
  Rect getBoundingBox() const;
  // World rectangle around the node and its visible descendants.
  Rect getCascadeBoundingBox() const;
  // Whether a world point falls on the content rectangle.
  virtual bool hitTest(Vec2 world) const;

  // --- drawing --------------------------------------------------------
  // Draws the subtree: children with a negative z first, then the node, then
  // the others; equal z in the order added; invisible subtrees skipped.
  // `inherited` is what the parent passes on (white, 255 from a parent that
  // does not cascade).
  void visit(Renderer& renderer, const Affine& parentWorld, const DrawState& inherited);
  // Draws this node alone; nothing in Node.
  virtual void draw(Renderer& renderer, const Affine& world, const DrawState& state);
  // Calls fn for every node of the subtree in drawing order; invisible
  // subtrees are skipped unless includeHidden.
  void forEachInDrawOrder(const std::function<void(Node&)>& fn, bool includeHidden = false);

  // --- lifecycle ------------------------------------------------------
  bool isRunning() const { return running_; }
  virtual void onEnter() {}
  virtual void onExit() {}
  virtual void onCleanup() {}
  void cleanup();
  // Runs once, at cleanup or destruction; callbacks run in the order added.
  void addDestructor(std::function<void()> fn);
  // The director of the tree this node last entered, or nullptr.
  Director* getDirector() const;

  // --- timers bound to this node -------------------------------------
  // As Scheduler's; they pause while the node is not running and end with
  // it. Scheduled before the node ever entered a scene, they start when it
  // first does. Capturing `this` in the callback is safe.
  TimerHandle schedule(Scheduler::Callback fn, double interval, unsigned count = Scheduler::kForever);
  TimerHandle scheduleOnce(Scheduler::Callback fn, double delay);
  TimerHandle scheduleEveryFrame(Scheduler::Callback fn);
  void unschedule(TimerHandle handle);
  void unscheduleAll();

  // --- actions --------------------------------------------------------
  // Starts the action on this node at once; it advances while the node runs.
  // An action runs on one node at a time. Returns the action.
  Action* runAction(std::shared_ptr<Action> action);
  void stopAction(const Action* action);
  void stopActionByTag(int tag);
  void stopAllActions();
  Action* getActionByTag(int tag) const;
  std::size_t getNumberOfRunningActions() const { return actions_.size(); }
  // Pauses (resumes) this node's timers and actions.
  void pause();
  void resume();
  bool isPaused() const { return paused_; }

 private:
  friend class Director;
  friend class ActionManager;
  using ChildList = std::vector<std::shared_ptr<Node>>;

  void enterTree(const std::shared_ptr<Director*>& director);
  void exitTree();
  void detach(Node& child, bool cleanup);
  std::shared_ptr<ChildList> drawOrder();
  bool detaching_ = false;
  void stepActions(double now);
  void addTimer(Scheduler::Request request, TimerHandle handle);
  Scheduler* scheduler() const;
  double actionClock() const;
  void runDestructors();

  Node* parent_ = nullptr;
  ChildList children_;
  std::shared_ptr<ChildList> drawOrder_;  // sorted snapshot; null when stale
  std::string name_;
  int tag_ = kInvalidTag;
  int localZ_ = 0;
  Vec2 position_;
  Vec2 anchor_;
  Size contentSize_;
  float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
  bool ignoreAnchor_ = false;
  bool visible_ = true;
  std::uint8_t opacity_ = 255;
  Color3B color_{};
  bool cascadeOpacity_ = false, cascadeColor_ = false;

  bool running_ = false;
  bool paused_ = false;
  bool inActionManager_ = false;
  std::weak_ptr<Director*> director_;
  std::vector<std::pair<TimerHandle, Scheduler::Request>> pendingTimers_;
  std::vector<std::shared_ptr<Action>> actions_;
  std::vector<std::function<void()>> destructors_;
};

}  // namespace engine
