// The update's two heavy steps: verifying a staged set against its manifest
// (reported as the ratio to OpenSSL's raw MD5 over the same bytes in
// memory, measured in the same run; the goal is 0.9 or more), and comparing
// two manifests (linear in the rows).
#include <stdexcept>
#include <cstdio>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>

#include "app/assetmgr/UpdateInfo.h"
#include "app/assetmgr/UpdateNeeds.h"
#include "app/hall/base/util/Md5.h"
#include "engine/platform/FileUtils.h"

namespace {

// 200 MB staged as 100 pending files of 2 MB, written once per run.
struct StagedSet {
  std::string dir = std::filesystem::temp_directory_path().string() + "/hall-bench-stage/";
  std::vector<std::string> bytes;
  hall::Manifest manifest;
  // Each file's bytes go to disk and also stay in memory: the disk copy is for the verification,
  // the memory copy for the raw MD5 it is compared with.
  StagedSet() {
    engine::FileUtils::createDirectories(dir);
    for (int i = 0; i < 100; ++i) {
      std::string b(2 << 20, '\0');
      // One byte in 64 is set and the rest stay zero. The i * 31 term makes each file differ: file
      // 0 begins with 0, file 1 with 31.
      for (std::size_t j = 0; j < b.size(); j += 64) b[j] = static_cast<char>(i * 31 + j);
      const std::string name = "res/f" + std::to_string(i);
      if (!engine::FileUtils::writeFileAtomic(dir + "f" + std::to_string(i) + ".upd", b))
        throw std::runtime_error("staged file not written");
      // The hash and the size are read from b here, so this has to come before b is moved away
      // below.
      manifest.fileInfoList.push_back({name, hall::Md5::of(b), static_cast<std::int64_t>(b.size())});
      bytes.push_back(std::move(b));
    }
  }
  ~StagedSet() {
    // A destructor must not throw, so a failed removal is only reported.
    if (!engine::FileUtils::removeDirectory(dir)) std::fprintf(stderr, "staged files left in %s\n", dir.c_str());
  }
};

double seconds(const std::function<void()>& fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_VerifyStagedSet(benchmark::State& state) {
  // Static, so the 200 MB are written once even if the library calls this function again. They are
  // removed when the program ends.
  static StagedSet set;
  double ours = 0, raw = 0;
  for (auto _ : state) {
    ours += seconds([&] {
      for (std::size_t i = 0; i < set.manifest.fileInfoList.size(); ++i) {
        const auto& row = set.manifest.fileInfoList[i];
        // Row i belongs to the file f<i>.upd, as the constructor wrote them, so the list must keep
        // its order. The size can be dereferenced because the constructor fills it in for each
        // row.
        auto d = hall::md5OfFile(set.dir + "f" + std::to_string(i) + ".upd");
        if (!d || d->md5 != row.md5 || d->size != *row.size) state.SkipWithError("the staged set does not verify");
      }
    });
    // One digest context per file, like one hash per file above, but with no file reading. The
    // ratio therefore charges the verification for its reads too.
    raw += seconds([&] {
      for (const auto& b : set.bytes) {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
        EVP_DigestUpdate(ctx, b.data(), b.size());
        EVP_DigestFinal_ex(ctx, out, &len);
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(out);
      }
    });
  }
  // 100 files of 2 MiB are 200 MiB a pass.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 200 * (1 << 20));
  // Raw over ours, so higher is better: 0.27 s raw against 0.30 s for the verification gives 0.9.
  state.counters["ratio_to_raw_md5"] = raw / ours;
}
BENCHMARK(BM_VerifyStagedSet)->Unit(benchmark::kMillisecond)->Iterations(3);

// Builds n rows whose names depend on i alone, so two manifests of the same length list the same
// files. With changedEvery 0 no hash is altered; with 1000, row 1000 hashes "-1000" in place of
// "1000".
hall::Manifest rows(std::int64_t version, std::int64_t n, int changedEvery) {
  hall::Manifest m{version, {}};
  m.fileInfoList.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    const bool changed = changedEvery > 0 && i % changedEvery == 0;
    // The names spread over 97 folders: row 100 is res/folder3/file100.png. The size is left
    // empty.
    m.fileInfoList.push_back({"res/folder" + std::to_string(i % 97) + "/file" + std::to_string(i) + ".png",
                              hall::Md5::of(std::to_string(changed ? -i : i)), {}});
  }
  return m;
}

void BM_CompareManifests(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  // New rows in reverse order: a search from the front would be quadratic.
  const hall::Manifest old = rows(1, n, 0);
  hall::Manifest next = rows(2, n, 1000);
  std::reverse(next.fileInfoList.begin(), next.fileInfoList.end());
  std::map<std::string, std::string> device;
  // The device starts out holding exactly the old manifest's files.
  for (const auto& r : old.fileInfoList) device[r.name] = r.md5;
  std::unordered_map<std::string, std::string> current(device.begin(), device.end());
  // Answers from a hash map, so a lookup takes constant time on average and doesn't bend the
  // linear fit. It captures current by reference, so current must outlive it.
  const hall::CurrentMd5 md5 = [&](const std::string& name) -> std::optional<std::string> {
    auto it = current.find(name);
    if (it == current.end()) return std::nullopt;
    return it->second;
  };
  for (auto _ : state) benchmark::DoNotOptimize(hall::updateNeedDownloadFiles(&old, next, md5));
  // Gives the library the n against which it fits the times for the linear complexity.
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CompareManifests)->RangeMultiplier(10)->Range(1000, 100000)->Arg(10000)->Complexity(benchmark::oN);

}  // namespace
