/*
 * Checks how nodes enter, leave, draw and transform as parts of a tree. Tests that need a stage
 * add nodes to the harness's running scene and move time by hand through its clock, so timers and
 * actions see exactly the seconds given. Drawing tests need no scene: they walk a detached root
 * with a renderer that draws nothing. Probe nodes write their hooks and draws into one log per
 * test, and the order of its entries is what gets compared.
 */
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/scene/Layer.h"
#include "engine/testsupport/EngineHarness.h"
#include "engine/testsupport/NullRenderer.h"

namespace engine {
namespace {

using testing::EngineHarness;

// Records its hooks and draws into a shared log.
class Probe : public Node {
 public:
  // The log is held by reference and must outlive every hook call. Where the harness is declared
  // before the log, the log dies first, so probes have to be off the scene by the end of the test.
  Probe(std::string name, std::vector<std::string>& log) : log_(log) { setName(std::move(name)); }
  static std::shared_ptr<Probe> make(std::string name, std::vector<std::string>& log) {
    return std::make_shared<Probe>(std::move(name), log);
  }
  void onEnter() override { log_.push_back("enter " + getName()); }
  void onExit() override { log_.push_back("exit " + getName()); }
  void onCleanup() override { log_.push_back("cleanup " + getName()); }
  // Logs the bare name, without a prefix, so a draw can be told from a hook entry. The state is
  // kept as passed in, with whatever the parents contributed.
  void draw(Renderer&, const Affine&, const DrawState& state) override {
    log_.push_back(getName());
    lastState = state;
  }
  DrawState lastState;

 private:
  std::vector<std::string>& log_;
};

// Clears what setup logged, so the result holds this walk alone. Hooks fired during the walk land
// in it too.
std::vector<std::string> drawn(Node& root, std::vector<std::string>& log) {
  log.clear();
  testing::NullRenderer renderer;
  root.visit(renderer, Affine::identity(), DrawState{});
  return log;
}

// A tolerance is needed because rotated points come out of float arithmetic and rarely match
// exactly.
void expectNear(Vec2 got, Vec2 want) {
  EXPECT_NEAR(got.x, want.x, 1e-3f);
  EXPECT_NEAR(got.y, want.y, 1e-3f);
}

TEST(NodeLifecycle, EnterExitAndCleanupInOrderWithDestructorsOnce) {
  EngineHarness h;
  std::vector<std::string> log;
  auto a = Probe::make("a", log);
  a->addChild(Probe::make("b", log));
  a->addChild(Probe::make("c", log));
  int destructorRuns = 0;
  a->addDestructor([&] { ++destructorRuns; });
  a->addDestructor([&] { log.push_back("destructor a"); });

  h.scene->addChild(a);
  // Children enter in the order added, and the parent only after them.
  EXPECT_EQ(log, (std::vector<std::string>{"enter b", "enter c", "enter a"}));
  EXPECT_TRUE(a->isRunning());

  log.clear();
  a->removeFromParent();
  // The whole subtree exits first, children before parent. Cleanup then runs the other way, parent
  // first, and a node's destructor callbacks follow its own cleanup before its children are
  // cleaned.
  EXPECT_EQ(log, (std::vector<std::string>{"exit b", "exit c", "exit a", "cleanup a", "destructor a", "cleanup b",
                                           "cleanup c"}));
  EXPECT_EQ(destructorRuns, 1);
  EXPECT_EQ(a->getParent(), nullptr);

  NodeRef weak = a;
  a.reset();  // destruction does not run them again
  EXPECT_EQ(destructorRuns, 1);
  EXPECT_TRUE(weak.expired());
}

TEST(NodeLifecycle, DestructorCallbacksRunAtDestructionWithoutCleanup) {
  int runs = 0;
  {
    // This node never enters a scene or gets cleaned up, so the end of the block is the only thing
    // that can run the callback.
    auto n = Node::create();
    n->addDestructor([&] { ++runs; });
  }
  EXPECT_EQ(runs, 1);
}

TEST(NodeLifecycle, CleanupStopsActionsAndNodeTimers) {
  EngineHarness h;
  auto n = Node::create();
  h.scene->addChild(n);
  int ticks = 0;
  n->schedule([&](float) { ++ticks; }, 0.1);
  n->runAction(MoveBy::create(10, {100, 0}));
  h.clock.advance(0.5);
  // A single advance of 0.5 s over a 0.1 s interval must yield all five ticks, not one per
  // advance.
  EXPECT_EQ(ticks, 5);
  EXPECT_GT(n->getPosition().x, 0);

  n->removeFromParent(true);
  float x = n->getPosition().x;
  h.scene->addChild(n);  // back on stage: nothing of the old life resumes
  h.clock.advance(1);
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(n->getPosition().x, x);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
  // The timers must be gone from the scheduler, not merely paused.
  EXPECT_EQ(h.director.scheduler().timerCount(), 0u);
}

TEST(NodeLifecycle, RemovedWithoutCleanupItPausesAndResumesWhereItWas) {
  EngineHarness h;
  auto n = Node::create();
  h.scene->addChild(n);
  int ticks = 0;
  n->schedule([&](float) { ++ticks; }, 1);
  h.clock.advance(0.5);
  n->removeFromParent(false);
  h.clock.advance(5);
  EXPECT_EQ(ticks, 0);
  h.scene->addChild(n);
  // Half a second before removal plus half a second after return makes the full interval; the 5 s
  // spent off stage do not count.
  h.clock.advance(0.5);
  EXPECT_EQ(ticks, 1);
}

TEST(NodeLifecycle, PauseHoldsTimersAndActionsUntilResume) {
  EngineHarness h;
  auto n = Node::create();
  h.scene->addChild(n);
  int ticks = 0;
  n->schedule([&](float) { ++ticks; }, 1);
  n->runAction(MoveTo::create(2, {100, 0}));
  h.clock.advance(0.5);
  n->pause();
  n->removeFromParent(false);  // leaving and coming back does not undo a pause
  h.scene->addChild(n);
  h.clock.advance(10);
  EXPECT_EQ(ticks, 0);
  // 0.5 s of a 2 s move to 100 gives 25. The 10 s under pause add nothing, and another 0.5 s after
  // resume gives 50.
  EXPECT_FLOAT_EQ(n->getPosition().x, 25);
  n->resume();
  h.clock.advance(0.5);
  EXPECT_EQ(ticks, 1);
  EXPECT_FLOAT_EQ(n->getPosition().x, 50);
}

TEST(NodeLifecycle, TimersAndActionsMadeBeforeEnteringStartOnEntry) {
  EngineHarness h;
  // Moves the clock off zero first, so that a timer measured from absolute time instead of time on
  // stage would show up.
  h.clock.advance(3);
  auto n = Node::create();
  int ticks = 0;
  n->schedule([&](float) { ++ticks; }, 1);
  n->runAction(MoveTo::create(2, {10, 0}));
  h.clock.advance(5);  // not on stage: nothing moves
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(n->getPosition().x, 0);
  h.scene->addChild(n);
  h.clock.advance(1);
  EXPECT_EQ(ticks, 1);
  EXPECT_FLOAT_EQ(n->getPosition().x, 5);
}

TEST(NodeLifecycle, NodeRemovingItselfInItsOwnTimerLivesUntilTheCallbackEnds) {
  EngineHarness h;
  std::string seen;
  NodeRef weak;
  {
    auto n = Node::create();
    n->setName("self-removing");
    weak = n;
    // The callback takes a raw pointer because a captured shared_ptr would let the node own itself
    // and never expire.
    Node* raw = n.get();
    n->scheduleOnce(
        [raw, &seen](float) {
          raw->removeFromParent();
          seen = raw->getName();  // still alive here
        },
        0.1);
    // Once the block ends the test holds no strong reference, so removal inside the callback gives
    // up the scene's ownership while the node's own code is still running.
    h.scene->addChild(n);
  }
  h.clock.advance(0.2);
  EXPECT_EQ(seen, "self-removing");
  EXPECT_TRUE(weak.expired());
}

TEST(NodeLifecycle, ChildRemovedBySiblingDuringEnterIsSkipped) {
  EngineHarness h;
  std::vector<std::string> log;
  class Remover : public Node {
   public:
    Node* victim = nullptr;
    void onEnter() override { victim->removeFromParent(); }
  };
  auto parent = Node::create();
  auto remover = std::make_shared<Remover>();
  auto victim = Probe::make("victim", log);
  remover->victim = victim.get();
  parent->addChild(remover);
  parent->addChild(victim);
  // Entering goes through the children in order: the remover comes first and takes out its sibling
  // before that one's turn.
  h.scene->addChild(parent);
  EXPECT_EQ(log, (std::vector<std::string>{"cleanup victim"}));  // never entered
  EXPECT_EQ(parent->getChildrenCount(), 1u);
  EXPECT_FALSE(victim->isRunning());
}

TEST(NodeTree, AddChildRefusesSecondParentsAndCycles) {
  log::Capture cap;
  auto a = Node::create(), b = Node::create(), c = Node::create();
  a->addChild(b);
  b->addChild(c);
  c->addChild(a);  // cycle
  a->addChild(c);  // already has a parent
  c->addChild(c);
  EXPECT_EQ(a->getParent(), nullptr);
  EXPECT_EQ(c->getParent(), b.get());
  EXPECT_EQ(c->getChildrenCount(), 0u);
  // Each of the three refused calls must leave a log entry; a refusal is reported, not silent.
  EXPECT_EQ(cap.count("addChild"), 3u);
}

TEST(NodeTree, LookupsByTagNameAndDepthFirstName) {
  auto root = Node::create();
  auto panel = Node::create();
  panel->setName("panel");
  auto deep = Node::create();
  deep->setName("btn_ok");
  auto later = Node::create();
  later->setName("btn_ok");
  panel->addChild(deep);
  root->addChild(panel, 0, 7);
  root->addChild(later);
  EXPECT_EQ(root->getChildByTag(7), panel.get());
  EXPECT_EQ(root->getChildByTag(8), nullptr);
  // Looks at direct children only, so the node of the same name inside the panel is not found
  // here.
  EXPECT_EQ(root->getChildByName("btn_ok"), later.get());
  EXPECT_EQ(root->findDescendant("btn_ok"), deep.get());  // depth first, in order added
  EXPECT_EQ(root->findDescendant("missing"), nullptr);
  EXPECT_EQ(&deep->root(), root.get());
  root->removeChildByTag(7);
  EXPECT_EQ(root->findDescendant("panel"), nullptr);
}

TEST(NodeDrawing, NegativeZFirstThenSelfThenByZWithEqualZInOrderAdded) {
  std::vector<std::string> log;
  auto root = Probe::make("root", log);
  root->addChild(Probe::make("a0", log), 0);
  root->addChild(Probe::make("b-1", log), -1);
  root->addChild(Probe::make("c1", log), 1);
  root->addChild(Probe::make("d0", log), 0);
  auto e = Probe::make("e0", log);
  root->addChild(e, 0);
  EXPECT_EQ(drawn(*root, log), (std::vector<std::string>{"b-1", "root", "a0", "d0", "e0", "c1"}));

  // Order is settled among siblings: e0 moves behind c1, and its child follows it directly
  // although the child's own z is 0. The hidden a0 drops out.
  e->setLocalZOrder(2);
  e->addChild(Probe::make("e.child", log));
  root->getChildByName("a0")->setVisible(false);
  EXPECT_EQ(drawn(*root, log), (std::vector<std::string>{"b-1", "root", "d0", "c1", "e0", "e.child"}));
}

TEST(NodeDrawing, TreeChangedWhileDrawingIsSafe) {
  std::vector<std::string> log;
  class Mutator : public Node {
   public:
    Node* parent = nullptr;
    Node* victim = nullptr;
    // Changes the child list while the parent is walking it, both by removal and by adding.
    // Clearing victim keeps a later draw from using a pointer to a node that may be gone.
    void draw(Renderer&, const Affine&, const DrawState&) override {
      if (victim) victim->removeFromParent();
      victim = nullptr;
      parent->addChild(Node::create());
    }
  };
  auto root = Node::create();
  auto m = std::make_shared<Mutator>();
  m->parent = root.get();
  root->addChild(m);
  auto victim = Probe::make("victim", log);
  m->victim = victim.get();
  root->addChild(victim);
  // Leaves the tree as the owner, so the removal during drawing can really destroy the node.
  victim.reset();
  drawn(*root, log);
  EXPECT_EQ(log, (std::vector<std::string>{"cleanup victim"}));  // removed before its turn, never drawn
  // The mutator and the node it added.
  EXPECT_EQ(root->getChildrenCount(), 2u);
}

TEST(NodeDrawing, OpacityAndColourCascadeOnlyFromParentsThatPassThemOn) {
  std::vector<std::string> log;
  auto parent = Probe::make("p", log);
  auto child = Probe::make("c", log);
  parent->addChild(child);
  parent->setOpacity(128);
  parent->setColor({255, 0, 128});
  child->setOpacity(128);
  child->setColor({128, 255, 255});

  drawn(*parent, log);
  // Cascading is off until enabled, so the child keeps its own 128 under a half-opaque parent.
  EXPECT_EQ(child->lastState.opacity, 128);
  EXPECT_EQ(child->getDisplayedOpacity(), 128);

  parent->setCascadeOpacityEnabled(true);
  parent->setCascadeColorEnabled(true);
  drawn(*parent, log);
  // Values multiply as fractions of 255: 128 * 128 / 255 is about 64. Colour does the same per
  // channel, so red is 255 * 128 / 255 = 128 and green 0 * 255 / 255 = 0.
  EXPECT_EQ(child->lastState.opacity, 64);
  EXPECT_EQ(child->getDisplayedOpacity(), 64);
  EXPECT_EQ(child->lastState.color, (Color3B{128, 0, 128}));
  EXPECT_EQ(child->getDisplayedColor(), (Color3B{128, 0, 128}));
  EXPECT_EQ(parent->lastState.opacity, 128);
}

TEST(NodeGeometry, TransformsPlaceScaleAndRotateAboutTheAnchor) {
  auto parent = Node::create();
  parent->setPosition(100, 50);
  auto n = Node::create();
  parent->addChild(n);
  n->setContentSize({40, 20});
  n->setAnchorPoint({0.5f, 0.5f});
  n->setPosition(10, 10);
  // Anchor (the middle) lands on the position.
  expectNear(n->convertToWorldSpace({20, 10}), {110, 60});
  // The corner lies (20, 10) before the anchor, which sits at (110, 60) in the world. At scale 2
  // that distance doubles to (40, 20), giving (70, 40).
  expectNear(n->convertToWorldSpace({0, 0}), {90, 50});

  n->setScale(2);
  expectNear(n->convertToWorldSpace({0, 0}), {70, 40});
  n->setScale(1);
  n->setRotation(90);  // clockwise: local +x points down
  expectNear(n->convertToWorldSpace({40, 10}), {110, 40});
  expectNear(n->convertToNodeSpace(n->convertToWorldSpace({3, 7})), {3, 7});
  // Turned by 90 degrees, the 40 by 20 box covers x 100 to 120 and y 40 to 80. The point (125, 60)
  // would hit only the unrotated box.
  EXPECT_TRUE(n->hitTest({110, 45}));
  EXPECT_FALSE(n->hitTest({125, 60}));
  // Flattened (a dialog's grow-in starts at scale 0): no point hits it,
  // least of all those of its unscaled rectangle at the origin.
  n->setRotation(0);
  n->setPosition(500, 500);
  n->setScale(0);
  EXPECT_FALSE(n->hitTest({500, 500}));
  EXPECT_FALSE(n->hitTest({8, 8}));
}

TEST(NodeGeometry, LayerIsPlacedByItsCornerAndScaledAboutItsMiddle) {
  auto layer = Layer::create({100, 50});
  layer->setPosition(10, 20);
  expectNear(layer->convertToWorldSpace({0, 0}), {10, 20});
  layer->setScale(2);
  // The middle is at (10 + 50, 20 + 25) = (60, 45). Doubling the half size to (100, 50) puts the
  // corner at (-40, -5).
  expectNear(layer->convertToWorldSpace({0, 0}), {-40, -5});
  expectNear(layer->convertToWorldSpace({50, 25}), {60, 45});  // the middle stays put
}

TEST(NodeGeometry, BoundingBoxInParentAndCascadeBoxInWorld) {
  auto root = Node::create();
  root->setPosition(100, 0);
  auto n = Node::create();
  root->addChild(n);
  n->setContentSize({10, 20});
  n->setAnchorPoint({0.5f, 0.5f});
  n->setPosition(0, 0);
  n->setScale(2);
  // The box is in the parent's space, so the root's offset of 100 does not appear in it.
  EXPECT_EQ(n->getBoundingBox(), (Rect{{-10, -20}, {20, 40}}));

  auto far = Node::create();
  far->setContentSize({5, 5});
  far->setPosition(30, 30);  // local to n, scaled by 2: world (100-10+60, -20+60)
  n->addChild(far);
  auto hidden = Node::create();
  hidden->setContentSize({1000, 1000});
  hidden->setVisible(false);
  n->addChild(hidden);
  // In the world n covers (90, -20) to (110, 20) and far covers (150, 40) to (160, 50); the result
  // is their union. The hidden child would stretch it by 2000 each way if it were counted.
  Rect box = n->getCascadeBoundingBox();
  EXPECT_FLOAT_EQ(box.minX(), 90);
  EXPECT_FLOAT_EQ(box.minY(), -20);
  EXPECT_FLOAT_EQ(box.maxX(), 160);
  EXPECT_FLOAT_EQ(box.maxY(), 50);
}

}  // namespace
}  // namespace engine
