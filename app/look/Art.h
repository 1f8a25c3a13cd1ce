#pragma once
// Pictures the client composes from the skins and the design tables, so a
// new game or a new waiting place needs no new art: the game tile (a plate
// tinted per game, an emblem, the game's name written to fit) and the
// loading spinner (the frame animation in place of "hall_loading").
#include <memory>
#include <string>

#include "app/look/Theme.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/scene/Node.h"

namespace hall::look {

// A tile of the theme's plate size for game kind `kind` named `name`; the
// same kind always gets the same plate and emblem. The name shrinks until
// it fits the plate's width.
std::shared_ptr<engine::Node> makeGameTile(engine::UiContext& ui, const Theme& theme, int kind, const std::string& name);

// The spinner's frames, looping (the theme's atlas must be applied).
std::shared_ptr<engine::FrameAnimation> makeSpinner(engine::UiContext& ui, const Theme& theme);

}  // namespace hall::look
