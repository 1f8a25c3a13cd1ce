// The whole client starting against the slow world on a manual clock, its
// screen drawn off-screen as it goes: the bar and the files-and-bytes line
// rise, the commit shows its tip on a full bar, then the login scene runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppEntry.h"
#include "app/MyApp.h"
#include "app/assetmgr/AppStarter.h"
#include "app/assetmgr/UpdateFolder.h"
#include "app/assetmgr/main/view/UpdateLayer.h"
#include "app/assetmgr/main/view/UpdateScene.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/login/view/LoginLayer.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/nodes/DrawTree.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/TempDir.h"
#include "engine/testsupport/UiDriver.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/SlowUpdateWorld.h"
#include "tools/devserver/testsupport/HallPackage.h"

namespace devserver {
namespace {

// The login scene by its module path: whichever class the folder registers
// there, it runs under the path's last name.
constexpr std::string_view kLoginScenePath = "app.hall.login.view.LoginScene";

std::string_view lastName(std::string_view path) { return path.substr(path.rfind('.') + 1); }

struct Shown {
  float bar = -1;
  std::string percent, tips, detail;
  std::size_t filesDone = 0;
  double mbDone = 0;
};

// Runs a hook just before the application starts, then starts it.
struct WatchedStart : hall::AppStarter {
  explicit WatchedStart(hall::AppContext& ctx) : real(ctx) {}
  void start() override {
    if (before) before();
    real.start();
  }
  void showUpdateScene() override { real.showUpdateScene(); }
  hall::EnterGame real;
  std::function<void()> before;
};

class SlowStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(http.start()) << http.error();
    package = std::make_unique<testing::HallPackage>(http.port());
    std::string error;
    ASSERT_TRUE(SlowWorld::publish(package->root(), world.path(), error)) << error;
    http.serveUpdateWorld(world.path());
    http.setUpdatePace(SlowWorld::kPace);

    ctx = std::make_unique<hall::AppContext>(engine::FileUtils(package->root(), package->writable()));
    ctx->director = &director;
    ctx->ui = std::make_unique<engine::UiContext>(ctx->files);
    entry = std::make_unique<hall::AppEntry>(*ctx);
    // In place of the entry's starter: one that sees the hand-over.
    auto watch = std::make_unique<WatchedStart>(*ctx);
    watched = watch.get();
    ctx->enter_game = std::move(watch);
    screen = engine::OffscreenRenderer::create({1280, 720});
    ASSERT_TRUE(screen);
  }
  void TearDown() override {
    director.end();
    entry.reset();
    ctx.reset();
  }

  hall::login::LoginLayer* view() const {
    auto* scene = dynamic_cast<hall::UpdateScene*>(director.getRunningScene());
    return scene && scene->updateLayer() ? scene->updateLayer()->loginLayer() : nullptr;
  }
  Shown shown() const {
    Shown s;
    hall::login::LoginLayer* v = view();
    if (!v) return s;
    if (auto* bar = dynamic_cast<engine::LoadingBar*>(v->node("progress"))) s.bar = bar->getPercent();
    auto text = [&](const char* name) {
      auto* t = dynamic_cast<engine::Text*>(v->node(name));
      return t ? t->getString() : std::string();
    };
    s.percent = text("txt_percent");
    s.tips = text("txt_tips");
    s.detail = text("txt_detail");
    std::size_t total = 0;
    double mbTotal = 0;
    std::sscanf(s.detail.c_str(), "%zu/%zu", &s.filesDone, &total);
    if (auto at = s.detail.find("  "); at != std::string::npos)
      std::sscanf(s.detail.c_str() + at, " %lf/%lf", &s.mbDone, &mbTotal);
    return s;
  }
  // Draws the running scene and saves it; the frame stays for readPixel.
  std::string render(const std::string& name) {
    engine::renderFrame(*screen, *director.getRunningScene(), {0, 0, 0, 255});
    const auto dir = engine::testing::UiDriver::outputDir();
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    return screen->savePNG(path) ? path : std::string();
  }
  // The world point 90 % along the bar, at its middle height.
  engine::Vec2 nearTheBarsEnd() const {
    engine::Node* bar = view()->node("progress");
    const engine::Size size = bar->getContentSize();
    return bar->convertToWorldSpace({size.width * 0.9f, size.height / 2});
  }
  bool loginSceneRuns() const {
    return ctx->uiFramework && ctx->uiFramework->registry().hasScene(kLoginScenePath) &&
           hall::classNameOf(director.getRunningScene()) == lastName(kLoginScenePath);
  }

  HttpDevServer http;
  std::unique_ptr<testing::HallPackage> package;
  engine::testing::TempDir world;
  engine::ManualClock clock;
  engine::Director director{clock};
  std::unique_ptr<hall::AppContext> ctx;
  std::unique_ptr<hall::AppEntry> entry;
  WatchedStart* watched = nullptr;
  std::unique_ptr<engine::OffscreenRenderer> screen;
};

TEST_F(SlowStartup, BarAndDetailRiseThenTheCommitTipThenTheLoginScene) {
  engine::log::Capture log;
  std::vector<Shown> frames;          // every frame that showed something new
  std::vector<std::string> pictures;  // what was drawn, every few percent
  std::optional<Shown> atCommit;
  engine::Color4B early{}, late{};
  float drawnBar = -100;
  watched->before = [&] {
    // The run starts the application right after its commit.
    atCommit = shown();
    pictures.push_back(render("slow_startup_commit"));
    late = screen->readPixel(nearTheBarsEnd().x, nearTheBarsEnd().y);
  };

  ASSERT_TRUE(entry->start());
  ASSERT_TRUE(view()) << "no update screen";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!loginSceneRuns() && std::chrono::steady_clock::now() < deadline) {
    clock.advance(1.0 / 60);
    ctx->http.wait(std::chrono::milliseconds(5));
    if (!view() || atCommit) continue;
    Shown now = shown();
    if (!frames.empty() && frames.back().percent == now.percent && frames.back().detail == now.detail) continue;
    frames.push_back(now);
    if (now.bar >= drawnBar + 10 && now.bar < 90) {
      pictures.push_back(render("slow_startup_" + std::to_string(pictures.size())));
      if (drawnBar < 0) early = screen->readPixel(nearTheBarsEnd().x, nearTheBarsEnd().y);
      drawnBar = now.bar;
    }
  }
  ASSERT_TRUE(loginSceneRuns()) << "no login scene; the run said: " << log.contains("run ended");
  EXPECT_TRUE(log.contains("UpdateController: run ended: committed"));

  // The downloads moved the bar and the detail line many times, never back.
  ASSERT_GE(frames.size(), 8u);
  std::size_t barSteps = 0, byteSteps = 0;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_GE(frames[i].bar, frames[i - 1].bar) << i;
    EXPECT_GE(frames[i].filesDone, frames[i - 1].filesDone) << i;
    EXPECT_GE(frames[i].mbDone, frames[i - 1].mbDone) << i;
    barSteps += frames[i].bar > frames[i - 1].bar;
    byteSteps += frames[i].mbDone > frames[i - 1].mbDone;
  }
  EXPECT_GE(barSteps, 4u);
  EXPECT_GE(byteSteps, 4u);
  EXPECT_LT(frames.front().bar, 50);
  EXPECT_EQ(frames.back().tips, "正在更新,请稍后......");
  EXPECT_EQ(frames.back().filesDone, static_cast<std::size_t>(SlowWorld::kFiles));

  ASSERT_TRUE(atCommit);
  EXPECT_EQ(atCommit->tips, "加载资源中，不会消耗流量");
  EXPECT_EQ(atCommit->percent, "100%");
  EXPECT_FLOAT_EQ(atCommit->bar, 100);

  // The pictures show it too: the end of the bar fills in.
  ASSERT_GE(pictures.size(), 3u);
  for (const auto& p : pictures) EXPECT_FALSE(p.empty());
  EXPECT_NE(std::tie(early.r, early.g, early.b), std::tie(late.r, late.g, late.b));

  // What was fetched is what the application now reads.
  auto copy = ctx->updateFolder.currentCopy(SlowWorld::fileName(1));
  ASSERT_TRUE(copy);
  EXPECT_EQ(engine::FileUtils::fileSize(*copy), static_cast<std::int64_t>(SlowWorld::kBytes));
  EXPECT_NE(copy->find("/upd/"), std::string::npos) << *copy;
}

}  // namespace
}  // namespace devserver
