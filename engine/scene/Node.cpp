/*
 * Links nodes into a tree, turns their placement into matrices, draws them in z order and carries
 * them into and out of the running scene. addChild and detach change the links and, for running
 * nodes, start enterTree or exitTree, which walk the subtree. Timers scheduled before a node has a
 * director wait in pendingTimers_ until enterTree hands them to the scheduler; actions stay in the
 * node and are advanced by stepActions. Walks that run callbacks use a copied child list and check
 * parent_ again before they use a child.
 */
#include "engine/scene/Node.h"

#include <algorithm>

#include "engine/action/Action.h"
#include "engine/action/ActionManager.h"
#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace engine {
namespace {
// Multiplies two fractions of 255 and rounds to the nearest; 255 leaves the other value unchanged,
// and 128 with 128 gives 16511 / 255 = 64.
std::uint8_t mul8(std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }
Color3B mulColor(Color3B a, Color3B b) { return {mul8(a.r, b.r), mul8(a.g, b.g), mul8(a.b, b.b)}; }
}  // namespace

Node::Node() = default;

Node::~Node() {
  runDestructors();
  // Others may still hold the action, so it is stopped here rather than left with a target that no
  // longer exists.
  for (auto& a : actions_)
    if (a->target_ == this) a->stop();
  if (auto d = director_.lock()) {
    (*d)->scheduler().forgetTarget(this);
    (*d)->eventDispatcher().removeListenersFor(*this);
  }
  // A child held elsewhere outlives its parent; clearing the plain pointer keeps it from reaching
  // a destroyed node.
  for (auto& c : children_)
    if (c->parent_ == this) c->parent_ = nullptr;
}

// --- tree -------------------------------------------------------------------

void Node::addChild(std::shared_ptr<Node> child) {
  if (child) {
    // Read before the call: arguments have no fixed order of evaluation, so child could already be
    // moved from when its z is read.
    int z = child->localZ_;
    addChild(std::move(child), z);
  }
}

void Node::addChild(std::shared_ptr<Node> child, int localZ) {
  if (child) {
    int tag = child->tag_;
    addChild(std::move(child), localZ, tag);
  }
}

void Node::addChild(std::shared_ptr<Node> child, int localZ, int tag) {
  if (!child) return;
  if (child->parent_) {
    log::error("addChild: node already has a parent", child->name_);
    return;
  }
  // Starts at this node, so adding a node to itself is caught too. A cycle would make every walk
  // up parent_ endless and keep its nodes alive through each other.
  for (Node* p = this; p; p = p->parent_) {
    if (p == child.get()) {
      log::error("addChild: a node cannot become its own descendant", child->name_);
      return;
    }
  }
  child->parent_ = this;
  child->localZ_ = localZ;
  child->tag_ = tag;
  children_.push_back(child);
  // Drops only the cached pointer; a walk in progress keeps its own reference to the old snapshot.
  drawOrder_.reset();
  if (running_)
    if (auto d = director_.lock()) child->enterTree(d);
}

void Node::detach(Node& child, bool cleanup) {
  // An onExit or onCleanup that removes the same child again ends here, because the child stays in
  // the list until those callbacks have run.
  if (child.detaching_) return;
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
  if (it == children_.end()) return;
  auto hold = *it;  // alive until the removal is complete
  child.detaching_ = true;
  if (child.running_) child.exitTree();
  if (cleanup) child.cleanup();
  child.detaching_ = false;
  // Searched again because the callbacks may have added or removed siblings, which makes the
  // earlier iterator invalid.
  it = std::find(children_.begin(), children_.end(), hold);
  if (it != children_.end()) children_.erase(it);
  drawOrder_.reset();
  if (child.parent_ == this) child.parent_ = nullptr;
}

void Node::removeChild(Node& child, bool cleanup) {
  if (child.parent_ == this) detach(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* c = getChildByTag(tag)) detach(*c, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
  auto copy = children_;
  for (auto& c : copy)
    if (c->parent_ == this) detach(*c, cleanup);
}

void Node::removeFromParent(bool cleanup) {
  // The parent may hold the last reference, so this node may no longer exist when the call
  // returns.
  if (parent_) parent_->removeChild(*this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
  for (auto& c : children_)
    if (c->tag_ == tag) return c.get();
  return nullptr;
}

Node* Node::getChildByName(std::string_view name) const {
  for (auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

Node* Node::findDescendant(std::string_view name) const {
  // Each child's whole subtree is searched before the next child, so a deep match under the first
  // child wins over a direct second child of the same name.
  for (auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (Node* found = c->findDescendant(name)) return found;
  }
  return nullptr;
}

Node& Node::root() {
  Node* n = this;
  while (n->parent_) n = n->parent_;
  return *n;
}

void Node::setLocalZOrder(int z) {
  if (z == localZ_) return;
  localZ_ = z;
  if (parent_) parent_->drawOrder_.reset();
}

bool Node::isVisibleInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible_) return false;
  return true;
}

std::uint8_t Node::getDisplayedOpacity() const {
  // Climbs until a parent does not cascade. With 128 on both the node and a cascading top parent
  // the result is 64.
  if (parent_ && parent_->cascadeOpacity_) return mul8(opacity_, parent_->getDisplayedOpacity());
  return opacity_;
}

Color3B Node::getDisplayedColor() const {
  if (parent_ && parent_->cascadeColor_) return mulColor(color_, parent_->getDisplayedColor());
  return color_;
}

// --- geometry ---------------------------------------------------------------

Affine Node::nodeToParentTransform() const {
  Vec2 a{anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
  // Adding the anchor offset makes the position mean the corner. For size 100 x 50, anchor 0.5 and
  // position (10, 10) this is (60, 35); at scale 1 the corner lands on (10, 10), at scale 2 on
  // (-40, -15), with the middle unmoved.
  Vec2 at = ignoreAnchor_ ? position_ + a : position_;
  Affine m = Affine::translation(at.x, at.y);
  if (rotation_ != 0) m = m * Affine::rotation(rotation_);
  if (scaleX_ != 1 || scaleY_ != 1) m = m * Affine::scaling(scaleX_, scaleY_);
  return m * Affine::translation(-a.x, -a.y);
}

Affine Node::nodeToWorldTransform() const {
  Affine m = nodeToParentTransform();
  for (const Node* p = parent_; p; p = p->parent_) m = p->nodeToParentTransform() * m;
  return m;
}

Rect Node::getBoundingBox() const { return nodeToParentTransform().applyRect({{0, 0}, contentSize_}); }

namespace {
void uniteCascade(const Node& n, const Affine& world, Rect& box) {
  // The starting node counts even when it is hidden; visibility is checked only for its
  // descendants.
  box = box.unite(world.applyRect({{0, 0}, n.getContentSize()}));
  for (auto& c : n.getChildren())
    if (c->isVisible()) uniteCascade(*c, world * c->nodeToParentTransform(), box);
}
}  // namespace

Rect Node::getCascadeBoundingBox() const {
  Rect box;
  uniteCascade(*this, nodeToWorldTransform(), box);
  return box;
}

bool Node::hitTest(Vec2 world) const {
  // A node flattened to nothing (scale 0, as dialogs start their grow-in)
  // covers no point; its inverse would otherwise be taken as unscaled.
  const Affine t = nodeToWorldTransform();
  if (t.a * t.d - t.b * t.c == 0) return false;
  // The point is taken into local space, so rotated and scaled nodes are tested exactly and not by
  // an enclosing box.
  return Rect{{0, 0}, contentSize_}.contains(t.inverse().apply(world));
}

// --- drawing ----------------------------------------------------------------

std::shared_ptr<Node::ChildList> Node::drawOrder() {
  if (!drawOrder_) {
    // A new list is built each time instead of sorting the old one in place, since a walk may
    // still be reading that.
    drawOrder_ = std::make_shared<ChildList>(children_);
    std::stable_sort(drawOrder_->begin(), drawOrder_->end(),
                     [](const auto& a, const auto& b) { return a->localZ_ < b->localZ_; });
  }
  return drawOrder_;
}

void Node::visit(Renderer& renderer, const Affine& parentWorld, const DrawState& inherited) {
  if (!visible_) return;
  const Affine world = parentWorld * nodeToParentTransform();
  const DrawState mine{mul8(opacity_, inherited.opacity), mulColor(color_, inherited.color)};
  // What the children multiply by, apart from what this node is drawn with. At opacity 128 a child
  // of 200 is drawn at 100 if this node cascades, and at 200 if not.
  const DrawState pass{cascadeOpacity_ ? mine.opacity : std::uint8_t{255}, cascadeColor_ ? mine.color : Color3B{}};
  if (children_.empty()) {
    draw(renderer, world, mine);
    return;
  }
  auto order = drawOrder();  // a snapshot: drawing code may change the tree
  std::size_t i = 0;
  for (; i < order->size() && (*order)[i]->localZ_ < 0; ++i)
    if ((*order)[i]->parent_ == this) (*order)[i]->visit(renderer, world, pass);
  draw(renderer, world, mine);
  for (; i < order->size(); ++i)
    if ((*order)[i]->parent_ == this) (*order)[i]->visit(renderer, world, pass);
}

void Node::draw(Renderer&, const Affine&, const DrawState&) {}

void Node::forEachInDrawOrder(const std::function<void(Node&)>& fn, bool includeHidden) {
  if (!visible_ && !includeHidden) return;
  auto order = drawOrder();
  std::size_t i = 0;
  for (; i < order->size() && (*order)[i]->localZ_ < 0; ++i)
    if ((*order)[i]->parent_ == this) (*order)[i]->forEachInDrawOrder(fn, includeHidden);
  fn(*this);
  for (; i < order->size(); ++i)
    if ((*order)[i]->parent_ == this) (*order)[i]->forEachInDrawOrder(fn, includeHidden);
}

// --- lifecycle --------------------------------------------------------------

Director* Node::getDirector() const {
  // The weak pointer expires with the director's shared cell, so a dead director reads as null. It
  // is kept after exitTree, which lets cleanup still reach the scheduler and the listeners.
  auto d = director_.lock();
  return d ? *d : nullptr;
}

Scheduler* Node::scheduler() const {
  Director* d = getDirector();
  return d ? &d->scheduler() : nullptr;
}

double Node::actionClock() const {
  Scheduler* s = scheduler();
  return s ? s->now() : 0;
}

void Node::enterTree(const std::shared_ptr<Director*>& director) {
  if (running_) return;
  director_ = director;
  running_ = true;
  Director& d = **director;
  for (auto& [handle, request] : pendingTimers_) {
    // Set this late because a timer may be scheduled in a constructor, where weak_from_this() is
    // still empty.
    request.owner = weak_from_this();
    d.scheduler().add(handle, std::move(request));
  }
  pendingTimers_.clear();
  if (!paused_) {
    d.scheduler().resumeTarget(this);
    double now = d.scheduler().now();
    // Time spent outside the scene must not count: after leaving at 10 and entering at 60, a step
    // at 60.1 advances by 0.1, not 50.1.
    for (auto& a : actions_) a->lastStep_ = now;
    if (!actions_.empty()) d.actionManager().add(*this);
  } else {
    d.scheduler().pauseTarget(this);
  }
  auto copy = children_;
  for (auto& c : copy) {
    if (!running_) break;  // removed by a child's onEnter
    // A child added by a callback during this loop has already entered through addChild, as
    // running_ is set by then.
    if (c->parent_ == this && !c->running_) c->enterTree(director);
  }
  if (running_) guarded("onEnter", [&] { onEnter(); });
}

void Node::exitTree() {
  if (!running_) return;
  // Cleared before any callback, so a child added during the exit does not enter, and an enterTree
  // loop still under way stops.
  running_ = false;
  if (Scheduler* s = scheduler()) s->pauseTarget(this);
  auto copy = children_;
  for (auto& c : copy)
    if (c->parent_ == this && c->running_) c->exitTree();
  guarded("onExit", [&] { onExit(); });
}

void Node::cleanup() {
  // The hook comes first, while the node's actions and timers are still there to be looked at.
  guarded("onCleanup", [&] { onCleanup(); });
  stopAllActions();
  unscheduleAll();
  if (Director* d = getDirector()) d->eventDispatcher().removeListenersFor(*this);
  runDestructors();
  auto copy = children_;
  for (auto& c : copy)
    if (c->parent_ == this) c->cleanup();
}

void Node::addDestructor(std::function<void()> fn) {
  if (fn) destructors_.push_back(std::move(fn));
}

void Node::runDestructors() {
  // Taken out of the member first, so a later cleanup or the destructor does not run them again;
  // one added by a callback waits for the next run.
  auto fns = std::move(destructors_);
  destructors_.clear();
  for (auto& fn : fns) guarded("destructor", fn);
}

// --- timers -----------------------------------------------------------------

void Node::addTimer(Scheduler::Request request, TimerHandle handle) {
  request.target = this;
  if (Scheduler* s = scheduler()) {
    request.owner = weak_from_this();
    s->add(handle, std::move(request));
  } else {
    pendingTimers_.emplace_back(handle, std::move(request));
  }
}

TimerHandle Node::schedule(Scheduler::Callback fn, double interval, unsigned count) {
  // Reserved before it is known where the timer goes, so the same handle works for unschedule in
  // the pending list and in the scheduler.
  auto h = Scheduler::reserveHandle();
  addTimer({.fn = std::move(fn), .interval = interval, .count = count}, h);
  return h;
}

TimerHandle Node::scheduleOnce(Scheduler::Callback fn, double delay) {
  auto h = Scheduler::reserveHandle();
  addTimer({.fn = std::move(fn), .interval = 0, .delay = std::max(delay, 0.0), .count = 1}, h);
  return h;
}

TimerHandle Node::scheduleEveryFrame(Scheduler::Callback fn) {
  auto h = Scheduler::reserveHandle();
  addTimer({.fn = std::move(fn), .interval = 0, .delay = 0}, h);
  return h;
}

void Node::unschedule(TimerHandle handle) {
  if (std::erase_if(pendingTimers_, [&](const auto& p) { return p.first == handle; })) return;
  if (Scheduler* s = scheduler()) s->unschedule(handle);
}

void Node::unscheduleAll() {
  pendingTimers_.clear();
  if (Scheduler* s = scheduler()) s->unscheduleAllFor(this);
}

// --- actions ----------------------------------------------------------------

Action* Node::runAction(std::shared_ptr<Action> action) {
  if (!action) return nullptr;
  if (action->target_) {
    log::error("runAction: the action is already running on a node");
    return nullptr;
  }
  action->start(*this);
  action->lastStep_ = actionClock();
  actions_.push_back(action);
  // Otherwise enterTree or resume registers the node later and restarts the action's time from
  // that moment.
  if (running_ && !paused_)
    if (Director* d = getDirector()) d->actionManager().add(*this);
  return action.get();
}

void Node::stopAction(const Action* action) {
  auto it = std::find_if(actions_.begin(), actions_.end(), [&](const auto& a) { return a.get() == action; });
  if (it == actions_.end()) return;
  // Keeps the action alive through stop(), as the list may have held the last reference.
  auto hold = *it;
  actions_.erase(it);
  if (hold->target_ == this) hold->stop();
}

void Node::stopActionByTag(int tag) {
  if (Action* a = getActionByTag(tag)) stopAction(a);
}

void Node::stopAllActions() {
  // The list is emptied first, so an action started from within one of the stop() calls is kept.
  auto all = std::move(actions_);
  actions_.clear();
  for (auto& a : all)
    if (a->target_ == this) a->stop();
}

Action* Node::getActionByTag(int tag) const {
  for (auto& a : actions_)
    if (a->tag_ == tag) return a.get();
  return nullptr;
}

void Node::stepActions(double now) {
  if (!running_ || paused_ || actions_.empty()) return;
  // A step may start or stop actions; new ones are not in the copy and wait for the next call.
  auto snapshot = actions_;
  for (auto& a : snapshot) {
    if (a->target_ != this) continue;  // stopped by an earlier one
    double dt = std::max(0.0, now - a->lastStep_);
    // Stored before the step, so time is not counted twice if the step throws.
    a->lastStep_ = now;
    guarded("action", [&] { a->step(dt); });
    if (a->target_ == this && a->isDone()) stopAction(a.get());
  }
}

void Node::pause() {
  if (paused_) return;
  // Enough for the actions, since stepActions returns while this is set; only the timers must be
  // told.
  paused_ = true;
  if (Scheduler* s = scheduler()) s->pauseTarget(this);
}

void Node::resume() {
  if (!paused_) return;
  paused_ = false;
  // Outside a running scene only the flag changes; enterTree does the rest when the node enters.
  if (!running_) return;
  if (Director* d = getDirector()) {
    d->scheduler().resumeTarget(this);
    double now = d->scheduler().now();
    for (auto& a : actions_) a->lastStep_ = now;
    if (!actions_.empty()) d->actionManager().add(*this);
  }
}

}  // namespace engine
