/*
 * Writes generated pictures with PngWriter, loads them again through SDL2_image and compares the
 * raw bytes, so an independent decoder judges the output. A second test checks the reasons given
 * for a refused surface and for a path that cannot be opened.
 */
#include "engine/render/PngWriter.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "engine/testsupport/TempDir.h"

namespace engine {
namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

// Noise, flat runs and a gradient, with every alpha: what filtering and
// deflate could get wrong shows in some pixel.
SurfacePtr picture(int w, int h) {
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32), SDL_FreeSurface);
  // A fixed seed gives the same picture on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = row + x * 4;
      if (y % 3 == 0) {
        for (int c = 0; c < 4; ++c) p[c] = static_cast<std::uint8_t>(random());
      } else if (y % 3 == 1) {
        p[0] = 200, p[1] = 30, p[2] = 40, p[3] = 255;
      } else {
        // Both values wrap past column 255: at x 300 the grey is 44 and the alpha 211. This gives
        // the filter a jump as well as a slope.
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(x), p[3] = static_cast<std::uint8_t>(255 - x);
      }
    }
  }
  return s;
}

TEST(PngWriter, EveryLevelReadsBackWithTheSamePixels) {
  SurfacePtr original = picture(301, 37);  // odd sizes: no row is a multiple of anything
  testing::TempDir dir;
  for (int level : {0, PngWriter::kFastest, 6, 9}) {
    const std::string path = dir / ("level" + std::to_string(level) + ".png");
    std::string why;
    ASSERT_TRUE(PngWriter::write(*original, path, level, &why)) << why;
    SurfacePtr loaded(IMG_Load(path.c_str()), SDL_FreeSurface);
    ASSERT_TRUE(loaded) << IMG_GetError();
    // The loader chooses its own surface format, so the bytes are comparable only after conversion
    // to RGBA32.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
    ASSERT_EQ(rgba->w, original->w);
    ASSERT_EQ(rgba->h, original->h);
    // Rows are compared one by one over w * 4 bytes, because the two pitches may differ and
    // padding is not part of the picture.
    for (int y = 0; y < original->h; ++y)
      ASSERT_EQ(std::memcmp(static_cast<std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                            static_cast<std::uint8_t*>(original->pixels) + y * original->pitch,
                            std::size_t(original->w) * 4),
                0)
          << "level " << level << ", row " << y;
  }
}

TEST(PngWriter, RefusesOtherFormatsAndUnwritablePaths) {
  SurfacePtr rgb(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 24, SDL_PIXELFORMAT_RGB24), SDL_FreeSurface);
  testing::TempDir dir;
  std::string why;
  // The path is writable, so the format alone causes this refusal.
  EXPECT_FALSE(PngWriter::write(*rgb, dir / "rgb.png", 1, &why));
  EXPECT_EQ(why, "not an RGBA32 surface");
  SurfacePtr rgba = picture(4, 4);
  // Here the surface is valid and the missing folder makes the open fail.
  EXPECT_FALSE(PngWriter::write(*rgba, dir / "no/such/folder.png", 1, &why));
  EXPECT_EQ(why, "cannot write the file");
}

}  // namespace
}  // namespace engine
