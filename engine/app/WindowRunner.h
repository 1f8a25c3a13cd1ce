#pragma once
// Running a Director on screen or off it.
//
// runWindowed opens the desktop window (WindowRenderer), draws the running
// scene every frame, feeds the mouse in as touches (mapped to design space),
// Escape as the back key, typed text and backspace to the focused text
// field, and returns when the window is closed or the director ends.
// Without a display it fails at once with a message that says how to get
// one.
//
// The same scene can be drawn off-screen (no display needed) into a PNG.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/nodes/UiContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/WindowRenderer.h"
#include "engine/scene/Director.h"

namespace engine {

// Makes the director's render step draw its running scene through renderer
// (which must outlive the hook or be replaced first).
void attachRenderer(Director& director, Renderer& renderer, Color4B clear = {0, 0, 0, 255});

// Turns SDL events into the director's input and the text-input focus.
class SdlInputMapper {
 public:
  using ToDesign = std::function<Vec2(int x, int y)>;
  SdlInputMapper(Director& director, TextInput& textInput, ToDesign toDesign)
      : director_(director), text_(textInput), toDesign_(std::move(toDesign)) {}

  // False for the event that asks to quit (the window closed).
  bool handle(const SDL_Event& event);

 private:
  Director& director_;
  TextInput& text_;
  ToDesign toDesign_;
  bool mouseDown_ = false;
};

struct RunOptions {
  WindowOptions window;
  Color4B clear{0, 0, 0, 255};
  // Stop after this many frames (0: run until closed); for tests.
  std::uint64_t maxFrames = 0;
  // Checked after each frame: true stops the loop (a run that ends on a scene).
  std::function<bool()> stopWhen;
  // Called after the window is open and before the first frame.
  std::function<void(WindowRenderer&)> onOpen;
  // Spends the rest of a paced frame (milliseconds) in place of a sleep:
  // the application waits in its network client there.
  std::function<void(std::uint64_t ms)> idle;
};

// Whole milliseconds a frame of that interval lasts when the loop paces
// itself (no vsync): at least 1, rounded to the nearest millisecond.
std::uint64_t frameBudgetMs(double intervalSeconds);

// False with the reason in error when no window can be opened.
// Paces itself by director.getAnimationInterval() unless vsync is on.
bool runWindowed(Director& director, UiContext& ui, const RunOptions& options, std::string& error);

// Draws root off-screen at the given pixel size and writes a PNG; false
// with the reason in error.
bool renderToPNG(Node& root, const std::string& path, Size pixels = {1280, 720}, Color4B clear = {0, 0, 0, 255},
                 std::string* error = nullptr);

}  // namespace engine
