/*
 * Builds the share picture pixel by pixel in memory and saves it as a JPEG. The background is
 * copied first and made opaque, then the QR image is sampled into a fixed square and blended over
 * it, and writing is a separate step on the finished buffer. No state is kept between calls.
 */
#include "app/hall/share/control/ShareImageCompositor.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/FileUtils.h"
#include "engine/render/JpegWriter.h"
#include "engine/render/Texture.h"

namespace hall {

namespace {

// Rounds halves upwards: 1013.5 gives 1014.
int halfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Adding 127 before the division rounds to the nearest value: white at alpha 128 over black gives
// 32767 / 255 = 128.
std::uint8_t blend(std::uint8_t over, std::uint8_t under, int alpha) {
  return static_cast<std::uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
}

}  // namespace

// For a height of 720 the top is 720 - 684.5 = 35.5, rounded to 36.
ShareImageCompositor::Box ShareImageCompositor::qrBox(int backgroundHeight) {
  // Design space has y up; the picture's rows run down from the top.
  return {halfUp(kRight - kSide), halfUp(backgroundHeight - (kBottom + kSide))};
}

ShareImageCompositor::Image ShareImageCompositor::compose(const engine::Texture& background, const engine::Texture& qr) {
  Image out;
  out.width = background.pixelWidth();
  out.height = background.pixelHeight();
  out.rgba.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const engine::Color4B c = background.pixel(x, y);
      std::uint8_t* p = &out.rgba[(std::size_t(y) * out.width + x) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
  const Box box = qrBox(out.height);
  const int qw = qr.pixelWidth(), qh = qr.pixelHeight();
  // A QR image without pixels leaves the plain background.
  if (qw <= 0 || qh <= 0) return out;
  for (int dy = 0; dy < kSide; ++dy) {
    const int y = box.top + dy;
    // Rows and columns outside the picture are skipped, so a small background clips the square.
    if (y < 0 || y >= out.height) continue;
    // Samples at the centre of the target pixel: with 2 source rows, dy 114 gives 458 / 460 = 0
    // and dy 115 gives 462 / 460 = 1.
    const int sy = std::min(qh - 1, (2 * dy + 1) * qh / (2 * kSide));
    for (int dx = 0; dx < kSide; ++dx) {
      const int x = box.left + dx;
      if (x < 0 || x >= out.width) continue;
      const int sx = std::min(qw - 1, (2 * dx + 1) * qw / (2 * kSide));
      const engine::Color4B c = qr.pixel(sx, sy);
      std::uint8_t* p = &out.rgba[(std::size_t(y) * out.width + x) * 4];
      p[0] = blend(c.r, p[0], c.a), p[1] = blend(c.g, p[1], c.a), p[2] = blend(c.b, p[2], c.a);
    }
  }
  return out;
}

bool ShareImageCompositor::writeJpeg(const Image& image, const std::string& path, std::string* why) {
  const std::string temporary = path + ".tmp";
  if (!engine::JpegWriter::write(image.width, image.height, image.rgba, temporary, kQuality, why)) {
    (void)engine::FileUtils::removeFile(temporary);
    return false;
  }
  // The final name appears only after a full write, so readers never meet half a picture there.
  if (!engine::FileUtils::rename(temporary, path)) {
    if (why) *why = "cannot rename " + temporary;
    (void)engine::FileUtils::removeFile(temporary);
    return false;
  }
  return true;
}

}  // namespace hall
