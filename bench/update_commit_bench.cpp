// The longest frame of a commit: the same staged set (48 pending files of
// 1 MiB and a package zip of 16 files of 1 MiB) committed in one go, as
// one frame did it before, and a step a frame with the run's budget
// (UpdateController::kCommitBudget). Reported: the longest step's time,
// its ratio to the commit in one go measured in the same run (the
// reference), and the steps taken. The goal is no frame over 50 ms.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/assetmgr/UpdateController.h"
#include "app/assetmgr/UpdateFolder.h"
#include "app/assetmgr/UpdateInfo.h"
#include "app/assetmgr/UpdateJournal.h"
#include "app/assetmgr/UpdateStage.h"
#include "app/hall/base/util/Md5.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "native/testsupport/ZipWriter.h"

namespace {

using engine::FileUtils;
using Clock = std::chrono::steady_clock;

// 1 MiB that depends on the seed alone. The constructor hashes these bytes and stage() makes them
// again later, so the same seed must give the same content or the manifests would no longer match.
std::string bytesOf(int seed) {
  std::string b(1 << 20, '\0');
  for (std::size_t j = 0; j < b.size(); j += 61) b[j] = static_cast<char>(seed * 31 + static_cast<int>(j));
  return b;
}

struct CommitWorld {
  // The paths come first because pkg, writable and folder are initialised from them in this order.
  std::string dir = std::filesystem::temp_directory_path().string() + "/hall-bench-commit/";
  std::string pkg = dir + "pkg/", writable = dir + "w/";
  hall::UpdateFolder folder{pkg, writable};
  hall::UpdateInfo info;
  std::vector<int> chain{1, 2};
  hall::Manifest files{2, {}}, zipped{2, {}};
  std::vector<native::testing::ZipItem> zipItems;

  CommitWorld() {
    // Clears what an interrupted run may have left under this fixed path.
    std::filesystem::remove_all(dir);
    info.packages[1] = {1, "res/flist.json", 2, 2, "", "res", 1};
    info.packages[2] = {2, "src/app/hall/flist.json", 2, 0, "src/app/", "hall", 16};
    for (int i = 0; i < 48; ++i) {
      std::string b = bytesOf(i);
      files.fileInfoList.push_back({"res/f" + std::to_string(i), hall::Md5::of(b), static_cast<std::int64_t>(b.size())});
    }
    for (int i = 0; i < 16; ++i) {
      // Seeds from 100 up keep the zipped files' contents apart from those of the 48 pending
      // files, which use 0 to 47.
      std::string b = bytesOf(100 + i);
      // The manifest holds the full path, src/app/hall/z0, while the zip entry below is only z0.
      // The hash is taken before b is moved into the zip item.
      zipped.fileInfoList.push_back(
          {"src/app/hall/z" + std::to_string(i), hall::Md5::of(b), static_cast<std::int64_t>(b.size())});
      zipItems.push_back({"z" + std::to_string(i), std::move(b)});
    }
    FileUtils::createDirectories(pkg);
    FileUtils::createDirectories(writable);
  }
  ~CommitWorld() { std::filesystem::remove_all(dir); }

  // Writes a complete staged set under a new run id at each call. The contents are the same every
  // time, so the commit in one go and the commit in steps get equal work.
  hall::UpdateStage stage() {
    auto s = hall::UpdateStage::create(folder, hall::UpdateStage::newRunId());
    if (!s) throw std::runtime_error("no stage");
    // The index is also the seed, as in the constructor, so file i gets the bytes whose hash is in
    // row i.
    for (std::size_t i = 0; i < files.fileInfoList.size(); ++i)
      if (!FileUtils::writeFileAtomic(*s->pendingFile(files.fileInfoList[i].name), bytesOf(static_cast<int>(i))))
        throw std::runtime_error("staged file not written");
    // Both manifests and the zip go in beside the pending files. Any failed write throws, so a
    // partial stage is never timed.
    if (!FileUtils::writeFileAtomic(*s->pendingManifest(info.packages[1]), hall::toJson(files)) ||
        !FileUtils::writeFileAtomic(*s->pendingManifest(info.packages[2]), hall::toJson(zipped)) ||
        !native::testing::writeZip(*s->zipFile(info.packages[2]), zipItems))
      throw std::runtime_error("stage not written");
    return *s;
  }
};

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The thread's CPU time: a frame's logic, apart from the disk's waits.
double cpuNow() {
  timespec t{};
  // This clock counts only the calling thread's processor time. Work handed to another thread
  // would not show up in it.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_CommitLongestFrame(benchmark::State& state) {
  engine::log::Capture quiet;
  CommitWorld w;
  double oneGo = 0, oneGoCpu = 0, longest = 0, longestCpu = 0;
  std::size_t steps = 0;
  for (auto _ : state) {
    // Building the stage writes some 64 MiB, so the library's timer is stopped for it.
    state.PauseTiming();
    hall::UpdateStage a = w.stage();
    state.ResumeTiming();
    const auto t0 = Clock::now();
    const double c0 = cpuNow();
    if (!hall::UpdateJournal(w.folder).commit(a, w.info, w.chain).ok) state.SkipWithError("the commit failed");
    // Keeps the shortest commit of the passes, with 0 meaning none measured yet. The reference is
    // thus the least disturbed run, which makes the ratios below stricter.
    oneGoCpu = oneGoCpu == 0 ? cpuNow() - c0 : std::min(oneGoCpu, cpuNow() - c0);
    oneGo = oneGo == 0 ? since(t0) : std::min(oneGo, since(t0));

    state.PauseTiming();
    // A second stage with the same contents, committed into the same folder after the first.
    hall::UpdateStage b = w.stage();
    state.ResumeTiming();
    auto c = hall::UpdateJournal(w.folder).begin(b, w.info, w.chain);
    // step returns true once the commit has finished, and that last step is counted too. steps
    // runs on over all passes and is averaged at the end.
    for (bool done = false; !done; ++steps) {
      const auto s0 = Clock::now();
      const double stepCpu = cpuNow();
      done = c->step(hall::UpdateController::kCommitBudget);
      // The longest step is kept over all passes, unlike the shortest commit above. CPU time and
      // elapsed time have separate maxima, which may come from different steps.
      longestCpu = std::max(longestCpu, cpuNow() - stepCpu);
      longest = std::max(longest, since(s0));
    }
    // The result is read only after the last step has reported that it is done.
    if (!c->result().ok) state.SkipWithError("the commit in steps failed");
  }
  state.counters["one_go_ms"] = oneGo * 1e3;
  state.counters["longest_step_ms"] = longest * 1e3;
  // The worst step against the best commit in one go: 0.02 s against 0.4 s gives 0.05.
  state.counters["ratio_to_one_go"] = longest / oneGo;
  state.counters["one_go_cpu_ms"] = oneGoCpu * 1e3;
  state.counters["longest_step_cpu_ms"] = longestCpu * 1e3;
  state.counters["cpu_ratio_to_one_go"] = longestCpu / oneGoCpu;
  state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CommitLongestFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
