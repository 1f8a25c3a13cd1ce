#pragma once
// Writes straight RGBA pixels (rows top to bottom) as a JPEG through
// SDL2_image; the alpha channel is dropped.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class JpegWriter {
 public:
  // False, with why in `why`, when the size does not match the pixels or
  // the file cannot be written.
  static bool write(int width, int height, const std::vector<std::uint8_t>& rgba, const std::string& path,
                    int quality = 90, std::string* why = nullptr);
};

}  // namespace engine
