/*
 * Hands the director the configured design size, converted from whole numbers to floats.
 */
#include "app/FrameworkConfig.h"

#include "engine/scene/Director.h"

namespace hall {

void FrameworkConfig::apply(engine::Director& director) {
  director.setDesignSize({static_cast<float>(MY_CONFIG_SCREEN_WIDTH), static_cast<float>(MY_CONFIG_SCREEN_HEIGHT)});
}

}  // namespace hall
