#pragma once
// Renders into a surface in memory with SDL's software renderer: no display,
// no video subsystem. Used by tests, benchmarks and snapshots.
#include <memory>
#include <string>

#include "engine/render/SdlRenderer.h"

namespace engine {

class OffscreenRenderer : public SdlRenderer {
 public:
  // pixels: the output size; the design width always maps onto its width.
  // Null with the reason in error when SDL cannot make the surface.
  static std::unique_ptr<OffscreenRenderer> create(Size pixels = {1280, 720}, std::string* error = nullptr);
  // One design unit per pixel: for drawing a single node into an image of
  // its own size.
  static std::unique_ptr<OffscreenRenderer> createUnscaled(Size pixels, std::string* error = nullptr);
  ~OffscreenRenderer() override;

  // The pixel under a design point (y up), as last drawn.
  Color4B readPixel(float x, float y);
  // Writes the output as PNG at a deflate level (PngWriter). False with a
  // log line when it cannot.
  bool savePNG(const std::string& path, int level = 6);
  // Writes the output as JPEG (alpha dropped). False with a log line.
  bool saveJPG(const std::string& path, int quality = 90);
  SDL_Surface* surface() { return surface_; }

 private:
  OffscreenRenderer(SDL_Renderer* renderer, SDL_Surface* surface, Size design);
  static std::unique_ptr<OffscreenRenderer> make(Size pixels, std::string* error, bool unscaled);
  SDL_Surface* surface_;
};

}  // namespace engine
