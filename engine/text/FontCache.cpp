/*
 * Turns a font name and size into an open SDL_ttf font. font() has the resolver name a file, and
 * open() looks it up by path, face and outline, opening it through mapping() the first time and
 * resizing it later. An open font keeps reading glyphs from the mapped memory, so mappings are
 * held until the destructor.
 */
#include "engine/text/FontCache.h"

#include <SDL_ttf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/base/Log.h"

namespace engine {

FontCache::FontCache(FontResolver& resolver) : resolver_(resolver) {
  ttfReady_ = TTF_Init() == 0;
  if (!ttfReady_) log::error("FontCache: SDL_ttf failed to start", TTF_GetError());
}

FontCache::~FontCache() {
  // Fonts close before the mappings they read from go away, and before TTF_Quit shuts down the
  // library they belong to.
  for (auto& [key, open] : fonts_)
    if (open.font) TTF_CloseFont(open.font);
  for (auto& [path, map] : mappings_)
    if (map.data) munmap(map.data, map.size);
  if (ttfReady_) TTF_Quit();
}

const FontCache::Mapping& FontCache::mapping(const std::string& path) {
  if (auto it = mappings_.find(path); it != mappings_.end()) return it->second;
  Mapping map;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // mmap refuses a length of zero, and SDL_RWFromConstMem takes its size as an int.
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      st.st_size <= INT_MAX) {
    void* data = mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data != MAP_FAILED) map = {data, std::size_t(st.st_size)};
  }
  if (fd >= 0) ::close(fd);
  return mappings_.emplace(path, map).first->second;
}

TTF_Font* FontCache::open(const FontFile& file, int size, int outline) {
  auto key = std::make_tuple(file.path, file.faceIndex, outline);
  if (auto it = fonts_.find(key); it != fonts_.end()) {
    Open& open = it->second;
    // Asking for 24 and then 36 finds the same entry and sets it to 36. A failed resize leaves the
    // recorded size alone, so the next request tries again.
    if (open.font && open.size != size) {
      if (TTF_SetFontSize(open.font, size) != 0) {
        log::warn("FontCache: cannot size font", file.path, size, TTF_GetError());
        return nullptr;
      }
      open.size = size;
    }
    return open.font;
  }
  TTF_Font* font = nullptr;
  if (ttfReady_ && !file.path.empty()) {
    const Mapping& map = mapping(file.path);
    // The 1 passed below gives the RWops to SDL_ttf, which frees it; the memory itself still
    // belongs to mappings_.
    if (SDL_RWops* rw = map.data ? SDL_RWFromConstMem(map.data, int(map.size)) : nullptr)
      font = TTF_OpenFontIndexRW(rw, 1, size, file.faceIndex);
    else
      font = TTF_OpenFontIndex(file.path.c_str(), size, file.faceIndex);
    if (!font) log::warn("FontCache: cannot open font", file.path, TTF_GetError());
  }
  if (font) {
    if (outline > 0) TTF_SetFontOutline(font, outline);
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  }
  fonts_.emplace(key, Open{font, size});  // failures too, so they are logged once
  return font;
}

TTF_Font* FontCache::font(std::string_view name, float size, int outline) {
  int px = std::max(1, int(std::lround(size)));
  FontFile file = resolver_.resolve(name);
  TTF_Font* font = open(file, px, outline);
  if (!font) {
    FontFile fb = resolver_.fallback();
    // If the fallback is the very file that just failed, opening it again would gain nothing.
    if (!(fb == file)) font = open(fb, px, outline);
  }
  return font;
}

}  // namespace engine
