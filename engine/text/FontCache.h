#pragma once
// Open SDL_ttf fonts by (font name, size, outline width), resolved through a
// FontResolver. Fonts stay open for the cache's life.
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
  TTF_Font* font(std::string_view name, float size, int outline = 0);
  FontResolver& resolver() { return resolver_; }

 private:
  TTF_Font* open(const FontFile& file, int size, int outline);
  FontResolver& resolver_;
  bool ttfReady_ = false;
  std::map<std::tuple<std::string, int, int, int>, TTF_Font*> fonts_;
};

}  // namespace engine
