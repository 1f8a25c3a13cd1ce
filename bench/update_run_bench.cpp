// An update run's downloads on the real frame loop: 100 single files over
// loopback through the run's queue (16 KiB each, and 2 MiB each: a 200 MB
// set), against a plain libcurl loop of the same requests in the same run
// (one handle keeping its connection, no sync: ratio_to_plain_curl, the goal
// is 0.8 or more), against the same loop hashing each body as it arrives, as
// the update must (ratio_to_hashing_curl), and against one that opens a
// connection and syncs per file (ratio_to_closing_syncing_curl). The queue
// starts each download from the previous completion, and the loop waits in
// the HTTP client between frames.
#include <stdexcept>
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "app/MainLoop.h"
#include "app/StartupServices.h"
#include "app/assetmgr/UpdateController.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/util/Md5.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/flistgen/Flist.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::FileUtils;

constexpr int kFiles = 100;
const char* const kFolders[] = {"src/app/assetmgr/", "src/app/hall/", "src/app/newHall/", "src/framework/"};

// Old and new trees (25 changed files of the given size in each of four
// packages, under the zip threshold) and their published world, made once.
struct World {
  engine::testing::TempDir oldTree, newTree, out;
  devserver::HttpDevServer server;
  std::vector<std::string> names;
  explicit World(std::size_t fileBytes) {
    for (const auto& p : flistgen::shippedPackages()) (void)flistgen::update(oldTree.path(), p);
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = std::string(kFolders[i % 4]) + "bench/f" + std::to_string(i) + ".bin";
      std::string bytes(fileBytes, static_cast<char>('a' + i % 26));
      bytes[0] = static_cast<char>(i);
      put(newTree / name, bytes);
      names.push_back(name);
    }
    for (const auto& p : flistgen::shippedPackages()) (void)flistgen::update(newTree.path(), p);
    std::string error;
    if (!flistgen::publish({oldTree.path(), newTree.path(), out.path(), 1}, error)) std::fprintf(stderr, "%s\n", error.c_str());
    server.serveUpdateWorld(out.path());
    server.start();
  }
  static void put(const std::string& path, const std::string& bytes) {
    FileUtils::createDirectories(path.substr(0, path.rfind('/')));
    if (!FileUtils::writeFileAtomic(path, bytes)) throw std::runtime_error("served file not written: " + path);
  }
};

// Times the queue: from the loading bar (all manifests in) to the full bar.
struct TimingScreen : hall::UpdateScreen {
  Clock::time_point begin, end;
  void showAlertDlg(const hall::UpdateAlert&) override {}
  void showLoadingBar(const hall::UpdateLoading&) override { begin = Clock::now(); }
  void updateLoadingBar(double percent, const std::optional<std::string>&) override {
    if (percent >= 100) end = Clock::now();
  }
  void showZipContent(const std::string&) override {}
  void showDetail(const hall::UpdateDetail&) override {}
};

struct NoStart : hall::AppStarter {
  void start() override {}
  void showUpdateScene() override {}
};

double runQueue(World& w) {
  engine::testing::TempDir writable;
  engine::Director director;
  hall::AppContext ctx(FileUtils(w.oldTree.path(), writable.path()),
                       std::make_unique<native::FakeBridge>(native::TargetPlatform::Linux));
  ctx.director = &director;
  hall::StartupServices::beforeStart(ctx);
  ctx.conf.CHANNEL_ID = "1020001001";
  ctx.conf.POINT_URL = w.server.url(devserver::HttpDevServer::kCheckPath);
  auto screen = std::make_shared<TimingScreen>();
  NoStart starter;
  auto poll = director.scheduler().scheduleEveryFrame([&ctx](float) { ctx.http.poll(); });
  auto run = hall::UpdateController::create(ctx, screen, &starter);
  run->startPointUpdate(false);
  hall::MainLoop::Options options;
  options.http = &ctx.http;
  options.stopWhen = [&] { return run->ended(); };
  hall::MainLoop::run(director, options);
  director.scheduler().unschedule(poll);
  const bool ok = run->outcome().starts_with("committed");
  run.reset();
  ctx.updateRuns.clear();
  director.end();
  return ok ? std::chrono::duration<double>(screen->end - screen->begin).count() : -1;
}

struct Sink {
  FILE* file = nullptr;
  hall::Md5* md5 = nullptr;
};

std::size_t toFile(char* data, std::size_t size, std::size_t n, void* out) {
  auto* sink = static_cast<Sink*>(out);
  if (sink->md5) sink->md5->update(data, size * n);
  return std::fwrite(data, size, n, sink->file);
}

enum class Loop { Plain, Hashing, ClosingSyncing };

// The same GETs one after another with libcurl's easy interface: plain (one
// handle, its connection kept), hashing each body as it arrives as the update
// does, or with a new connection and a sync per file.
double plainCurl(World& w, Loop loop) {
  engine::testing::TempDir dir;
  CURL* curl = curl_easy_init();
  const bool closeAndSync = loop == Loop::ClosingSyncing;
  curl_slist* headers = closeAndSync ? curl_slist_append(nullptr, "Connection: close") : nullptr;
  hall::Md5 md5;
  std::size_t hashed = 0;
  const auto t0 = Clock::now();
  for (std::size_t i = 0; i < w.names.size(); ++i) {
    Sink sink{std::fopen((dir / ("f" + std::to_string(i))).c_str(), "wb"), loop == Loop::Hashing ? &md5 : nullptr};
    curl_easy_setopt(curl, CURLOPT_URL, w.server.url("/main/" + w.names[i]).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, toFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_perform(curl);
    if (sink.md5) hashed += md5.hex().size();
    md5.reset();
    std::fflush(sink.file);
    if (closeAndSync) ::fsync(::fileno(sink.file));
    std::fclose(sink.file);
  }
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  benchmark::DoNotOptimize(hashed);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return s;
}

void BM_UpdateQueueOnTheFrameLoop(benchmark::State& state) {
  engine::log::Capture quiet;
  const auto fileBytes = static_cast<std::size_t>(state.range(0)) << 10;
  static std::map<std::size_t, std::unique_ptr<World>> worlds;
  auto& slot = worlds[fileBytes];
  if (!slot) slot = std::make_unique<World>(fileBytes);
  World& world = *slot;
  double ours = 0, plain = 0, hashing = 0, closing = 0;
  for (auto _ : state) {
    const double s = runQueue(world);
    if (s < 0) state.SkipWithError("the run did not commit");
    ours += s;
    plain += plainCurl(world, Loop::Plain);
    hashing += plainCurl(world, Loop::Hashing);
    closing += plainCurl(world, Loop::ClosingSyncing);
  }
  state.counters["files"] = kFiles;
  state.counters["file_kib"] = static_cast<double>(fileBytes >> 10);
  state.counters["ours_s"] = ours;
  state.counters["plain_s"] = plain;
  state.counters["ratio_to_plain_curl"] = ours > 0 ? plain / ours : 0;
  state.counters["ratio_to_hashing_curl"] = ours > 0 ? hashing / ours : 0;
  state.counters["ratio_to_closing_syncing_curl"] = ours > 0 ? closing / ours : 0;
}
BENCHMARK(BM_UpdateQueueOnTheFrameLoop)->Arg(16)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
