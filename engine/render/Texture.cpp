/*
 * Holds one image as an RGBA32 surface, as its encoded bytes, or as both. Textures made from
 * encoded bytes can drop their pixels and get them back: surface() decodes when none are present,
 * and releasePixels() frees them. Those made from a surface or raw pixels keep no encoded bytes,
 * so their pixels stay for the texture's life.
 */
#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <optional>

#include "engine/render/ImageHeader.h"

namespace engine {
namespace {
// Counts up from 1 and never hands out a number twice, so an id can serve as a cache key after its
// texture is gone.
std::uint64_t nextTextureId() {
  static std::uint64_t next = 0;
  return ++next;
}
}  // namespace

Texture::Texture(SDL_Surface* rgba, std::string name)
    : surface_(rgba), width_(rgba->w), height_(rgba->h), name_(std::move(name)), id_(nextTextureId()) {}

Texture::Texture(int width, int height, std::string name)
    : surface_(nullptr), width_(width), height_(height), name_(std::move(name)), id_(nextTextureId()) {}

Texture::~Texture() { SDL_FreeSurface(surface_); }

// Takes ownership of the surface: it is kept, or freed after conversion, even when the conversion
// fails.
std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* surface, std::string name) {
  if (!surface) return nullptr;
  SDL_Surface* rgba = surface;
  if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
    rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!rgba) return nullptr;
  }
  return std::shared_ptr<Texture>(new Texture(rgba, std::move(name)));
}

SDL_Surface* Texture::decode(std::string_view bytes, std::string* why) {
  auto fail = [why](std::string text) -> SDL_Surface* {
    if (why) *why = std::move(text);
    return nullptr;
  };
  // SDL_RWFromConstMem takes the size as an int, so larger input is refused before the cast.
  if (bytes.size() > std::size_t(INT32_MAX)) return fail("image file too large");
  std::optional<ImageHeader> header = readImageHeader(bytes, why);
  if (!header) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return fail(SDL_GetError());
  // The 1 makes SDL_image close rw itself, on failure as well.
  SDL_Surface* surface = IMG_LoadTyped_RW(rw, 1, header->type);
  if (!surface) return fail(IMG_GetError());
  if (surface->format->format == SDL_PIXELFORMAT_RGBA32) return surface;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surface);
  if (!rgba) return fail(std::string("cannot convert image: ") + SDL_GetError());
  return rgba;
}

std::shared_ptr<Texture> Texture::fromEncoded(std::string_view bytes, std::string name, std::string* why) {
  SDL_Surface* rgba = decode(bytes, why);
  if (!rgba) return nullptr;
  std::shared_ptr<Texture> texture(new Texture(rgba, std::move(name)));
  texture->encoded_.assign(bytes);
  return texture;
}

std::shared_ptr<Texture> Texture::fromEncodedOnUse(std::string_view bytes, std::string name, std::string* why) {
  if (bytes.size() > std::size_t(INT32_MAX)) {
    if (why) *why = "image file too large";
    return nullptr;
  }
  // Only the header is read here, so damage further into the file shows up at the first surface()
  // call.
  std::optional<ImageHeader> header = readImageHeader(bytes, why);
  if (!header) return nullptr;
  std::shared_ptr<Texture> texture(new Texture(header->width, header->height, std::move(name)));
  texture->encoded_.assign(bytes);
  return texture;
}

SDL_Surface* Texture::surface() const {
  // A failed decode leaves surface_ null, so callers must expect null and the next call tries
  // again.
  if (!surface_ && !encoded_.empty()) {
    surface_ = decode(encoded_, nullptr);
    // The same bytes gave this size before; anything else is no longer this image.
    if (surface_ && (surface_->w != width_ || surface_->h != height_)) {
      SDL_FreeSurface(surface_);
      surface_ = nullptr;
    }
  }
  return surface_;
}

bool Texture::releasePixels() const {
  // Without encoded bytes the pixels could not be restored, so they are kept.
  if (!surface_ || encoded_.empty()) return false;
  SDL_FreeSurface(surface_);
  surface_ = nullptr;
  return true;
}

std::shared_ptr<Texture> Texture::fromPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                             std::string name) {
  // The exact size match is what keeps the row copies below inside the buffer.
  if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * height * 4) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  // Copied row by row because the surface's pitch may be wider than width * 4.
  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch, rgba.data() + std::size_t(y) * width * 4,
                std::size_t(width) * 4);
  return std::shared_ptr<Texture>(new Texture(s, std::move(name)));
}

Color4B Texture::pixel(int x, int y) const {
  // Tested before surface(), so a point outside the image never causes a decode.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  const SDL_Surface* s = surface();
  if (!s) return {0, 0, 0, 0};
  const auto* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace engine
