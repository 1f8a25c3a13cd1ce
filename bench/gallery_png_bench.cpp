// The gallery's pictures: a 1280x720 frame of the hall's own art written as
// PNG at the gallery's level beside SDL_image's writer (libpng's default
// level, what the gallery used before), timed in alternating rounds.
// Counters: ms of each, their ratio (goal below 1) and both file sizes.
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/Race.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/render/PngWriter.h"
#include "engine/render/TextureCache.h"
#include "engine/text/TextLabel.h"

namespace {
using namespace engine;

void BM_GalleryPngAgainstDefaultLevel(benchmark::State& state) {
  auto r = OffscreenRenderer::create();
  FileUtils files(HALL_PACKAGE_DIR, FileUtils::defaultWritablePath());
  files.setSearchPaths({"res/"});
  TextureCache cache(files);
  FontResolver resolver(nullptr);
  FontCache fonts(resolver);
  r->beginFrame({0, 0, 0, 255});
  if (auto bg = cache.addImage("ui/hall_bg.png")) r->drawTexture(*bg, {}, {{0, 0}, {1280, 720}}, {});
  int i = 0;
  for (const char* name : {"ui/emblem_wheel.png", "ui/emblem_chip.png", "ui/spinner.png"})
    if (auto t = cache.addImage(name))
      r->drawTexture(*t, {}, t->fullRect(), Affine::translation(float(100 + 350 * i++), 260));
  for (int n = 0; n < 12; ++n) {
    TextLabel l(fonts, "玩家" + std::to_string(n) + " 金币 12345.67");
    r->drawTexture(*l.texture(), {}, l.textureRect(), Affine::translation(float(n % 4) * 300 + 20, float(n / 4) * 60));
  }
  r->endFrame();
  const std::string dir = FileUtils::defaultWritablePath() + "bench-png/";
  FileUtils::createDirectories(dir);
  const std::string ours = dir + "ours.png", theirs = dir + "sdl.png";
  for (auto _ : state) {
    std::vector<double> ns = bench::race({[&] { r->savePNG(ours, PngWriter::kFastest); },
                                          [&] { IMG_SavePNG(r->surface(), theirs.c_str()); }},
                                         1, 7);
    state.counters["gallery_ms"] = ns[0] / 1e6;
    state.counters["default_ms"] = ns[1] / 1e6;
    state.counters["ratio"] = ns[0] / ns[1];
  }
  state.counters["gallery_kB"] = double(FileUtils::fileSize(ours).value_or(0)) / 1024;
  state.counters["default_kB"] = double(FileUtils::fileSize(theirs).value_or(0)) / 1024;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GalleryPngAgainstDefaultLevel)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
