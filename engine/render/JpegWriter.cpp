/*
 * Wraps the caller's pixel vector in a temporary SDL surface without copying it, has SDL2_image
 * encode that to the path, and frees the surface whether or not the save worked.
 */
#include "engine/render/JpegWriter.h"

#include <SDL.h>
#include <SDL_image.h>

namespace engine {

bool JpegWriter::write(int width, int height, const std::vector<std::uint8_t>& rgba, const std::string& path,
                       int quality, std::string* why) {
  // The surface borrows the vector's memory, so its length must match exactly: 2 x 3 pixels need
  // 24 bytes.
  if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) {
    if (why) *why = "pixels do not match the size";
    return false;
  }
  // SDL only reads the pixels, whatever the const of its signature.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height,
                                                            32, width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    if (why) *why = SDL_GetError();
    return false;
  }
  const bool ok = IMG_SaveJPG(surface, path.c_str(), quality) == 0;
  if (!ok && why) *why = IMG_GetError();
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace engine
