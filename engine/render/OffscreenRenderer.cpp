/*
 * Draws into a memory surface through an SDL software renderer and gives the result back as a
 * single pixel, a PNG or a JPEG. Both factories go through make, which creates the surface first
 * and the renderer on top of it, then hands both to the new object. SDL may queue drawing
 * commands, so readPixel and the two save methods flush them before they touch the surface.
 */
#include "engine/render/OffscreenRenderer.h"

#include <SDL_image.h>

#include <cmath>

#include "engine/base/Log.h"
#include "engine/render/PngWriter.h"

namespace engine {

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::create(Size pixels, std::string* error) {
  return make(pixels, error, false);
}

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::createUnscaled(Size pixels, std::string* error) {
  return make(pixels, error, true);
}

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::make(Size pixels, std::string* error, bool unscaled) {
  // Sizes round to the nearest pixel, so a width of 0.4 becomes 0 and fails without a surface
  // being requested.
  int w = int(std::lround(pixels.width)), h = int(std::lround(pixels.height));
  SDL_Surface* surface = w > 0 && h > 0 ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32)
                                        : nullptr;
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) {
    if (error) *error = std::string("cannot create off-screen renderer: ") + SDL_GetError();
    // The surface is null here when it was the part that failed, which SDL_FreeSurface accepts.
    SDL_FreeSurface(surface);
    return nullptr;
  }
  Size design = unscaled ? Size{float(w), float(h)} : Size{1280, 720};
  return std::unique_ptr<OffscreenRenderer>(new OffscreenRenderer(renderer, surface, design));
}

OffscreenRenderer::OffscreenRenderer(SDL_Renderer* renderer, SDL_Surface* surface, Size design)
    : SdlRenderer(renderer, design), surface_(surface) {}

OffscreenRenderer::~OffscreenRenderer() {
  // The renderer draws into surface_, so its device side is released while that surface still
  // exists.
  releaseDevice();
  SDL_FreeSurface(surface_);
}

Color4B OffscreenRenderer::readPixel(float x, float y) {
  SDL_RenderFlush(sdlRenderer());
  SDL_FPoint p = toPixel({x, y});
  int px = int(std::floor(p.x)), py = int(std::floor(p.y));
  // Points outside the output read as transparent black, which is distinct from a frame cleared to
  // opaque black.
  if (px < 0 || py < 0 || px >= surface_->w || py >= surface_->h) return {0, 0, 0, 0};
  // Rows lie pitch bytes apart, which can be more than w * 4.
  const auto* q = static_cast<const std::uint8_t*>(surface_->pixels) + py * surface_->pitch + px * 4;
  return {q[0], q[1], q[2], q[3]};
}

bool OffscreenRenderer::savePNG(const std::string& path, int level) {
  SDL_RenderFlush(sdlRenderer());
  std::string why;
  if (!PngWriter::write(*surface_, path, level, &why)) {
    log::warn("renderer: cannot save PNG", path, why);
    return false;
  }
  return true;
}

}  // namespace engine

namespace engine {

bool OffscreenRenderer::saveJPG(const std::string& path, int quality) {
  SDL_RenderFlush(sdlRenderer());
  if (IMG_SaveJPG(surface_, path.c_str(), quality) != 0) {
    log::warn("renderer: cannot save JPEG", path, IMG_GetError());
    return false;
  }
  return true;
}

}  // namespace engine
