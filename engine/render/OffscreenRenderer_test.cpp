/*
 * Checks drawing by reading pixels back from the off-screen renderer. The RenderTest cases start
 * from a 1280 x 720 frame cleared to opaque black, where one design unit is one pixel, so expected
 * colours follow directly from design coordinates. Small generated textures with flat colour areas
 * make orientation, cropping, clipping and blending visible in single samples. Later cases follow
 * who holds a texture's pixels, a PNG round trip and output at half scale.
 */
#include "engine/render/OffscreenRenderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/testsupport/Images.h"
#include "engine/testsupport/TempDir.h"

using namespace engine;
namespace fixtures = engine::testing;

namespace {
constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kWhite{255, 255, 255, 255};

// Texels: top-left red, top-right green, bottom-left blue, bottom-right white.
TexturePtr quadrants(int size) {
  std::vector<std::uint8_t> px;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // y counts rows from the top. With size 4, indices 0 and 1 fall in the first half and 2 and
      // 3 in the second.
      Color4B c = y < size / 2 ? (x < size / 2 ? kRed : kGreen) : (x < size / 2 ? kBlue : kWhite);
      px.insert(px.end(), {c.r, c.g, c.b, c.a});
    }
  return Texture::fromPixels(size, size, std::move(px), "quadrants");
}

TexturePtr solid(int w, int h, Color4B c) {
  std::vector<std::uint8_t> px;
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), {c.r, c.g, c.b, c.a});
  return Texture::fromPixels(w, h, std::move(px), "solid");
}

struct RenderTest : ::testing::Test {
  std::unique_ptr<OffscreenRenderer> r = OffscreenRenderer::create();
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use r without
    // checking it.
    ASSERT_TRUE(r);
    r->beginFrame(kBlack);
  }
  Color4B at(float x, float y) { return r->readPixel(x, y); }
};

// Allows for rounding in blends. Alpha is not compared, so a test that cares about it has to use
// equality.
MATCHER_P2(Near, color, tolerance, "") {
  return std::abs(arg.r - color.r) <= tolerance && std::abs(arg.g - color.g) <= tolerance &&
         std::abs(arg.b - color.b) <= tolerance;
}
}  // namespace

TEST_F(RenderTest, SolidRectangleIsDrawnYUp) {
  r->fillRect({{100, 50}, {200, 100}}, {}, kRed);
  // The rectangle spans x 100..300 and y 50..150; the next two samples lie just past its left and
  // top edges.
  EXPECT_EQ(at(150, 100), kRed);
  EXPECT_EQ(at(99, 100), kBlack);
  EXPECT_EQ(at(150, 151), kBlack);
  // Design y 50..150 is near the bottom of the picture: surface rows 570..670.
  SDL_Surface* s = r->surface();
  // Reads the surface directly, so a flip shared by drawing and readPixel could not hide. Row 600
  // is design y 120, inside the rectangle; row 100 is y 620, far above it.
  auto* row = static_cast<std::uint8_t*>(s->pixels) + 600 * s->pitch + 150 * 4;
  EXPECT_EQ(row[0], 255);
  row = static_cast<std::uint8_t*>(s->pixels) + 100 * s->pitch + 150 * 4;
  EXPECT_EQ(row[0], 0);
}

TEST_F(RenderTest, TranslucentFillBlendsOverWhatIsBelow) {
  r->fillRect({{0, 0}, {100, 100}}, {}, kWhite);
  r->fillRect({{0, 0}, {100, 100}}, {}, {255, 0, 0, 128});
  // An alpha of 128 leaves 127/255 of the white below: green and blue drop to about 127, while red
  // stays at 255.
  EXPECT_THAT(at(50, 50), Near(Color4B{255, 127, 127, 255}, 2));
}

TEST_F(RenderTest, TextureKeepsItsOrientationWhereverItIsDrawn) {
  auto tex = quadrants(4);
  struct Case {
    const char* name;
    Affine world;
  } cases[] = {
      {"plain", Affine::translation(100, 100)},
      {"scaled", Affine::translation(100, 100) * Affine::scaling(1.5f, 1.5f)},
      // Rotation goes through the triangle path; 360° leaves the picture as it was.
      {"rotated", Affine::translation(100, 100) * Affine::rotation(360.0f) * Affine{1, 1e-7f, 0, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    r->beginFrame(kBlack);
    r->drawTexture(*tex, {}, {{0, 0}, {100, 100}}, c.world);
    // The samples are the centres of the four quadrants in local space, moved by the same
    // transform as the quad. Local y grows upwards, so y 75 is the top row of colours.
    Vec2 tl = c.world.apply({25, 75}), tr = c.world.apply({75, 75});
    Vec2 bl = c.world.apply({25, 25}), br = c.world.apply({75, 25});
    EXPECT_EQ(at(tl.x, tl.y), kRed);
    EXPECT_EQ(at(tr.x, tr.y), kGreen);
    EXPECT_EQ(at(bl.x, bl.y), kBlue);
    EXPECT_EQ(at(br.x, br.y), kWhite);
  }
}

TEST_F(RenderTest, SourceRectCountsTexelsFromTheTopLeft) {
  auto tex = quadrants(4);
  // Texels 2..3 across and 0..1 down are the top right quadrant. If the source were counted from
  // the bottom, this would come out white.
  r->drawTexture(*tex, {{2, 0}, {2, 2}}, {{0, 0}, {50, 50}}, {});
  EXPECT_EQ(at(25, 25), kGreen);
  r->drawTexture(*tex, {{0, 2}, {2, 2}}, {{100, 0}, {50, 50}}, {});
  EXPECT_EQ(at(125, 25), kBlue);
}

TEST_F(RenderTest, RotatedQuadCoversTheRotatedArea) {
  auto tex = solid(8, 8, kWhite);
  // A 200 x 20 bar turned 90° clockwise about its left end points down.
  Affine world = Affine::translation(400, 400) * Affine::rotation(90);
  r->drawTexture(*tex, {}, {{0, -10}, {200, 20}}, world);
  // Local x 0..200 now runs from y 400 down to 200, and the thickness covers x 390..410. The
  // second sample would be white if the bar had not turned.
  EXPECT_EQ(at(400, 300), kWhite);
  EXPECT_EQ(at(500, 400), kBlack);
}

TEST_F(RenderTest, FlippedScaleMirrorsTheTexture) {
  auto tex = quadrants(4);
  // Local x 0..100 lands on world x 200 down to 100, so the green half's centre at local 75 shows
  // up at 125.
  r->drawTexture(*tex, {}, {{0, 0}, {100, 100}}, Affine::translation(200, 100) * Affine::scaling(-1, 1));
  // Mirrored: green now on the left at the top.
  EXPECT_EQ(at(125, 175), kGreen);
  EXPECT_EQ(at(175, 175), kRed);
}

TEST_F(RenderTest, TintAndOpacityModulateTexels) {
  auto tex = solid(4, 4, kWhite);
  r->drawTexture(*tex, {}, {{0, 0}, {50, 50}}, {}, {255, 0, 0});
  EXPECT_EQ(at(25, 25), kRed);
  // White at opacity 128 over black gives about 128 per channel; the tolerance covers rounding.
  r->drawTexture(*tex, {}, {{100, 0}, {50, 50}}, {}, {255, 255, 255}, 128);
  EXPECT_THAT(at(125, 25), Near(Color4B{128, 128, 128, 255}, 2));
  r->drawTexture(*tex, {}, {{200, 0}, {50, 50}}, {}, {255, 255, 255}, 0);
  // Opacity 0 must leave the background as it was.
  EXPECT_EQ(at(225, 25), kBlack);
}

TEST_F(RenderTest, NineSliceKeepsCornersAndStretchesTheMiddle) {
  // 6 x 6: a red 2-texel frame with corners blue, green centre.
  std::vector<std::uint8_t> px;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      // Indices 0, 1, 4 and 5 belong to the frame on each axis. Both axes in the frame make a
      // corner, one makes an edge, none the centre.
      bool edgeX = x < 2 || x >= 4, edgeY = y < 2 || y >= 4;
      Color4B c = edgeX && edgeY ? kBlue : edgeX || edgeY ? kRed : kGreen;
      px.insert(px.end(), {c.r, c.g, c.b, c.a});
    }
  auto tex = Texture::fromPixels(6, 6, std::move(px));
  // The caps stay 2 units wide, so the 2 x 2 texel centre stretches to 296 x 196 units.
  r->drawNineSlice(*tex, {}, {2, 2, 2, 2}, {{100, 100}, {300, 200}}, {});
  EXPECT_EQ(at(101, 101), kBlue);   // corner, 2 units wide
  EXPECT_EQ(at(399, 299), kBlue);
  EXPECT_EQ(at(101, 200), kRed);    // left edge, as wide as its cap
  EXPECT_EQ(at(103, 200), kGreen);  // the centre starts right after the cap
  EXPECT_EQ(at(250, 299), kRed);    // top edge
  EXPECT_EQ(at(250, 200), kGreen);  // stretched centre
  EXPECT_EQ(at(250, 101), kRed);
  EXPECT_EQ(at(99, 200), kBlack);
}

TEST_F(RenderTest, FilledCircleLeavesItsBoxCornersEmpty) {
  r->fillCircle({300, 300}, 50, {}, kGreen);
  EXPECT_EQ(at(300, 300), kGreen);
  // This point is 45 units from the centre, inside the radius of 50. The two below are 44 off on
  // both axes, about 62 away, so they are outside the circle yet inside its bounding box.
  EXPECT_EQ(at(300, 345), kGreen);
  EXPECT_EQ(at(256, 256), kBlack);
  EXPECT_EQ(at(344, 344), kBlack);
}

TEST_F(RenderTest, CircleClippedImageHasEmptyCornersAndFilledCentre) {
  auto avatar = solid(64, 64, kRed);
  // A node scaled by 2: the mask follows the node's transform.
  Affine world = Affine::translation(600, 300) * Affine::scaling(2, 2);
  // Under the doubled scale the mask is a circle of radius 64 around (664, 364). The corner
  // samples are 62 off on both axes, about 88 from the centre.
  r->pushClip(ClipMask::circle({32, 32}, 32, world));
  r->drawTexture(*avatar, {}, {{0, 0}, {64, 64}}, world);
  r->popClip();
  EXPECT_EQ(at(664, 364), kRed);    // centre
  EXPECT_EQ(at(664, 300 + 126), kRed);  // inside, near the top edge
  for (Vec2 corner : {Vec2{602, 302}, Vec2{726, 302}, Vec2{602, 426}, Vec2{726, 426}}) {
    SCOPED_TRACE(corner.x);
    EXPECT_EQ(at(corner.x, corner.y), kBlack);
  }
  // Drawing after the pop is no longer clipped.
  r->drawTexture(*avatar, {}, {{0, 0}, {64, 64}}, world);
  // The same corner was black while the mask was pushed.
  EXPECT_EQ(at(602, 302), kRed);
}

TEST_F(RenderTest, StencilTextureMasksByAlphaThreshold) {
  fixtures::TempDir dir;
  ASSERT_TRUE(fixtures::writeDiscImage(dir / "disc.png", 40));
  FileUtils files(dir.path(), dir / "w");
  TextureCache cache(files);
  auto stencil = cache.addImage(dir / "disc.png");
  ASSERT_TRUE(stencil);
  auto avatar = solid(40, 40, kGreen);
  Affine world = Affine::translation(200, 200) * Affine::scaling(2, 2);
  // Mask and image share one 40 x 40 local square that covers 200..280 in the world, so 202 and
  // 278 test opposite corners just 2 units in.
  r->pushClip(ClipMask::texture(stencil, {{0, 0}, {40, 40}}, world, 0.1f));
  r->drawTexture(*avatar, {}, {{0, 0}, {40, 40}}, world);
  r->popClip();
  EXPECT_EQ(at(240, 240), kGreen);
  EXPECT_EQ(at(202, 202), kBlack);
  EXPECT_EQ(at(278, 278), kBlack);
}

TEST_F(RenderTest, InvertedMaskShowsOnlyOutsideTheShape) {
  auto tex = solid(4, 4, kBlue);
  ClipMask hole = ClipMask::circle({100, 100}, 30);
  // The circle factory has no argument for inversion, so the flag is set before the mask is
  // pushed.
  hole.inverted = true;
  r->pushClip(hole);
  r->drawTexture(*tex, {}, {{50, 50}, {100, 100}}, {});
  r->popClip();
  EXPECT_EQ(at(100, 100), kBlack);
  // Inside the drawn square of 50..150, but about 68 from the centre and so beyond the radius of
  // 30.
  EXPECT_EQ(at(52, 52), kBlue);
}

TEST_F(RenderTest, RectangleClipsNestAndRestore) {
  // The local rectangle moves with its transform and clips to 100..200 in the world.
  r->pushClip(ClipMask::rect({{0, 0}, {100, 100}}, Affine::translation(100, 100)));
  r->pushClip(ClipMask::rect({{150, 150}, {100, 100}}));  // overlaps the outer one on 150..200
  r->fillRect({{0, 0}, {1280, 720}}, {}, kRed);
  r->popClip();
  // Only the outer clip is left here. The half-transparent green shows both where it fell and what
  // was already below it.
  r->fillRect({{0, 0}, {1280, 720}}, {}, {0, 255, 0, 128});
  r->popClip();
  EXPECT_THAT(at(175, 175), Near(Color4B{127, 128, 0, 255}, 2));  // red, then half green: inside both
  EXPECT_THAT(at(125, 125), Near(Color4B{0, 128, 0, 255}, 2));   // outer only: green over black
  EXPECT_EQ(at(225, 225), kBlack);                       // inner only: clipped by the outer
  // With both clips popped, a fill has to reach points far outside either rectangle.
  r->fillRect({{0, 0}, {1280, 720}}, {}, kBlue);
  EXPECT_EQ(at(500, 500), kBlue);
  EXPECT_EQ(r->clipDepth(), 0u);
}

TEST_F(RenderTest, CircleInsideScissorIsCutByBoth) {
  auto tex = solid(4, 4, kWhite);
  r->pushClip(ClipMask::rect({{0, 0}, {100, 200}}));
  r->pushClip(ClipMask::circle({100, 100}, 50));
  r->drawTexture(*tex, {}, {{0, 0}, {300, 300}}, {});
  r->popClip();
  r->popClip();
  // Only 20 units from the circle's centre and left of x 100, so both masks let it through.
  EXPECT_EQ(at(80, 100), kWhite);
  EXPECT_EQ(at(120, 100), kBlack);  // in the circle, outside the rectangle
  EXPECT_EQ(at(20, 20), kBlack);    // in the rectangle, outside the circle
}

TEST_F(RenderTest, UnbalancedPopIsLoggedNotFatal) {
  // The capture has to exist before the pop to see the line it logs.
  log::Capture capture;
  r->popClip();
  EXPECT_TRUE(capture.contains("popClip without pushClip"));
}

TEST_F(RenderTest, DeviceCopiesAreReleasedWithTheirTextures) {
  auto a = solid(4, 4, kRed), b = solid(4, 4, kBlue);
  r->drawTexture(*a, {}, {{0, 0}, {4, 4}}, {});
  r->drawTexture(*b, {}, {{0, 0}, {4, 4}}, {});
  r->endFrame();
  EXPECT_EQ(r->deviceTextureCount(), 2u);
  // Drops the test's own reference. The count is read after one more beginFrame and endFrame, when
  // just the copy for b should remain.
  a.reset();
  r->beginFrame(kBlack);
  r->endFrame();
  EXPECT_EQ(r->deviceTextureCount(), 1u);
}

TEST_F(RenderTest, UploadedImageKeepsOneCopyAndDecodesAgainForItsReaders) {
  fixtures::TempDir dir;
  ASSERT_TRUE(fixtures::writeImage(dir / "q.png", 8, 8, [](int x, int y) { return y < 4 && x < 4 ? kRed : kBlue; }));
  auto bytes = FileUtils::readFile(dir / "q.png");
  ASSERT_TRUE(bytes);
  auto image = Texture::fromEncoded(*bytes, "q.png");
  auto made = solid(4, 4, kGreen);  // no file to decode again: its pixels stay
  ASSERT_TRUE(image && made);
  // Has to be set before the draws, since they upload the textures and that is when an image may
  // let its pixels go.
  r->setReleasesUploadedPixels(true);
  r->drawTexture(*image, {}, {{0, 0}, {80, 80}}, {});
  r->drawTexture(*made, {}, {{100, 0}, {40, 40}}, {});
  EXPECT_FALSE(image->holdsPixels());
  EXPECT_TRUE(made->holdsPixels());
  // Each texel covers 10 x 10 units, so (10, 70) shows texel (1, 1) in the red quadrant and (70,
  // 10) shows texel (7, 7).
  EXPECT_EQ(at(10, 70), kRed);  // drawn from the device copy
  EXPECT_EQ(at(70, 10), kBlue);
  EXPECT_EQ(at(110, 10), kGreen);
  // A reader of the pixels (a stencil, a grey copy) gets the same texels.
  EXPECT_EQ(image->pixel(1, 1), kRed);
  EXPECT_EQ(image->pixel(6, 6), kBlue);
  EXPECT_TRUE(image->holdsPixels());
  // So does a second renderer that uploads it after the first let go.
  EXPECT_TRUE(image->releasePixels());
  auto other = OffscreenRenderer::create();
  other->beginFrame(kBlack);
  other->drawTexture(*image, {}, {{0, 0}, {80, 80}}, {});
  EXPECT_EQ(other->readPixel(10, 70), kRed);
  EXPECT_TRUE(image->holdsPixels());  // that renderer keeps them, as off-screen ones do
}

TEST_F(RenderTest, SavedPngReadsBackWithTheSamePixels) {
  // Red fills the left half up to x 640, so column 10 must read back red and column 1000 black.
  r->fillRect({{0, 0}, {640, 720}}, {}, kRed);
  r->endFrame();
  fixtures::TempDir dir;
  ASSERT_TRUE(r->savePNG(dir / "frame.png"));
  FileUtils files(dir.path(), dir / "w");
  TextureCache cache(files);
  auto tex = cache.addImage("frame.png");
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->contentSize(), (Size{1280, 720}));
  EXPECT_EQ(tex->pixel(10, 10), kRed);
  EXPECT_EQ(tex->pixel(1000, 10), kBlack);
}

TEST(OffscreenScale, DesignWidthMapsOntoThePixelWidth) {
  auto r = OffscreenRenderer::create({640, 480});
  ASSERT_TRUE(r);
  // 640 pixels over 1280 design units give 0.5, and 480 / 0.5 makes the visible height 960 instead
  // of 720.
  EXPECT_FLOAT_EQ(r->scale(), 0.5f);
  EXPECT_EQ(r->visibleSize(), (Size{1280, 960}));
  r->beginFrame(kBlack);
  // This square touches the top right corner of the visible area, so it proves that drawing
  // reaches above y 720.
  r->fillRect({{1180, 860}, {100, 100}}, {}, kGreen);
  EXPECT_EQ(r->readPixel(1250, 950), kGreen);
  EXPECT_EQ(r->readPixel(1150, 950), kBlack);
}
