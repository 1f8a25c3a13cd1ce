// One frame of the hall screen on the headless frame loop (the update, then
// a 1280x720 off-screen draw) with every tile's idle animation running and
// one package's download moving its tile bar, beside an empty engine scene
// on the same loop and renderer in the same run.
//
// The hall is loaded as the client loads it (the hall core over the
// packaged res/ with the theme), through the test fixture that does so.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/hall/main/model/RoomData.h"
#include "app/newHall/rootLayer/QZHallLayer.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/nodes/DrawTree.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60;

class Hall : public hall::testing::ThemedAppUiTest {
 public:
  bool open() {
    SetUp();
    hallScene = hall::SceneBase::create<hall::testing::TestScene>(fw(), "TotalScene");
    driver.director.replaceScene(hallScene);
    driver.scene = hallScene;
    driver.director.setFrameSize({1280, 720});
    driver.advance(0.01);
    player.setNickName("欢乐玩家");
    player.setFaceID(3);
    player.setGoldCoinHundredths(1234567);
    layer = hall::rootLayer::QZHallLayer::create(fw(), {ctx->bus, player, nullptr, nullptr, ctx.get()});
    if (!layer) return false;
    hallScene->addChild(layer);
    driver.advance(0.01);
    return true;
  }
  void close() {
    if (layer) layer->removeFromParent();
    layer.reset();
    hallScene.reset();
    TearDown();
  }
  void TestBody() override {}
  using AppUiTest::ctx;
  using AppUiTest::driver;

  hall::Player player;
  std::shared_ptr<hall::testing::TestScene> hallScene;
  std::shared_ptr<hall::rootLayer::QZHallLayer> layer;
};

// Actions running under a node: the tiles' idle animations, the carousel's.
std::size_t runningActions(const engine::Node& n) {
  std::size_t count = n.getNumberOfRunningActions();
  for (const auto& c : n.getChildren()) count += runningActions(*c);
  return count;
}

double since(Clock::time_point t) { return std::chrono::duration<double, std::micro>(Clock::now() - t).count(); }

void BM_HallFrameAgainstEmptyScene(benchmark::State& state) {
  engine::log::Capture quiet;
  Hall hall;
  if (!hall.open()) {
    state.SkipWithError("the hall screen did not load");
    return;
  }
  auto renderer = engine::OffscreenRenderer::create({1280, 720});

  engine::ManualClock emptyClock;
  engine::Director empty(emptyClock);
  auto emptyScene = engine::Scene::create();
  empty.runWithScene(emptyScene);

  // Warm: the labels' and the bar's textures are made once.
  hall.ctx->bus.sendMsg(hall::MSG_GAME_UPDATE_PROGRESS, hall::RoomData::DVST, 1.0);
  for (int i = 0; i < 30; ++i) {
    hall.driver.director.mainLoop(kFrame);
    engine::renderFrame(*renderer, *hall.hallScene);
    empty.mainLoop(kFrame);
    engine::renderFrame(*renderer, *emptyScene);
  }

  double hallUpdate = 0, hallDraw = 0, emptyUpdate = 0, emptyDraw = 0;
  double percent = 1;
  for (auto _ : state) {
    // The download moves a little every frame, as the update run reports.
    percent = percent >= 99 ? 1 : percent + 0.1;
    auto t = Clock::now();
    hall.ctx->bus.sendMsg(hall::MSG_GAME_UPDATE_PROGRESS, hall::RoomData::DVST, percent);
    hall.driver.director.mainLoop(kFrame);
    hallUpdate += since(t);
    t = Clock::now();
    engine::renderFrame(*renderer, *hall.hallScene);
    hallDraw += since(t);

    t = Clock::now();
    empty.mainLoop(kFrame);
    emptyUpdate += since(t);
    t = Clock::now();
    engine::renderFrame(*renderer, *emptyScene);
    emptyDraw += since(t);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["hall_update_us"] = hallUpdate / n;
  state.counters["hall_draw_us"] = hallDraw / n;
  state.counters["empty_update_us"] = emptyUpdate / n;
  state.counters["empty_draw_us"] = emptyDraw / n;
  // The goal: at most 0.5 ms of logic a frame over the empty scene's.
  state.counters["logic_over_empty_ms"] = (hallUpdate - emptyUpdate) / n / 1000;
  state.counters["frame_ratio_to_empty"] =
      emptyUpdate + emptyDraw > 0 ? (hallUpdate + hallDraw) / (emptyUpdate + emptyDraw) : 0;
  state.counters["actions"] = static_cast<double>(runningActions(*hall.hallScene));
  state.counters["downloading"] = hall.layer->isDownloading(4) ? 1 : 0;
  empty.end();
  hall.close();
}
BENCHMARK(BM_HallFrameAgainstEmptyScene)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
