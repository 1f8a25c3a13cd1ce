#pragma once
// The framework settings, given to the Director when the application
// object's module first loads: a 1280 x 720 design in landscape, scaled so
// that the design width always fills the screen width and the visible
// height follows the screen's aspect ratio (the Director's only policy).
namespace engine {
class Director;
}

namespace hall {

struct FrameworkConfig {
  // For the window: landscape, no frame-rate display.
  static constexpr const char* CONFIG_SCREEN_ORIENTATION = "landscape";
  static constexpr bool CC_SHOW_FPS = false;
  static constexpr int MY_CONFIG_SCREEN_WIDTH = 1280;
  static constexpr int MY_CONFIG_SCREEN_HEIGHT = 720;

  static void apply(engine::Director& director);
};

}  // namespace hall
