// One 1280x720 off-screen frame of about 300 quads and labels, as a busy
// hall screen draws them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/render/OffscreenRenderer.h"
#include "engine/text/TextLabel.h"

namespace {
using namespace engine;

TexturePtr checker(int size) {
  std::vector<std::uint8_t> px;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Squares of 8 pixels: at (0, 0) the sum is 0, even, so v is 60; at (8, 0) it is 1, odd, so
      // v is 220 and the second channel 35.
      std::uint8_t v = ((x / 8 + y / 8) % 2) ? 220 : 60;
      px.insert(px.end(), {v, std::uint8_t(255 - v), 128, 255});
    }
  return Texture::fromPixels(size, size, std::move(px), "checker");
}

void BM_OffscreenFrame(benchmark::State& state) {
  auto r = OffscreenRenderer::create();
  FontResolver resolver(nullptr);
  FontCache fonts(resolver);
  auto tex = checker(64);
  std::vector<TextLabel> labels;
  for (int i = 0; i < 50; ++i) labels.emplace_back(fonts, "玩家" + std::to_string(i) + " 金币 12345.67");
  for (auto& l : labels) l.texture();  // steady state: label textures are cached
  for (auto _ : state) {
    r->beginFrame({0, 0, 0, 255});
    for (int i = 0; i < 250; ++i) {
      // Multiplying by a step and wrapping scatters the quads the same way in every frame. Quad 13
      // sits at (1261 % 1200, 689 % 660) = (61, 29).
      float x = float((i * 97) % 1200), y = float((i * 53) % 660);
      Affine world = Affine::translation(x, y);
      if (i % 10 == 0) world = world * Affine::rotation(float(i));
      // The last value is 180 when i divides by 3 and 255 otherwise, so 84 of the 250 quads are
      // drawn with the lower one.
      r->drawTexture(*tex, {}, {{0, 0}, {64, 64}}, world, {255, 255, 255}, i % 3 ? 255 : 180);
    }
    for (int i = 0; i < 50; ++i) {
      auto& l = labels[std::size_t(i)];
      r->drawTexture(*l.texture(), {}, l.textureRect(), Affine::translation(float(i % 5) * 250, float(i / 5) * 70));
    }
    r->endFrame();
  }
  // 250 quads and 50 labels a frame; change this with the loop bounds above.
  state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_OffscreenFrame)->Unit(benchmark::kMillisecond);

void BM_LabelLayoutAndRender(benchmark::State& state) {
  FontResolver resolver(nullptr);
  FontCache fonts(resolver);
  TextStyle style;
  style.dimensions = {400, 0};
  int n = 0;
  for (auto _ : state) {
    // A new label with a new number at its end in every pass, so the text is never the same twice.
    // The font cache lives outside the loop and stays warm.
    TextLabel l(fonts, "恭喜玩家获得大奖，金币已经发放到您的账户 " + std::to_string(n++), style);
    benchmark::DoNotOptimize(l.texture());
  }
}
BENCHMARK(BM_LabelLayoutAndRender)->Unit(benchmark::kMicrosecond);

void BM_CircleClippedAvatar(benchmark::State& state) {
  auto r = OffscreenRenderer::create();
  auto tex = checker(128);
  // The frame is opened and closed outside the loop, so a pass holds only the clip, one draw and
  // the clip's removal.
  r->beginFrame({0, 0, 0, 255});
  for (auto _ : state) {
    Affine world = Affine::translation(500, 300);
    // The circle has its centre at (64, 64) and radius 64, so it touches all four edges of the
    // 128-pixel texture. It takes the same world transform as the draw and so moves with it. Each
    // push needs its pop, or clips would pile up from pass to pass.
    r->pushClip(ClipMask::circle({64, 64}, 64, world));
    r->drawTexture(*tex, {}, {{0, 0}, {128, 128}}, world);
    r->popClip();
  }
  r->endFrame();
}
BENCHMARK(BM_CircleClippedAvatar)->Unit(benchmark::kMicrosecond);

}  // namespace
