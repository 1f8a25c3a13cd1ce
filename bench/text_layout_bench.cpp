// Laying out a long Chinese nickname (20,000 characters, as a hostile
// server sent one) against the least any layout does: measuring each of its
// lines once with the font. Reported as ratio_to_per_line_measure, both
// measured in the same run; a ratio that stays put from 2,000 to 20,000
// characters is linear time (the layout measured whole pieces again after
// each character before, 14 s for the 20,000).
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/text/FontCache.h"
#include "engine/text/TextLayout.h"

namespace {
using namespace engine;
using Clock = std::chrono::steady_clock;

std::string nickname(int characters) {
  static constexpr const char* kWords[] = {"欢", "迎", "来", "到", "大", "厅", "金", "币", "，", "玩", "家"};
  std::string s;
  for (int i = 0; i < characters; ++i) s += kWords[i % 11];
  return s;
}

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// range(0): characters; range(1): the box width, 0 for one line.
void BM_LayoutChineseNickname(benchmark::State& state) {
  FontResolver resolver(nullptr, std::string());
  FontCache fonts(resolver);
  TextRun run{nickname(int(state.range(0))), "", 24};
  const float width = float(state.range(1));
  TTF_Font* font = fonts.font(run.font, run.size);
  if (!font) {
    state.SkipWithError("no font");
    return;
  }
  double ours = 0, reference = 0;
  std::size_t lines = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    TextLayoutResult layout = layoutText({&run, 1}, width, fonts);
    ours += since(t0);
    lines = layout.lines.size();
    std::vector<std::string> texts;
    for (const TextLine& line : layout.lines) texts.push_back(line.pieces.empty() ? "" : line.pieces[0].text);
    t0 = Clock::now();
    for (const std::string& text : texts) {
      int w = 0, h = 0;
      TTF_SizeUTF8(font, text.c_str(), &w, &h);
      benchmark::DoNotOptimize(w);
    }
    reference += since(t0);
  }
  state.counters["lines"] = double(lines);
  state.counters["ratio_to_per_line_measure"] = ours > 0 ? reference / ours : 0;
}
BENCHMARK(BM_LayoutChineseNickname)
    ->Args({2000, 300})
    ->Args({20000, 300})
    ->Args({2000, 0})
    ->Args({20000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
