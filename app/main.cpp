// The client. It opens its window on the desktop and runs until the window
// is closed (or for --frames N frames). --headless runs without a window:
// the screens are built as windowed, the frame loop draws nothing and stops
// when the login scene is reached or after --frames N frames (600 by
// default); with --until-hall it runs on until the hall scene is reached.
// Windowed, --until-login or --until-hall closes the window once that scene
// has drawn --frames N frames (1 by default), for timing and measuring runs.
// Exit code 0 on success, 1 when start-up failed, 2 when a headless run
// ended before the scene it waits for (or a windowed one saw that scene end
// before its frames), 3 when no window could be opened, 64 for bad
// arguments.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include <malloc.h>
#include <sys/stat.h>

#include "app/AppEntry.h"
#include "app/MainLoop.h"
#include "app/assetmgr/UpdateCheckpoint.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/util/NamedClass.h"
#include "engine/app/WindowRunner.h"
#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"
#include "engine/render/WindowRenderer.h"
#include "engine/scene/Director.h"

namespace {

struct Arguments {
  bool headless = false;
  bool untilHall = false;
  bool untilLogin = false;  // windowed only: headless runs stop there anyway
  std::uint64_t frames = 0;  // 0: the default of the mode
};

bool parse(int argc, char** argv, Arguments& out) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--headless") {
      out.headless = true;
    } else if (arg == "--until-hall") {
      out.untilHall = true;
    } else if (arg == "--until-login") {
      out.untilLogin = true;
    } else if (arg == "--frames" && i + 1 < argc) {
      std::string_view n = argv[++i];
      auto frames = engine::parseWholeNumber<decltype(out.frames)>(n);
      if (!frames || *frames == 0) return false;
      out.frames = *frames;
    } else {
      return false;
    }
  }
  return true;
}

int runHeadless(engine::Director& director, engine::HttpClient& http, std::uint64_t frames, bool untilHall) {
  const std::string_view target = untilHall ? "TotalScene" : "LoginScene";
  const char* what = untilHall ? "the hall scene" : "the login scene";
  auto reached = [&director, target] { return hall::classNameOf(director.getRunningScene()) == target; };
  hall::MainLoop::Options options;
  options.maxFrames = frames;
  options.stopWhen = reached;
  options.http = &http;
  hall::MainLoop::run(director, options);
  if (!reached()) {
    engine::log::error("headless run ended before", what);
    return 2;
  }
  engine::log::print("headless run reached", what);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Everything the client writes (preferences, device key, crash reports,
  // logs) is for this user alone: files 0600, folders 0700.
  ::umask(077);
  // Decoded pictures are freed once the renderer holds their device copy;
  // a fixed threshold keeps such large blocks mapped on their own, so they go
  // back to the system instead of staying in the heap (glibc raises the
  // threshold after the first of them is freed).
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // Each line shows when it is written, also into a pipe or a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Arguments args;
  if (!parse(argc, argv, args)) {
    std::fprintf(stderr, "usage: %s [--headless] [--until-login | --until-hall] [--frames N]\n", argv[0]);
    return 64;
  }
  hall::UpdateCheckpoint::armFromEnvironment();
  if (!args.headless && !engine::displayAvailable()) {
    std::fprintf(stderr, "no display: set DISPLAY or run under xvfb-run (or pass --headless)\n");
    return 3;
  }
  engine::Director director;
  hall::AppContext ctx(engine::FileUtils(engine::FileUtils::defaultPackageRoot(),
                                         engine::FileUtils::defaultWritablePath()));
  ctx.director = &director;
  // Headless too: every screen is built (layouts loaded, nodes made) as in a
  // window, only nothing is drawn.
  ctx.ui = std::make_unique<engine::UiContext>(ctx.files);

  int rc = 0;
  {
    hall::AppEntry entry(ctx);
    if (!entry.start()) {
      rc = 1;
    } else {
      if (args.headless) {
        rc = runHeadless(director, ctx.http, args.frames ? args.frames : 600, args.untilHall);
      } else {
        engine::RunOptions options;
        options.maxFrames = args.untilHall || args.untilLogin ? 0 : args.frames;
        const std::string_view target = args.untilHall ? "TotalScene" : "LoginScene";
        std::uint64_t drawn = 0;
        bool left = false;
        if (args.untilHall || args.untilLogin) {
          const std::uint64_t want = args.frames ? args.frames : 1;
          // A scene left before its frames were drawn (the login scene going
          // on to the hall) ends the run too, or it would never end.
          options.stopWhen = [&director, target, &drawn, &left, want] {
            if (hall::classNameOf(director.getRunningScene()) == target) return ++drawn >= want;
            left = drawn > 0;
            return left;
          };
        }
        options.idle = [&ctx](std::uint64_t ms) {
          hall::MainLoop::idleUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms), &ctx.http);
        };
        // The requests the first screen made go out while the window
        // opens, which takes a few frames' time.
        ctx.http.advance();
        std::string error;
        if (!engine::runWindowed(director, *ctx.ui, options, error)) {
          std::fprintf(stderr, "%s\n", error.c_str());
          rc = 3;
        } else if (left) {
          engine::log::error("the scene was left after", drawn, "frames:", target);
          rc = 2;
        }
      }
    }
    // Scenes go while the context they refer to still exists.
    director.end();
  }
  return rc;
}
