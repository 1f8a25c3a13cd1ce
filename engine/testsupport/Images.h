#pragma once
// Small images written by tests themselves, so no fixture comes from
// anywhere else.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/base/Geometry.h"

namespace engine::testing {

// The largest channel difference, for "drawn in this colour" checks.
inline int colorDistance(Color4B a, Color4B b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// fn(x, y) gives the texel with y counted from the top row. Format by the
// extension: ".png" or ".jpg"; false when the file cannot be written.
inline bool writeImage(const std::string& path, int w, int h, const std::function<Color4B(int x, int y)>& fn) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < w; ++x) {
      Color4B c = fn(x, y);
      row[x * 4 + 0] = c.r, row[x * 4 + 1] = c.g, row[x * 4 + 2] = c.b, row[x * 4 + 3] = c.a;
    }
  }
  bool jpg = path.size() > 4 && path.substr(path.size() - 4) == ".jpg";
  int rc = jpg ? IMG_SaveJPG(s, path.c_str(), 95) : IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  return rc == 0;
}

inline bool writeSolidImage(const std::string& path, int w, int h, Color4B c) {
  return writeImage(path, w, h, [c](int, int) { return c; });
}

// A disc of opaque white on transparent: the round avatar stencil.
inline bool writeDiscImage(const std::string& path, int size) {
  return writeImage(path, size, size, [size](int x, int y) {
    float r = float(size) / 2, dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
    return dx * dx + dy * dy <= r * r ? Color4B{255, 255, 255, 255} : Color4B{0, 0, 0, 0};
  });
}

}  // namespace engine::testing
