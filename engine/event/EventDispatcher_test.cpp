/*
 * Sends touches, keys and custom events through a harness's Director and compares what the
 * listeners logged with the exact expected sequence. Touch tests mostly build Pad squares that
 * share one Log, so a single comparison covers order, repeats and silence alike. Input queued by
 * hand reaches the dispatcher only once h.clock.advance(0) runs a frame, while dispatchCustom
 * needs no frame. The log is declared before the pads that write to it, because they hold it by
 * reference.
 */
#include "engine/event/EventDispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/ErrorGuard.h"
#include "engine/testsupport/EngineHarness.h"

namespace engine {
namespace {

using testing::EngineHarness;

// A 100x100 square at the origin that logs what its listener gets.
struct Pad {
  std::shared_ptr<Node> node = Node::create();
  std::shared_ptr<TouchListener> listener = TouchListener::create();
  std::vector<std::string>& log;

  // The callbacks capture this, so a Pad has to stay where it was built while its listener can
  // still fire; callbacks shared with a copy would go on using the first Pad. The name is captured
  // by value because the parameter ends with the constructor.
  Pad(EngineHarness& h, std::string name, std::vector<std::string>& sink, bool swallow, int z = 0) : log(sink) {
    node->setContentSize({100, 100});
    node->setName(name);
    listener->swallowTouches = swallow;
    listener->onBegan = [this, name](const Touch& t) {
      // Logged before the hit test, so "began" means the listener was asked, not that it claimed
      // the touch.
      log.push_back(name + " began");
      return node->hitTest(t.location);
    };
    listener->onMoved = [this, name](const Touch&) { log.push_back(name + " moved"); };
    listener->onEnded = [this, name](const Touch&) { log.push_back(name + " ended"); };
    h.scene->addChild(node, z);
    h.director.eventDispatcher().addListener(listener, *node);
  }
};

using Log = std::vector<std::string>;

TEST(TouchDispatch, EqualZTopmostFirstAndSwallowingStopsTheTouch) {
  EngineHarness h;
  Log log;
  Pad below(h, "below", log, false);
  Pad above(h, "above", log, true);  // added later: drawn on top
  h.tap({50, 50});
  EXPECT_EQ(log, (Log{"above began", "above ended"}));

  log.clear();
  above.listener->swallowTouches = false;
  h.tap({50, 50});
  EXPECT_EQ(log, (Log{"above began", "below began", "above ended", "below ended"}));

  // A touch outside the swallower is not claimed, so it passes on.
  log.clear();
  above.listener->swallowTouches = true;
  // The square now spans x 500 to 600, so a tap at 50 misses it: its onBegan runs but returns
  // false, and swallowing takes effect only with a claim.
  above.node->setPosition(500, 0);
  h.tap({50, 50});
  EXPECT_EQ(log, (Log{"above began", "below began", "below ended"}));
}

TEST(TouchDispatch, HigherZWinsOverOrderAddedAndOnlyClaimersGetMoves) {
  EngineHarness h;
  Log log;
  Pad top(h, "top", log, false, 5);
  Pad low(h, "low", log, false, 0);
  // Replaces the pad's hit test with a flat refusal, so low is asked about a touch that lies
  // inside it yet gets no move or end.
  low.listener->onBegan = [&](const Touch&) {
    log.push_back("low began");
    return false;
  };
  h.director.input().touchBegan(1, {10, 10});
  h.director.input().touchMoved(1, {20, 10});
  h.director.input().touchEnded(1, {20, 10});
  h.clock.advance(0);
  EXPECT_EQ(log, (Log{"top began", "low began", "top moved", "top ended"}));
}

TEST(TouchDispatch, HiddenOrOffStageNodesGetNothing) {
  EngineHarness h;
  Log log;
  auto holder = Node::create();
  h.scene->addChild(holder);
  Pad pad(h, "pad", log, true);
  // Detaches without cleanup, which keeps the listener registered; a plain removeFromParent()
  // would drop it, and the last tap could not succeed.
  pad.node->removeFromParent(false);
  holder->addChild(pad.node);

  holder->setVisible(false);  // hidden by an ancestor
  h.tap({50, 50});
  EXPECT_TRUE(log.empty());

  holder->setVisible(true);
  h.director.pushScene(Scene::create());  // its scene is no longer running
  h.tap({50, 50});
  EXPECT_TRUE(log.empty());

  h.director.popScene();
  h.tap({50, 50});
  EXPECT_EQ(log, (Log{"pad began", "pad ended"}));
}

TEST(TouchDispatch, FixedPrioritiesAroundTheSceneGraph) {
  EngineHarness h;
  Log log;
  Pad pad(h, "graph", log, false);
  auto& events = h.director.eventDispatcher();
  auto fixed = [&](std::string name, int priority) {
    auto l = TouchListener::create();
    l->onBegan = [&log, name](const Touch&) {
      log.push_back(name);
      return false;
    };
    events.addListener(l, priority);
    return l;
  };
  // Added in the reverse of the expected order, so that only the priorities can produce -5, -1,
  // 10.
  auto late = fixed("+10", 10);
  auto early = fixed("-1", -1);
  auto earliest = fixed("-5", -5);
  h.tap({50, 50});
  EXPECT_EQ(log, (Log{"-5", "-1", "graph began", "+10", "graph ended"}));
}

TEST(TouchDispatch, ListenersRemovedMeanwhileGetNothingAndCanBeAddedAgain) {
  EngineHarness h;
  Log log;
  Pad below(h, "below", log, false);
  Pad above(h, "above", log, false);
  auto& events = h.director.eventDispatcher();
  above.listener->onBegan = [&](const Touch&) {
    log.push_back("above began");
    // The lower pad is already in the list being delivered; removal has to take effect within the
    // same touch.
    events.removeListener(*below.listener);
    return true;
  };
  h.tap({50, 50});
  EXPECT_EQ(log, (Log{"above began", "above ended"}));
  EXPECT_FALSE(below.listener->isRegistered());

  log.clear();
  events.removeListener(*above.listener);
  events.addListener(below.listener, *below.node);
  h.tap({50, 50});
  EXPECT_EQ(log, (Log{"below began", "below ended"}));

  // A claimer removed during the touch gets neither move nor end.
  log.clear();
  // Began goes out in a frame of its own, so the removal falls between the claim and the end.
  h.director.input().touchBegan(2, {50, 50});
  h.clock.advance(0);
  events.removeListener(*below.listener);
  h.director.input().touchEnded(2, {50, 50});
  h.clock.advance(0);
  EXPECT_EQ(log, (Log{"below began"}));
}

TEST(TouchDispatch, CleanupRemovesTheNodesListeners) {
  EngineHarness h;
  Log log;
  Pad pad(h, "pad", log, true);
  EXPECT_EQ(h.director.eventDispatcher().listenerCount(), 1u);
  // The default argument cleans the node up; the pad still holds its listener, which lets the test
  // read isRegistered afterwards.
  pad.node->removeFromParent();
  EXPECT_EQ(h.director.eventDispatcher().listenerCount(), 0u);
  EXPECT_FALSE(pad.listener->isRegistered());
}

TEST(TouchDispatch, ThrowingListenerIsReportedAndDoesNotClaim) {
  EngineHarness h;
  Log log;
  std::string report;
  setErrorHandler([&](std::string_view label, std::string_view) { report = label; });
  Pad below(h, "below", log, true);
  Pad above(h, "above", log, true);
  // This pad is a swallower, so the lower pad gets the touch only if the throw counts as no claim.
  above.listener->onBegan = [](const Touch&) -> bool { throw std::runtime_error("bad"); };
  h.tap({50, 50});
  // The handler refers to the local report, so it has to be cleared before the test returns.
  setErrorHandler({});
  EXPECT_EQ(report, "touch");
  EXPECT_EQ(log, (Log{"below began", "below ended"}));
}

TEST(TouchDispatch, TouchesCarryWorldLocationsWithStartAndPrevious) {
  EngineHarness h;
  h.director.setFrameSize({2560, 1440});  // scale 2
  std::vector<Touch> seen;
  auto l = TouchListener::create();
  l->onBegan = [&](const Touch& t) {
    seen.push_back(t);
    return true;
  };
  l->onMoved = l->onEnded = [&](const Touch& t) { seen.push_back(t); };
  h.director.eventDispatcher().addListener(l, *h.scene);
  auto& in = h.director.input();
  // Pixel x 200 halves to 100, and pixel y 1440 is the bottom edge, giving world (100, 0). The
  // later calls pass world coordinates directly.
  in.touchBegan(3, h.director.frameToWorld({200, 1440}));  // bottom-left area, pixels y down
  in.touchMoved(3, {150, 20});
  in.touchEnded(3, {160, 30});
  in.touchEnded(9, {0, 0});  // never began: dropped
  h.clock.advance(0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].location, (Vec2{100, 0}));
  EXPECT_EQ(seen[1].previousLocation, (Vec2{100, 0}));
  EXPECT_EQ(seen[2].startLocation, (Vec2{100, 0}));
  EXPECT_EQ(seen[2].delta(), (Vec2{10, 10}));
}

TEST(KeyDispatch, BackKeyReachesRunningNodesOnly) {
  EngineHarness h;
  Log log;
  auto layer = Node::create();
  h.scene->addChild(layer);
  auto keys = KeyboardListener::create();
  keys->onKeyReleased = [&](KeyCode k) { log.push_back(k == KeyCode::Back ? "back" : "other"); };
  h.director.eventDispatcher().addListener(keys, *layer);
  layer->setVisible(false);  // keys do not need visibility
  h.press(KeyCode::Back);
  h.press(KeyCode::Enter);
  EXPECT_EQ(log, (Log{"back", "other"}));

  // The listener remains registered because nothing is cleaned up; it falls silent because its
  // node no longer runs.
  layer->removeFromParent(false);
  h.press(KeyCode::Back);
  EXPECT_EQ(log.size(), 2u);
}

TEST(CustomDispatch, NamedEventsReachTheirListenersWithData) {
  EngineHarness h;
  auto& events = h.director.eventDispatcher();
  Log log;
  events.addCustomListener("NETWORK_CONNECTED_EVENT", [&](const CustomEvent& e) { log.push_back(e.name); });
  auto other = events.addCustomListener("NETWORK_DISCONNECTED_EVENT", [&](const CustomEvent& e) {
    log.push_back(e.name + " " + e.data.dump());
  });
  events.addCustomListener(std::string(kEventEnterBackground), [&](const CustomEvent&) { log.push_back("bg"); });
  events.addCustomListener(std::string(kEventEnterForeground), [&](const CustomEvent&) { log.push_back("fg"); });

  events.dispatchCustom("NETWORK_CONNECTED_EVENT");
  events.dispatchCustom("NETWORK_DISCONNECTED_EVENT", Value(3));
  // The Director turns these two application calls into the custom events registered above.
  h.director.applicationDidEnterBackground();
  h.director.applicationWillEnterForeground();
  events.removeListener(*other);
  events.dispatchCustom("NETWORK_DISCONNECTED_EVENT");
  EXPECT_EQ(log, (Log{"NETWORK_CONNECTED_EVENT", "NETWORK_DISCONNECTED_EVENT 3", "bg", "fg"}));
}

}  // namespace
}  // namespace engine
