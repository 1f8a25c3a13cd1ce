// The client. --headless runs without a window: the frame loop draws
// nothing and stops when the login scene is reached or after --frames N
// frames (600 by default). Exit code 0 when the login scene was reached,
// 1 when start-up failed, 2 when the frames ran out first, 64 for bad
// arguments.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "app/AppContext.h"
#include "app/AppEntry.h"
#include "app/MainLoop.h"
#include "app/assetmgr/util/NamedClass.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace {

struct Arguments {
  bool headless = false;
  std::uint64_t frames = 600;
};

bool parse(int argc, char** argv, Arguments& out) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--headless") {
      out.headless = true;
    } else if (arg == "--frames" && i + 1 < argc) {
      std::string_view n = argv[++i];
      auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), out.frames);
      if (ec != std::errc() || end != n.data() + n.size() || out.frames == 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!parse(argc, argv, args)) {
    std::fprintf(stderr, "usage: %s [--headless] [--frames N]\n", argv[0]);
    return 64;
  }
  engine::Director director;
  hall::AppContext ctx(engine::FileUtils(engine::FileUtils::defaultPackageRoot(),
                                         engine::FileUtils::defaultWritablePath()));
  ctx.director = &director;

  int rc = 0;
  {
    hall::AppEntry entry(ctx);
    if (!entry.start()) {
      rc = 1;
    } else {
      if (!args.headless) engine::log::print("no window in this build yet: running headless");
      auto atLogin = [&director] { return hall::classNameOf(director.getRunningScene()) == "LoginScene"; };
      hall::MainLoop::Options options;
      options.maxFrames = args.frames;
      options.stopWhen = atLogin;
      hall::MainLoop::run(director, options);
      if (atLogin()) {
        engine::log::print("headless run reached the login scene");
      } else {
        engine::log::error("[ERROR] headless run ended before the login scene");
        rc = 2;
      }
    }
    // Scenes go while the context they refer to still exists.
    director.end();
  }
  return rc;
}
