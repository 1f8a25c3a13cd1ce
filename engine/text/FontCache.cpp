#include "engine/text/FontCache.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"

namespace engine {

FontCache::FontCache(FontResolver& resolver) : resolver_(resolver) {
  ttfReady_ = TTF_Init() == 0;
  if (!ttfReady_) log::error("FontCache: SDL_ttf failed to start", TTF_GetError());
}

FontCache::~FontCache() {
  for (auto& [key, font] : fonts_)
    if (font) TTF_CloseFont(font);
  if (ttfReady_) TTF_Quit();
}

TTF_Font* FontCache::open(const FontFile& file, int size, int outline) {
  auto key = std::make_tuple(file.path, file.faceIndex, size, outline);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* font = nullptr;
  if (ttfReady_ && !file.path.empty()) {
    font = TTF_OpenFontIndex(file.path.c_str(), size, file.faceIndex);
    if (!font) log::warn("FontCache: cannot open font", file.path, TTF_GetError());
  }
  if (font) {
    if (outline > 0) TTF_SetFontOutline(font, outline);
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  }
  fonts_.emplace(key, font);  // failures too, so they are logged once
  return font;
}

TTF_Font* FontCache::font(std::string_view name, float size, int outline) {
  int px = std::max(1, int(std::lround(size)));
  FontFile file = resolver_.resolve(name);
  TTF_Font* font = open(file, px, outline);
  if (!font) {
    FontFile fb = resolver_.fallback();
    if (!(fb == file)) font = open(fb, px, outline);
  }
  return font;
}

}  // namespace engine
