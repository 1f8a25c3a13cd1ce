#pragma once
// Writes an RGBA32 surface as a PNG at a chosen deflate level. Level 1 is
// several times faster than the default 6 and gives the same pixels in a
// somewhat larger file: what a run writing hundreds of pictures wants.
#include <string>

struct SDL_Surface;

namespace engine {

class PngWriter {
 public:
  static constexpr int kFastest = 1;
  // False, with why in `why`, when the surface is not RGBA32 or the file
  // cannot be written. level: zlib's 0 (stored) to 9 (smallest).
  static bool write(const SDL_Surface& surface, const std::string& path, int level, std::string* why = nullptr);
};

}  // namespace engine
