/*
 * Drives a Director from SDL: each turn of the loop drains the event queue through the mapper,
 * runs one director frame, which draws through the render hook, then waits out the rest of the
 * frame's time. The hook and the text-input callback connect the director and the UI to the window
 * only while the loop runs, and both are removed before the window goes. The PNG path shares the
 * drawing call but needs neither loop nor window.
 */
#include "engine/app/WindowRunner.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/nodes/DrawTree.h"
#include "engine/render/OffscreenRenderer.h"

namespace engine {

void attachRenderer(Director& director, Renderer& renderer, Color4B clear) {
  director.setRenderHook([&renderer, clear](Scene& running) { renderFrame(renderer, running, clear); });
}

bool SdlInputMapper::handle(const SDL_Event& e) {
  InputQueue& in = director_.input();
  switch (e.type) {
    case SDL_QUIT: return false;
    case SDL_MOUSEBUTTONDOWN:
      // mouseDown_ pairs the events of touch 0: a second press while one is held begins nothing,
      // and a release without a press ends nothing.
      if (e.button.button == SDL_BUTTON_LEFT && !mouseDown_) {
        mouseDown_ = true;
        in.touchBegan(0, toDesign_(e.button.x, e.button.y));
      }
      break;
    case SDL_MOUSEMOTION:
      if (mouseDown_) in.touchMoved(0, toDesign_(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
        mouseDown_ = false;
        in.touchEnded(0, toDesign_(e.button.x, e.button.y));
      }
      break;
    case SDL_TEXTINPUT: text_.insertText(e.text.text); break;
    case SDL_KEYDOWN:
      switch (e.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
          // Auto-repeat is dropped here, so holding Escape is one press. Backspace and Enter let
          // repeats through, so holding Backspace goes on deleting.
          if (!e.key.repeat) in.keyPressed(KeyCode::Back);
          break;
        case SDLK_BACKSPACE:
          if (text_.active()) text_.deleteBackward();
          in.keyPressed(KeyCode::Backspace);
          break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          if (text_.active()) text_.insertText("\n");
          in.keyPressed(KeyCode::Enter);
          break;
        default: break;
      }
      break;
    case SDL_KEYUP:
      switch (e.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: in.keyReleased(KeyCode::Back); break;
        case SDLK_BACKSPACE: in.keyReleased(KeyCode::Backspace); break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: in.keyReleased(KeyCode::Enter); break;
        default: break;
      }
      break;
    default: break;
  }
  return true;
}

std::uint64_t frameBudgetMs(double intervalSeconds) {
  // Adding 0.5 before the cast truncates rounds to nearest: 1/60 s gives 17.17 and so 17, 1/30 s
  // gives 33.83 and so 33.
  double ms = intervalSeconds * 1000.0 + 0.5;
  // Written as a negation so that NaN, which fails each comparison, also ends up as 1. With the
  // upper limit below, the cast only sees values from 1 to 1000.
  if (!(ms >= 1)) return 1;
  return ms > 1000.0 ? 1000 : static_cast<std::uint64_t>(ms);
}

bool runWindowed(Director& director, UiContext& ui, const RunOptions& options, std::string& error) {
  auto window = WindowRenderer::open(options.window, error);
  if (!window) return false;
  // The scenes keep the design's shape whatever the window's (it draws the
  // whole design between bars), so a resize or a maximise needs no new
  // layout: the director takes the part of the window the design fills.
  auto updateFrameSize = [&] {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(window->sdlRenderer(), &w, &h) != 0 || w <= 0 || h <= 0) return;
    const Size design = director.getDesignSize();
    // The smaller ratio makes the whole design fit: 1280x720 in a 780x360 window gives min(0.61,
    // 0.5) = 0.5, so the frame size is 640x360.
    const float scale = std::min(float(w) / design.width, float(h) / design.height);
    director.setFrameSize({design.width * scale, design.height * scale});
  };
  updateFrameSize();
  attachRenderer(director, *window, options.clear);
  SDL_StopTextInput();
  ui.textInput.onActiveChanged = [](bool active) {
    if (active) SDL_StartTextInput();
    else SDL_StopTextInput();
  };
  SdlInputMapper mapper(director, ui.textInput, [&](int x, int y) { return window->windowToDesign(x, y); });
  if (options.onOpen) options.onOpen(*window);

  std::uint64_t frames = 0;
  bool open = true;
  while (open && !director.isEnded()) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateFrameSize();
      if (!mapper.handle(e)) open = false;
    }
    if (!open) break;
    Uint64 started = SDL_GetTicks64();
    director.frame();
    // frames only advances when a limit is set, because && stops at a zero maxFrames.
    if (options.maxFrames && ++frames >= options.maxFrames) break;
    if (options.stopWhen && options.stopWhen()) break;
    // Without vsync, hold the director's frame interval.
    Uint64 spent = SDL_GetTicks64() - started;
    Uint64 budget = frameBudgetMs(director.getAnimationInterval());
    if (!options.window.vsync && spent < budget) {
      if (options.idle)
        options.idle(budget - spent);
      else
        SDL_Delay(Uint32(budget - spent));
    }
  }
  // Only a closed window ends the director; a run stopped by maxFrames or stopWhen leaves it
  // unended.
  if (!open) director.end();
  // The hook holds a reference to the window's renderer, which is destroyed on return, so it has
  // to be removed first.
  director.setRenderHook({});
  // Cleared ahead of detachAll, so that dropping the focus does not call back into SDL.
  ui.textInput.onActiveChanged = {};
  ui.textInput.detachAll();
  return true;
}

bool renderToPNG(Node& root, const std::string& path, Size pixels, Color4B clear, std::string* error) {
  std::string why;
  auto renderer = OffscreenRenderer::create(pixels, &why);
  if (!renderer) {
    log::error("off-screen renderer failed:", why);
    if (error) *error = why;
    return false;
  }
  renderFrame(*renderer, root, clear);
  if (!renderer->savePNG(path)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace engine
