// The reference of the client's start-up and memory figures: an empty
// engine scene in the same program shape, linked with the same libraries.
// It opens the window (or not, with --headless), draws --frames N frames of
// a scene with nothing in it (1 by default) and exits.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "app/MainLoop.h"
#include "engine/app/WindowRunner.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

int main(int argc, char** argv) {
  bool headless = false;
  std::uint64_t frames = 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--headless") {
      headless = true;
    } else if (arg == "--frames" && i + 1 < argc) {
      std::string_view n = argv[++i];
      std::from_chars(n.data(), n.data() + n.size(), frames);
    } else {
      std::fprintf(stderr, "usage: %s [--headless] [--frames N]\n", argv[0]);
      return 64;
    }
  }
  engine::Director director;
  director.runWithScene(engine::Scene::create());
  int rc = 0;
  if (headless) {
    hall::MainLoop::Options options;
    options.maxFrames = frames;
    hall::MainLoop::run(director, options);
  } else {
    engine::FileUtils files(engine::FileUtils::defaultPackageRoot(), engine::FileUtils::defaultWritablePath());
    engine::UiContext ui(files);
    engine::RunOptions options;
    options.maxFrames = frames;
    std::string error;
    if (!engine::runWindowed(director, ui, options, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      rc = 3;
    }
  }
  director.end();
  return rc;
}
