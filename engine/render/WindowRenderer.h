#pragma once
// The desktop window: an SDL window with an accelerated renderer (software
// when none is available), showing the whole design scaled to fit, centred
// between bars when the window's shape is not the design's.
#include <memory>
#include <string>

#include "engine/render/SdlRenderer.h"

namespace engine {

struct WindowOptions {
  std::string title = "大厅";
  int width = 1280, height = 720;
  bool resizable = true;
  bool vsync = true;
};

class WindowRenderer : public SdlRenderer {
 public:
  // Null with the reason in error; without a display the reason says how to
  // get one.
  static std::unique_ptr<WindowRenderer> open(const WindowOptions& options, std::string& error);
  ~WindowRenderer() override;

  SDL_Window* window() const { return window_; }
  // Window coordinates of a mouse or touch event, in design space (y up).
  Vec2 windowToDesign(int x, int y) const;

 private:
  WindowRenderer(SDL_Window* window, SDL_Renderer* renderer);
  SDL_Window* window_;
};

// True when a window could be opened (an X or Wayland display, or an SDL
// video driver chosen explicitly).
bool displayAvailable();

}  // namespace engine
