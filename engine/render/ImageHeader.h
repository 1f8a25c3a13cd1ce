#pragma once
// What an encoded image says of itself, read before any decoder sees it.
// The image library's decoders allocate what a header claims before they
// read a pixel, and it takes a dozen formats we never ship for an image, so
// outside bytes (downloads, hot updates) reach it only as a PNG or a JPEG of
// a sane size.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct ImageHeader {
  const char* type;  // the image library's name for the format: "PNG" or "JPG"
  int width;
  int height;
};

inline constexpr int kMaxImageSide = 8192;

// The format and size, or nullopt with why in `why`.
std::optional<ImageHeader> readImageHeader(std::string_view bytes, std::string* why = nullptr);

}  // namespace engine
