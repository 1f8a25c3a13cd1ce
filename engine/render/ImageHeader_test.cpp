/*
 * Tests readImageHeader on images written by a real encoder and on copies with single header
 * fields overwritten or the end cut off. The bad inputs also go to Texture::fromEncoded, which
 * must refuse them with the same reason.
 */
#include "engine/render/ImageHeader.h"

#include <gtest/gtest.h>

#include "engine/platform/FileUtils.h"
#include "engine/render/Texture.h"
#include "engine/testsupport/Images.h"
#include "engine/testsupport/TempDir.h"

using namespace engine;
namespace fixtures = engine::testing;

namespace {

std::string bytesOf(int w, int h, const char* ext) {
  fixtures::TempDir dir;
  std::string path = dir / (std::string("i.") + ext);
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(fixtures::writeSolidImage(path, w, h, {0, 128, 255, 255}));
  return FileUtils::readFile(path).value_or("");
}

void be32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// The SOF segment's height and width of a JPEG the encoder wrote.
std::size_t sofAt(const std::string& jpg) {
  // Returns the offset of the precision byte, past marker and length, so height sits at +1 and +2
  // and width at +3 and +4. The loop bound keeps these four inside the string.
  for (std::size_t i = 2; i + 9 < jpg.size(); ++i)
    if (static_cast<std::uint8_t>(jpg[i]) == 0xFF && static_cast<std::uint8_t>(jpg[i + 1]) == 0xC0) return i + 4;
  return std::string::npos;
}

}  // namespace

TEST(ImageHeader, RealFilesGiveTheirTypeAndSize) {
  auto png = readImageHeader(bytesOf(30, 20, "png"));
  auto jpg = readImageHeader(bytesOf(16, 8, "jpg"));
  ASSERT_TRUE(png && jpg);
  EXPECT_STREQ(png->type, "PNG");
  EXPECT_EQ(png->width, 30);
  EXPECT_EQ(png->height, 20);
  EXPECT_STREQ(jpg->type, "JPG");
  EXPECT_EQ(jpg->width, 16);
  EXPECT_EQ(jpg->height, 8);
}

TEST(ImageHeader, RefusedBeforeAnyDecoderSeesThem) {
  std::string png = bytesOf(4, 4, "png"), jpg = bytesOf(4, 4, "jpg");
  std::string widePng = png, tallPng = png, emptyPng = png, hugeJpg = jpg, zeroJpg = jpg;
  // In a PNG the width is at byte 16 and the height at byte 20, after the 8-byte signature and the
  // length and name of IHDR.
  be32(widePng, 16, 30000);
  be32(tallPng, 20, 0x80000000u);
  be32(emptyPng, 16, 0);
  std::size_t sof = sofAt(jpg);
  ASSERT_NE(sof, std::string::npos);
  hugeJpg[sof + 1] = hugeJpg[sof + 2] = '\xFF';  // height 65535
  zeroJpg[sof + 3] = zeroJpg[sof + 4] = '\0';    // width 0
  // The fuzzer's input: an image-library format we never ship whose header
  // claimed gigabytes.
  const std::string xcf("gimp xcf \xf3\xff" "bse\x0c.aniageg\", \"f\xff}", 30);
  // The last case declares a length of 4, its own two bytes and "zz", so the next marker is
  // expected at 0x12, which is not 0xFF. The PNG cut to 20 bytes still has its width but no
  // height, and the JPEG cut at sof - 4 ends just before its frame marker.
  struct Case {
    const char* what;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"empty", "", "not a PNG or JPEG image"},
      {"gimp", xcf, "not a PNG or JPEG image"},
      {"bitmap", "BM\x36\0\0\0", "not a PNG or JPEG image"},
      {"png cut in its header", png.substr(0, 20), "PNG without its header"},
      {"png 30000 wide", widePng, "image larger than 8192 a side"},
      {"png 2^31 tall", tallPng, "image larger than 8192 a side"},
      {"png 0 wide", emptyPng, "image has no pixels"},
      {"jpeg 65535 tall", hugeJpg, "image larger than 8192 a side"},
      {"jpeg 0 wide", zeroJpg, "image has no pixels"},
      {"jpeg cut before its frame", jpg.substr(0, sof - 4), "JPEG without a frame header"},
      {"jpeg of zero-length segment", std::string("\xFF\xD8\xFF\xE0\0\0", 6), "JPEG segment out of step"},
      {"jpeg out of step", std::string("\xFF\xD8\xFF\xE0\0\x04zz\x12\x34", 10), "JPEG segment out of step"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(readImageHeader(c.bytes, &why)) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
    why.clear();
    // The same text is expected from the texture loader, which shows that the header check and not
    // a decoder turned the bytes away.
    EXPECT_FALSE(Texture::fromEncoded(c.bytes, c.what, &why)) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
  }
}

TEST(ImageHeader, FillBytesBeforeAMarkerAreSkipped) {
  std::string jpg = bytesOf(5, 3, "jpg");
  // Offset 2 is just after the two SOI bytes. The file then reads FF D8 FF FF FF and the marker
  // code, so the parser must skip two fill bytes to stay in step.
  jpg.insert(2, "\xFF\xFF", 2);  // fill before the first marker after SOI
  auto h = readImageHeader(jpg);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->width, 5);
  EXPECT_EQ(h->height, 3);
  // Decodes an unpadded image, so a good file is shown to pass the header check and reach the
  // decoder.
  auto t = Texture::fromEncoded(bytesOf(5, 3, "jpg"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->pixelWidth(), 5);
}
