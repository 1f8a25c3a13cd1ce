// A screen layout of 300 nodes: loading and building it from its file, and
// drawing one 1280x720 frame of it off-screen.
#include <stdexcept>
#include <benchmark/benchmark.h>

#include <string>

#include "engine/layout/LayoutLoader.h"
#include "engine/nodes/DrawTree.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/testsupport/Images.h"
#include "engine/testsupport/TempDir.h"

namespace {
using namespace engine;

// 30 rows of a panel holding a button, a title, an icon, a progress bar,
// a check box and a sub-panel with three texts: 10 nodes a row.
std::string screenLayout() {
  std::string rows;
  for (int i = 0; i < 30; ++i) {
    std::string n = std::to_string(i);
    // Five panels across, 256 apart, and six down, 120 apart, so the 30 rows fill 1280x720
    // exactly. Panel 7 lands at (2 * 256, 1 * 120) = (512, 120).
    float x = float((i % 5) * 256), y = float((i / 5) * 120);
    // JSON allows no trailing comma, so the separator goes before each panel but the first.
    if (i) rows += ",";
    // The raw strings break off wherever a number goes in. std::to_string writes a float as
    // 512.000000, which is still a valid JSON number.
    rows += R"({"type": "Panel", "name": "row_)" + n + R"(@5", "position": [)" + std::to_string(x) + ", " +
            std::to_string(y) + R"(], "size": [250, 110], "backgroundColorType": "solid",
      "backgroundColor": [40, 60, 90], "backgroundOpacity": 200, "children": [
      {"type": "Button", "name": "btn_)" + n + R"(", "position": [60, 30], "normal": "btn.png",
       "title": "进入", "titleFontSize": 22, "titleOutline": {"color": [7, 131, 13, 255], "width": 2}},
      {"type": "Text", "name": "title_)" + n + R"(", "text": "房间 )" + n + R"( 底分 100", "fontSize": 20,
       "position": [125, 95]},
      {"type": "ImageView", "name": "icon_)" + n + R"(", "image": "icon.png", "position": [200, 40]},
      {"type": "LoadingBar", "name": "bar_)" + n + R"(", "image": "bar.png", "percent": 60, "position": [125, 60]},
      {"type": "CheckBox", "name": "cb_)" + n + R"(", "background": "icon.png", "position": [230, 90]},
      {"type": "Panel", "name": "info_)" + n + R"(", "size": [100, 40], "position": [130, 5], "children": [
        {"type": "Text", "name": "gold_)" + n + R"(", "text": "12345.67", "fontSize": 16, "position": [20, 30]},
        {"type": "Text", "name": "vip_)" + n + R"(", "text": "VIP 3", "fontSize": 16, "position": [70, 30]},
        {"type": "Text", "name": "online_)" + n + R"(", "text": "在线 88", "fontSize": 16, "position": [50, 10]}]}]})";
  }
  // The root and 30 panels of 10 entries make 301 entries in the file.
  return R"({"type": "Layer", "name": "root", "size": [1280, 720], "children": [)" + rows + "]}";
}

// A throwaway package directory with the three images and the layout that names them. The members
// build on one another in this order: files needs dir's path and ui needs files, and they are
// destroyed in reverse.
struct Screen {
  testing::TempDir dir;
  FileUtils files{FileUtils::defaultPackageRoot(), dir.path()};
  UiContext ui{files};
  Screen() {
    // With the temporary directory as the search path, the bare names in the layout (btn.png,
    // icon.png, bar.png) are looked up among the files written below.
    files.setSearchPaths({dir.path()});
    testing::writeSolidImage(dir / "btn.png", 100, 44, {40, 160, 60, 255});
    testing::writeSolidImage(dir / "icon.png", 40, 40, {200, 120, 20, 255});
    testing::writeSolidImage(dir / "bar.png", 200, 16, {250, 200, 0, 255});
    // The benchmarks ask for this file as "screen", without the .layout.json ending. A failed
    // write throws here, before there is anything to time.
    if (!FileUtils::writeFileAtomic(dir / "screen.layout.json", screenLayout())) throw std::runtime_error("layout not written");
  }
};

// Counts the node itself and everything below it, so a leaf gives 1.
int countNodes(const Node& n) {
  int c = 1;
  for (auto& k : n.getChildren()) c += countNodes(*k);
  return c;
}

void BM_LoadLayout300Nodes(benchmark::State& state) {
  Screen s;
  auto warm = loadLayout(s.ui, "screen");  // images and fonts cached, as after the first screen
  state.counters["nodes"] = countNodes(*warm);
  // The returned tree is a temporary that goes at the end of each pass, so releasing it is part of
  // the measured time along with loading and building.
  for (auto _ : state) benchmark::DoNotOptimize(loadLayout(s.ui, "screen"));
}
BENCHMARK(BM_LoadLayout300Nodes)->Unit(benchmark::kMillisecond);

void BM_RenderLayout300Nodes(benchmark::State& state) {
  Screen s;
  auto scene = Scene::create();
  scene->setContentSize({1280, 720});
  scene->addChild(loadLayout(s.ui, "screen"));
  auto r = OffscreenRenderer::create({1280, 720});
  renderFrame(*r, *scene);  // label textures made once
  // No director runs here and nothing in the scene changes between passes, so this times drawing
  // alone, without any update.
  for (auto _ : state) renderFrame(*r, *scene);
}
BENCHMARK(BM_RenderLayout300Nodes)->Unit(benchmark::kMillisecond);

}  // namespace
