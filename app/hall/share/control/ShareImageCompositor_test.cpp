/*
 * Checks the compositor to the exact pixel with a generated background and a tiny QR image, then
 * checks the box arithmetic and the file writing on their own. The background gives each pixel a
 * colour made from its position, so a shifted or overwritten pixel outside the square is noticed.
 * The QR image has six different texels, which shows where each scaled block begins and ends.
 */
#include "app/hall/share/control/ShareImageCompositor.h"

#include <gtest/gtest.h>

#include "engine/platform/FileUtils.h"
#include "engine/render/Texture.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

// A background whose every pixel is told apart by its place.
engine::TexturePtr background() {
  std::vector<std::uint8_t> rgba(std::size_t(1280) * 720 * 4);
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      std::uint8_t* p = &rgba[(std::size_t(y) * 1280 + x) * 4];
      // Red and green hold the low bytes of x and y, blue the high parts: pixel (1014, 300)
      // becomes 246, 44 and 3 | 16 = 19.
      p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = std::uint8_t(x >> 8 | y >> 8 << 4), p[3] = 255;
    }
  return engine::Texture::fromPixels(1280, 720, std::move(rgba));
}

// 3 x 2 texels: red, green, blue over black, white, half-transparent white.
engine::TexturePtr qrCode() {
  std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0,   0,   255, 255,
                                    0,   0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0};
  // Byte 23 is the alpha of the sixth texel, 5 * 4 + 3.
  rgba[23] = 128;
  return engine::Texture::fromPixels(3, 2, std::move(rgba));
}

TEST(ShareImageCompositor, TheQrSquareCoversColumns1014To1243AndRows36To265Only) {
  auto bg = background();
  auto qr = qrCode();
  const ShareImageCompositor::Image out = ShareImageCompositor::compose(*bg, *qr);
  ASSERT_EQ(out.width, 1280);
  ASSERT_EQ(out.height, 720);
  auto at = [&](int x, int y) {
    const std::uint8_t* p = &out.rgba[(std::size_t(y) * 1280 + x) * 4];
    return engine::Color4B{p[0], p[1], p[2], p[3]};
  };
  std::size_t inside = 0;
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      // Both ends are inclusive: 1014 + 229 = 1243 and 36 + 229 = 265.
      const bool inBox = x >= 1014 && x <= 1243 && y >= 36 && y <= 265;
      if (inBox) {
        ++inside;
        continue;
      }
      // An assertion stops at the first wrong pixel instead of reporting hundreds of thousands.
      ASSERT_EQ(at(x, y), bg->pixel(x, y)) << x << "," << y;
    }
  EXPECT_EQ(inside, 230u * 230u);
  // Scaled by nearest texel: each source texel fills its own block.
  EXPECT_EQ(at(1014, 36), (engine::Color4B{255, 0, 0, 255}));
  // The last pixel of the first block: column 76 samples 459 / 460 = 0 and column 77 samples 465 /
  // 460 = 1.
  EXPECT_EQ(at(1014 + 76, 36 + 114), (engine::Color4B{255, 0, 0, 255}));
  EXPECT_EQ(at(1014 + 77, 36), (engine::Color4B{0, 255, 0, 255}));
  EXPECT_EQ(at(1243, 36), (engine::Color4B{0, 0, 255, 255}));
  EXPECT_EQ(at(1014, 36 + 115), (engine::Color4B{0, 0, 0, 255}));
  EXPECT_EQ(at(1014 + 100, 265), (engine::Color4B{255, 255, 255, 255}));
  // Half-transparent white over the background.
  const engine::Color4B under = bg->pixel(1243, 265), mixed = at(1243, 265);
  // The background is 219 red and 9 green here, so about 237 and 132.5 are expected; the tolerance
  // allows for rounding to whole values.
  EXPECT_NEAR(mixed.r, (255 * 128 + under.r * 127) / 255.0, 1);
  EXPECT_NEAR(mixed.g, (255 * 128 + under.g * 127) / 255.0, 1);
}

TEST(ShareImageCompositor, TheBoxFollowsTheBackgroundsHeightFromItsBottom) {
  EXPECT_EQ(ShareImageCompositor::qrBox(720).left, 1014);
  EXPECT_EQ(ShareImageCompositor::qrBox(720).top, 36);
  // The distance from the bottom is fixed, so 100 more rows of background push the top down by
  // 100.
  EXPECT_EQ(ShareImageCompositor::qrBox(820).top, 136);
}

TEST(ShareImageCompositor, TheJpegIsWrittenUnderATemporaryNameThenRenamed) {
  engine::testing::TempDir dir;
  ShareImageCompositor::Image image{4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 200)};
  const std::string path = dir / "pic.png";
  ASSERT_TRUE(ShareImageCompositor::writeJpeg(image, path));
  auto bytes = engine::FileUtils::readFile(path);
  ASSERT_TRUE(bytes);
  // FF D8 is the start marker of a JPEG: the data is JPEG although the name ends in .png.
  EXPECT_EQ(bytes->substr(0, 2), "\xFF\xD8");
  EXPECT_FALSE(engine::FileUtils::isFile(path + ".tmp"));
  // Into a folder that is not there: nothing is left behind.
  std::string why;
  // The temporary file cannot be created in a missing folder, so the write fails before any
  // rename.
  EXPECT_FALSE(ShareImageCompositor::writeJpeg(image, dir / "none/pic.png", &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(engine::FileUtils::isFile(dir / "none/pic.png"));
}

}  // namespace
}  // namespace hall
