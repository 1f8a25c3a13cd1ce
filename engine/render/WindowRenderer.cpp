/*
 * Opens a desktop window with an SDL renderer and maps window coordinates to design space. Opening
 * takes the video subsystem, the window and the renderer in that order, and a failure gives back
 * what was taken before it. Once built, the object keeps them until its destructor.
 */
#include "engine/render/WindowRenderer.h"

#include <cstdlib>

namespace engine {
namespace {
// A variable set to an empty string counts as not set.
bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}
constexpr const char* kNoDisplay = "no display: set DISPLAY or run under xvfb-run";
}  // namespace

bool displayAvailable() { return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("SDL_VIDEODRIVER"); }

std::unique_ptr<WindowRenderer> WindowRenderer::open(const WindowOptions& options, std::string& error) {
  if (!displayAvailable()) {
    error = kNoDisplay;
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string(kNoDisplay) + " (" + SDL_GetError() + ")";
    return nullptr;
  }
  Uint32 flags = SDL_WINDOW_SHOWN | (options.resizable ? SDL_WINDOW_RESIZABLE : 0);
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height, flags);
  if (!window) {
    // The reason is copied before the clean-up, whose own SDL calls could replace it.
    error = std::string("cannot open window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  Uint32 rflags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, rflags);
  // The fallback asks for software alone, so the vsync request is dropped with it.
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    error = std::string("cannot create renderer: ") + SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return std::unique_ptr<WindowRenderer>(new WindowRenderer(window, renderer));
}

WindowRenderer::WindowRenderer(SDL_Window* window, SDL_Renderer* renderer)
    : SdlRenderer(renderer, {1280, 720}), window_(window) {
  // The player may give the window any shape: the design stays whole.
  setFitWholeDesign(true);
  // Its device copies live as long as their textures: one copy of each image.
  setReleasesUploadedPixels(true);
}

WindowRenderer::~WindowRenderer() {
  // The base destructor runs after this body, when the window is already gone, so the device is
  // released first.
  releaseDevice();
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Vec2 WindowRenderer::windowToDesign(int x, int y) const {
  // Window coordinates differ from output pixels on high-density screens.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  // A window 640 wide with 1280 output pixels gives 2, so x 100 becomes 200; a zero size falls
  // back to 1.
  float fx = ww > 0 ? float(pixelWidth()) / float(ww) : 1.0f;
  float fy = wh > 0 ? float(pixelHeight()) / float(wh) : 1.0f;
  return toDesign(float(x) * fx, float(y) * fy);
}

}  // namespace engine
