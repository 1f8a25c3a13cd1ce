/*
 * Passes text to and from the desktop clipboard through SDL, answering false or nothing while the
 * video subsystem is not running.
 */
#include "native/Clipboard.h"

#include <SDL.h>

#include "engine/base/Log.h"

namespace native {

bool SdlClipboard::available() const { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

bool SdlClipboard::setText(std::string_view text) {
  if (!available() || text.find('\0') != std::string_view::npos) return false;
  if (SDL_SetClipboardText(std::string(text).c_str()) != 0) {
    engine::log::warn("clipboard: copy refused", SDL_GetError());
    return false;
  }
  return true;
}

std::optional<std::string> SdlClipboard::getText() {
  if (!available()) return std::nullopt;
  char* text = SDL_GetClipboardText();
  if (!text) return std::nullopt;
  // SDL allocated this buffer, so it is copied first and then released with SDL_free.
  std::string out(text);
  SDL_free(text);
  return out;
}

}  // namespace native
