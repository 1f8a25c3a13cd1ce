#pragma once
// A headless engine for tests: a manual clock driving a Director with one
// running scene. Input goes through the real queue and dispatcher.
#include <memory>

#include "engine/base/Clock.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine::testing {

struct EngineHarness {
  ManualClock clock;
  Director director{clock};
  std::shared_ptr<Scene> scene = Scene::create();

  EngineHarness() { director.runWithScene(scene); }

  // Runs frames of `step` seconds until `seconds` have passed.
  void run(double seconds, double step = 1.0 / 60) {
    for (double left = seconds; left > 1e-9; left -= step) clock.advance(left < step ? left : step);
  }
  // A touch that begins and ends at one world point, delivered in one frame.
  void tap(Vec2 at, int id = 1) {
    director.input().touchBegan(id, at);
    director.input().touchEnded(id, at);
    clock.advance(0);
  }
  void press(KeyCode key) {
    director.input().keyTap(key);
    clock.advance(0);
  }
};

}  // namespace engine::testing
