/*
 * Finds the format and size of a PNG or JPEG from its leading bytes without decoding pixels.
 * readImageHeader picks the parser by signature; both parsers pass what they read to sized, which
 * holds the limits, and refusals go through refuse.
 */
#include "engine/render/ImageHeader.h"

#include <cstdint>

namespace engine {
namespace {

// Big-endian: the bytes 00 00 01 2C give 300. The caller must have checked that n bytes exist at
// the offset.
std::uint32_t be(std::string_view b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

std::optional<ImageHeader> refuse(std::string* why, const char* text) {
  if (why) *why = text;
  return std::nullopt;
}

std::optional<ImageHeader> sized(const char* type, std::uint32_t w, std::uint32_t h, std::string* why) {
  if (w == 0 || h == 0) return refuse(why, "image has no pixels");
  // Compared while unsigned; as an int, 0x80000000 would be negative and slip under the limit.
  if (w > kMaxImageSide || h > kMaxImageSide) return refuse(why, "image larger than 8192 a side");
  return ImageHeader{type, static_cast<int>(w), static_cast<int>(h)};
}

constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);

std::optional<ImageHeader> png(std::string_view b, std::string* why) {
  // Signature, then IHDR first: length, "IHDR", width, height.
  if (b.size() < 24 || b.substr(12, 4) != "IHDR") return refuse(why, "PNG without its header");
  return sized("PNG", be(b, 16, 4), be(b, 20, 4), why);
}

// Start-of-frame markers carry the size; C4, C8 and CC are other segments.
bool startOfFrame(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

std::optional<ImageHeader> jpeg(std::string_view b, std::string* why) {
  std::size_t i = 2;
  while (i + 1 < b.size()) {
    if (static_cast<std::uint8_t>(b[i]) != 0xFF) return refuse(why, "JPEG segment out of step");
    std::uint8_t m = static_cast<std::uint8_t>(b[i + 1]);
    i += 2;
    // Steps back one byte so that the second 0xFF is read as the start of the marker.
    if (m == 0xFF) { --i; continue; }  // fill byte
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // no length
    if (m == 0xD9 || m == 0xDA) break;  // end, or scan data before any frame
    if (i + 2 > b.size()) break;
    std::uint32_t length = be(b, i, 2);
    if (length < 2) return refuse(why, "JPEG segment out of step");
    if (startOfFrame(m)) {
      // Seven bytes from i: length 2, precision 1, height 2, width 2. Height comes before width.
      if (length < 7 || i + 7 > b.size()) break;
      return sized("JPG", be(b, i + 5, 2), be(b, i + 3, 2), why);
    }
    // The length counts its own two bytes, so this lands on the next marker, and the minimum of 2
    // checked above guarantees progress.
    i += length;
  }
  return refuse(why, "JPEG without a frame header");
}

}  // namespace

std::optional<ImageHeader> readImageHeader(std::string_view bytes, std::string* why) {
  if (bytes.substr(0, 8) == kPng) return png(bytes, why);
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF") return jpeg(bytes, why);
  return refuse(why, "not a PNG or JPEG image");
}

}  // namespace engine
