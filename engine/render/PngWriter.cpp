/*
 * Builds a complete PNG in memory, then writes it to disk in one go. PngWriter::write filters one
 * row at a time and feeds it to a single zlib stream, whose output buffer is sized up front for
 * the whole picture. The file is opened only once compression has succeeded, so a failed encode
 * leaves whatever was at the path untouched.
 */
#include "engine/render/PngWriter.h"

#include <SDL.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {
namespace {

// Most significant byte first, as PNG stores its integers: 1280 becomes 0, 0, 5, 0.
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

// One chunk: length, type, data, CRC of type and data.
void chunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, std::size_t size) {
  put32(out, static_cast<std::uint32_t>(size));
  const std::size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + at, static_cast<uInt>(size + 4))));
}

}  // namespace

bool PngWriter::write(const SDL_Surface& surface, const std::string& path, int level, std::string* why) {
  auto fail = [why](const char* text) {
    if (why) *why = text;
    return false;
  };
  if (surface.format->format != SDL_PIXELFORMAT_RGBA32 || surface.w <= 0 || surface.h <= 0)
    return fail("not an RGBA32 surface");
  const std::size_t rowBytes = std::size_t(surface.w) * 4;

  // Each row filtered with "Sub" (the byte minus the one a pixel to its
  // left): flat and gradient UI areas become runs deflate takes cheaply.
  z_stream z{};
  if (deflateInit2(&z, std::clamp(level, 0, 9), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return fail("deflate cannot start");
  // From here on every return, early or not, frees zlib's state through this guard.
  std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, deflateEnd);
  std::vector<unsigned char> row(rowBytes + 1), idat(deflateBound(&z, uLong((rowBytes + 1) * surface.h)));
  z.next_out = idat.data();
  z.avail_out = static_cast<uInt>(idat.size());
  int status = Z_OK;
  for (int y = 0; y < surface.h; ++y) {
    const auto* in = static_cast<const unsigned char*>(surface.pixels) + std::size_t(y) * surface.pitch;
    // Filter type 1 is Sub. The first pixel has no left neighbour, so its four bytes are copied
    // unchanged.
    row[0] = 1;
    std::memcpy(row.data() + 1, in, 4);
    // The difference wraps modulo 256, which the decoder undoes by adding: 10 - 250 is stored as
    // 16, and 250 + 16 wraps back to 10.
    for (std::size_t i = 4; i < rowBytes; ++i) row[i + 1] = static_cast<unsigned char>(in[i] - in[i - 4]);
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    status = deflate(&z, y + 1 == surface.h ? Z_FINISH : Z_NO_FLUSH);
    // The next row reuses the same buffer, so zlib must have taken all of this one.
    if (status == Z_STREAM_ERROR || z.avail_in != 0) return fail("deflate failed");
  }
  if (status != Z_STREAM_END) return fail("deflate failed");

  std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<unsigned char> header;
  put32(header, static_cast<std::uint32_t>(surface.w));
  put32(header, static_cast<std::uint32_t>(surface.h));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
  chunk(out, "IHDR", header.data(), header.size());
  // avail_out is the room left over, so the difference is the compressed length.
  chunk(out, "IDAT", idat.data(), idat.size() - z.avail_out);
  chunk(out, "IEND", nullptr, 0);

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file || std::fwrite(out.data(), 1, out.size(), file.get()) != out.size()) return fail("cannot write the file");
  // Closing flushes buffered data and can still fail, on a full disk for example. release() keeps
  // the guard from closing twice.
  if (std::fclose(file.release()) != 0) return fail("cannot write the file");
  return true;
}

}  // namespace engine
