#pragma once
// An image in CPU memory, straight (not premultiplied) RGBA, one byte a
// channel. Renderers upload it on first use and keep their device copy until
// the Texture is gone, so a Texture never changes: new pixels make a new one.
// An image decoded from a file's bytes keeps those bytes: a renderer that
// holds its own copy drops the decoded pixels once uploaded
// (releasePixels), and a later reader of the pixels decodes them again.
// Texel coordinates have their origin at the image's top-left corner, as the
// image is stored.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Geometry.h"

struct SDL_Surface;

namespace engine {

class Texture : public std::enable_shared_from_this<Texture> {
 public:
  // The longest side that the engine's own textures (text) may have: what
  // every renderer we run on takes.
  static constexpr int kMaxSide = 4096;

  // Takes ownership of the surface and converts it to RGBA; null when the
  // surface is null or cannot be converted.
  static std::shared_ptr<Texture> fromSurface(SDL_Surface* surface, std::string name = {});
  // A PNG or JPG file's bytes (a download before it is saved); null, with
  // why in `why`, when they are not such an image or claim an absurd size.
  static std::shared_ptr<Texture> fromEncoded(std::string_view bytes, std::string name = {},
                                              std::string* why = nullptr);
  // The same, with only the header read now: the pixels are decoded on
  // their first use (a draw, a pixel read), so an image never shown costs
  // its file's bytes alone. Bytes whose pixels then do not decode to the
  // header's size give no pixels: nothing is drawn of them.
  static std::shared_ptr<Texture> fromEncodedOnUse(std::string_view bytes, std::string name = {},
                                                   std::string* why = nullptr);
  // rgba holds width * height * 4 bytes, rows top to bottom.
  static std::shared_ptr<Texture> fromPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                             std::string name = {});

  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }
  // One design unit per texel.
  Size contentSize() const { return {float(width_), float(height_)}; }
  Rect fullRect() const { return {{0, 0}, contentSize()}; }
  // The file it came from, or a label's description; for log lines.
  const std::string& name() const { return name_; }
  // Unique for the process: renderers key their device copies by it.
  std::uint64_t id() const { return id_; }

  // Texel at (x, y) from the top-left; transparent outside the image.
  Color4B pixel(int x, int y) const;
  // The RGBA32 surface the renderer uploads from; decoded again when it was
  // released (null only when that fails).
  SDL_Surface* surface() const;
  // Frees the decoded pixels when they can be decoded again from the kept
  // file bytes; true when they were freed. The pixels stay the same.
  bool releasePixels() const;
  bool holdsPixels() const { return surface_ != nullptr; }

 private:
  Texture(SDL_Surface* rgba, std::string name);
  Texture(int width, int height, std::string name);
  static SDL_Surface* decode(std::string_view bytes, std::string* why);
  mutable SDL_Surface* surface_;
  std::string encoded_;  // the file's bytes, when the image came from one
  int width_, height_;
  std::string name_;
  std::uint64_t id_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine
