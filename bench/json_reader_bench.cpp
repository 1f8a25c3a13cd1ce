// The data files' reader: the protocol catalogue's files and the login
// screen's layout (what a start reads before the login screen), read once
// into memory, then parsed by Value::parseJson and by nlohmann's parser
// building the same Values, in alternating rounds. Counters: µs of each
// for all the files, their ratio (ours over nlohmann's) and the bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Race.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"

namespace {
using engine::Value;

std::vector<std::string> startupFiles() {
  const std::string res = std::string(HALL_PACKAGE_DIR) + "/res/";
  std::vector<std::string> paths;
  for (const auto& e : std::filesystem::recursive_directory_iterator(res + "app/hall/config/code"))
    if (e.is_regular_file() && e.path().extension() == ".json") paths.push_back(e.path().string());
  paths.push_back(res + "csb/login/layer_login.layout.json");
  std::vector<std::string> texts;
  for (const std::string& p : paths) {
    auto text = engine::FileUtils::readFile(p);
    if (!text) throw std::runtime_error("cannot read " + p);
    texts.push_back(std::move(*text));
  }
  return texts;
}

void BM_DataFilesReaderAgainstNlohmann(benchmark::State& state) {
  const std::vector<std::string> texts = startupFiles();
  const Value::JsonLimits limits = Value::jsonLimits();
  double bytes = 0;
  for (const std::string& t : texts) bytes += static_cast<double>(t.size());
  auto ours = [&] {
    for (const std::string& t : texts) benchmark::DoNotOptimize(Value::parseJson(t, limits, nullptr));
  };
  auto theirs = [&] {
    for (const std::string& t : texts) benchmark::DoNotOptimize(Value::parseJsonWithNlohmann(t, limits, nullptr));
  };
  for (auto _ : state) {
    std::vector<double> ns = bench::race({ours, theirs}, 20, 15);
    state.counters["ours_us"] = ns[0] / 1e3;
    state.counters["nlohmann_us"] = ns[1] / 1e3;
    state.counters["ratio"] = ns[0] / ns[1];
  }
  state.counters["files"] = static_cast<double>(texts.size());
  state.counters["kB"] = bytes / 1024;
}
BENCHMARK(BM_DataFilesReaderAgainstNlohmann)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
