#include "engine/render/WindowRenderer.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/testsupport/NeedsDisplay.h"
#include "engine/testsupport/ScopedUnset.h"

#include <cstdio>
#include <cstdlib>

#include <cstdlib>
#include <optional>
#include <string>

namespace {
using engine::testing::ScopedUnset;
}  // namespace

TEST(WindowRenderer, WithoutDisplaySaysHowToGetOne) {
  ScopedUnset display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
  std::string error;
  auto window = engine::WindowRenderer::open({}, error);
  EXPECT_FALSE(window);
  EXPECT_EQ(error, "no display: set DISPLAY or run under xvfb-run");
}

namespace {
// Returns 0 when every check holds, else the number of the failed one.
int drawInWindow() {
  std::string error;
  auto window = engine::WindowRenderer::open({"test", 640, 480, true, false}, error);
  if (!window) {
    std::fprintf(stderr, "open: %s\n", error.c_str());
    return 1;
  }
  // A 4:3 window shows the whole 16:9 design at half size, with 60-pixel
  // bars above and below.
  auto pixel = [&](int x, int y) {
    std::uint8_t px[4] = {};
    SDL_Rect at{x, y, 1, 1};
    SDL_RenderReadPixels(window->sdlRenderer(), &at, SDL_PIXELFORMAT_RGBA32, px, 4);
    return px[0];
  };
  // The design's corners, red, in a frame cleared to black.
  auto drawCorners = [&] {
    window->beginFrame({0, 0, 0, 255});
    for (engine::Vec2 at : {engine::Vec2{0, 0}, engine::Vec2{1180, 620}})
      window->fillRect({at, {100, 100}}, {}, {255, 0, 0, 255});
  };
  drawCorners();
  if (window->scale() != 0.5f) return 2;
  if (!(window->visibleSize() == engine::Size{1280, 720})) return 3;
  if (!(window->windowToDesign(0, 420) == engine::Vec2{0, 0})) return 4;
  if (pixel(10, 410) != 255 || pixel(630, 70) != 255) return 5;
  if (pixel(10, 470) != 0 || pixel(630, 10) != 0) return 6;
  window->endFrame();

  // Resized to 19.5:9: the height decides, bars left and right.
  SDL_SetWindowSize(window->window(), 780, 360);
  SDL_PumpEvents();
  drawCorners();
  if (window->scale() != 0.5f) return 7;
  if (!(window->windowToDesign(70, 360) == engine::Vec2{0, 0})) return 8;
  if (!(window->windowToDesign(710, 0) == engine::Vec2{1280, 720})) return 9;
  if (pixel(75, 355) != 255 || pixel(705, 5) != 255) return 10;
  if (pixel(30, 180) != 0 || pixel(750, 180) != 0) return 11;
  window->endFrame();
  return 0;
}
}  // namespace

// The display drivers SDL loads keep one-time allocations that leak checkers
// report, so the window lives in a child process that leaves with _Exit.
TEST(WindowRenderer, DrawsWhereADisplayExists) {
  HALL_NEEDS_DISPLAY();
  EXPECT_EXIT(std::_Exit(drawInWindow()), ::testing::ExitedWithCode(0), "");
}

namespace {
// Returns 0 when every check holds, else the number of the failed one.
int drawBeyondTheTextureLimit() {
  std::string error;
  auto window = engine::WindowRenderer::open({"test", 320, 240, false, false}, error);
  if (!window) return 1;
  int limit = window->maxTextureWidth();
  if (limit == 0) return 0;  // a renderer without a limit takes anything
  // The engine's own textures must fit every renderer we run on.
  if (limit < engine::Texture::kMaxSide || window->maxTextureHeight() < engine::Texture::kMaxSide) return 2;
  auto wide = engine::Texture::fromPixels(limit + 1, 1, std::vector<std::uint8_t>(std::size_t(limit + 1) * 4, 255));
  if (!wide) return 3;
  engine::log::Capture log;
  for (int frame = 0; frame < 2; ++frame) {
    window->beginFrame({0, 0, 0, 255});
    window->drawTexture(*wide, {}, {{0, 0}, {1280, 10}}, {});
    window->endFrame();
  }
  if (log.count("renderer: texture beyond the renderer's limit") != 1) return 4;
  if (log.contains("cannot upload texture")) return 5;
  return 0;
}
}  // namespace

TEST(WindowRenderer, TextureBeyondTheDevicesLimitIsNeverAskedFor) {
  HALL_NEEDS_DISPLAY();
  EXPECT_EXIT(std::_Exit(drawBeyondTheTextureLimit()), ::testing::ExitedWithCode(0), "");
}
