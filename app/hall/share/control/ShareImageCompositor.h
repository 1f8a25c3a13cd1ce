#pragma once
// The share picture in software: the background with the QR image scaled
// to 230 x 230 (nearest texel, so the modules stay sharp for a reader)
// whose bottom-right corner sits at (1243.5, 454.5) from the background's
// bottom-left corner, edges rounded half up to whole pixels. No node tree
// and no renderer: it runs headless and gives exact pixels.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Texture;
}  // namespace engine

namespace hall {

class ShareImageCompositor {
 public:
  static constexpr int kSide = 230;
  static constexpr double kRight = 1243.5, kBottom = 454.5;
  static constexpr int kQuality = 90;

  struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows top to bottom
  };
  // The QR square in pixels of the picture, from its top-left corner.
  struct Box {
    int left, top;
  };
  static Box qrBox(int backgroundHeight);

  static Image compose(const engine::Texture& background, const engine::Texture& qr);
  // JPEG data under "<path>.tmp", renamed over path once complete.
  [[nodiscard]] static bool writeJpeg(const Image& image, const std::string& path, std::string* why = nullptr);
};

}  // namespace hall
