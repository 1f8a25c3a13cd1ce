// CPU per frame of the headless loop: a scene of 2,000 nodes, 200 of them
// running actions, rendered by a no-op hook.
#include <benchmark/benchmark.h>

#include "engine/action/CompositeActions.h"
#include "engine/action/EaseActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Clock.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/NullRenderer.h"

namespace {

using namespace engine;

// The render hook does nothing, or walks the tree with transforms and
// cascaded colours into a renderer that draws nothing (Arg 1).
void BM_FrameLoop(benchmark::State& state) {
  ManualClock clock;
  Director director(clock);
  auto scene = Scene::create();
  director.runWithScene(scene);
  testing::NullRenderer renderer;
  if (state.range(0) == 0)
    director.setRenderHook([](Scene&) {});
  else
    director.setRenderHook([&](Scene& s) { s.visit(renderer, Affine::identity(), DrawState{}); });

  // 50 panels of 39 widgets: 2,000 nodes with the scene.
  int nodes = 1, animated = 0;
  for (int p = 0; p < 50; ++p) {
    auto panel = Node::create();
    panel->setContentSize({200, 100});
    scene->addChild(panel, p % 3);
    ++nodes;
    for (int w = 0; w < 39 && nodes < 2000; ++w, ++nodes) {
      auto widget = Node::create();
      widget->setPosition(static_cast<float>(w * 5), static_cast<float>(p));
      widget->setContentSize({20, 20});
      panel->addChild(widget, w % 2);
      if (animated < 200 && w % 8 == 0) {
        ++animated;
        widget->runAction(RepeatForever::create(Sequence::create(
            {EaseSineOut::create(MoveBy::create(0.5, {10, 0})), FadeTo::create(0.25, 100), MoveBy::create(0.5, {-10, 0}),
             FadeTo::create(0.25, 255)})));
      }
    }
  }
  // A few app timers beside them: socket poll, heartbeat, marquee.
  director.scheduler().schedule([](float) {}, 0.1);
  director.scheduler().schedule([](float) {}, 5);
  director.scheduler().schedule([](float) {}, 2);

  for (auto _ : state) director.mainLoop(1.0 / 60);
  state.counters["nodes"] = nodes;
  state.counters["actions"] = animated;
}
BENCHMARK(BM_FrameLoop)->Arg(0)->Arg(1);

// A tap over the same 2,000 nodes with 100 touch listeners: the began walks
// the scene for the listeners' drawing order.
void BM_TapDispatch(benchmark::State& state) {
  ManualClock clock;
  Director director(clock);
  auto scene = Scene::create();
  director.runWithScene(scene);
  for (int p = 0; p < 50; ++p) {
    auto panel = Node::create();
    scene->addChild(panel);
    for (int w = 0; w < 39; ++w) {
      auto widget = Node::create();
      widget->setContentSize({20, 20});
      panel->addChild(widget);
      if (w % 20 == 0) {
        auto l = TouchListener::create();
        Node* raw = widget.get();
        l->onBegan = [raw](const Touch& t) { return raw->hitTest(t.location); };
        director.eventDispatcher().addListener(l, *widget);
      }
    }
  }
  for (auto _ : state) {
    director.input().touchBegan(1, {500, 500});
    director.input().touchEnded(1, {500, 500});
    director.mainLoop(0);
  }
}
BENCHMARK(BM_TapDispatch);

}  // namespace
