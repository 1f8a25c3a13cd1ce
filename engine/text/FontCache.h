#pragma once
// Open SDL_ttf fonts by (font name, size, outline width), resolved through a
// FontResolver. Fonts stay open for the cache's life.
//
// One open font serves every size of a file (and outline width): the
// auto-hinter surveys a face's whole character map when the face first
// loads a glyph, so a face per size paid that survey once a size. Asking
// for another size sets the shared font to it, so a font is used at once,
// before the next request. The file is mapped, not streamed: FreeType seeks
// before each glyph it loads, which through a file stream is a refill.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/text/FontResolver.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

class FontCache {
 public:
  explicit FontCache(FontResolver& resolver);
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // Size in design units (rounded, at least 1). Null with a log line when
  // the font cannot be opened; the fallback font is tried before giving up.
  // The font stays at that size until the next request for its file.
  TTF_Font* font(std::string_view name, float size, int outline = 0);
  FontResolver& resolver() { return resolver_; }

 private:
  struct Mapping {
    void* data = nullptr;
    std::size_t size = 0;
  };
  struct Open {
    TTF_Font* font = nullptr;
    int size = 0;
  };
  TTF_Font* open(const FontFile& file, int size, int outline);
  // The file's mapping, empty when it cannot be mapped (then it is opened
  // as a stream).
  const Mapping& mapping(const std::string& path);
  FontResolver& resolver_;
  bool ttfReady_ = false;
  std::map<std::tuple<std::string, int, int>, Open> fonts_;  // by path, face, outline
  std::map<std::string, Mapping, std::less<>> mappings_;
};

}  // namespace engine
