// Design-table lookups run on every screen build: a cached string or tip and
// a node listing must stay cheap after the first load.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/hall/base/util/ConfigUtil.h"
#include "engine/platform/FileUtils.h"

namespace {

struct Packaged {
  engine::FileUtils files{HALL_PACKAGE_DIR, std::filesystem::temp_directory_path().string() + "/hall-bench"};
  hall::FuncOpenList open = std::set<int>{1, 2, 3};
  hall::ConfigUtil cfg{files, open, 102};
  Packaged() { files.setSearchPaths({"res/"}); }
};

void BM_STR(benchmark::State& state) {
  Packaged p;
  for (auto _ : state) benchmark::DoNotOptimize(p.cfg.STR(92));
}
BENCHMARK(BM_STR);

void BM_ErrorTip(benchmark::State& state) {
  Packaged p;
  for (auto _ : state) benchmark::DoNotOptimize(p.cfg.getErrorTipById(-11));
}
BENCHMARK(BM_ErrorTip);

void BM_ChildrenOfTopLevel(benchmark::State& state) {
  Packaged p;
  for (auto _ : state) benchmark::DoNotOptimize(p.cfg.getChildrenById(0));
}
BENCHMARK(BM_ChildrenOfTopLevel);

void BM_FirstLoadOfStringTable(benchmark::State& state) {
  Packaged p;
  for (auto _ : state) {
    p.cfg.removeDesign("value_1");
    benchmark::DoNotOptimize(p.cfg.fromDesign("value_1"));
  }
}
BENCHMARK(BM_FirstLoadOfStringTable);

}  // namespace
