#pragma once
// An image to draw: a whole texture or an atlas frame. Widgets keep one per
// state (normal, pressed, disabled ...).
#include <optional>
#include <string>
#include <string_view>

#include "engine/nodes/UiContext.h"
#include "engine/render/Renderer.h"

namespace engine {

// Where an image name is looked up: a file through the search paths, or a
// frame of a loaded atlas.
enum class ImageSource { File, Frame };

struct Picture {
  TexturePtr texture;
  Rect rect;          // texels, top-left origin
  Size originalSize;  // before atlas trimming
  Vec2 offset;        // trimmed centre minus untrimmed centre, y up
  std::string name;

  explicit operator bool() const { return texture != nullptr; }
  static Picture ofTexture(TexturePtr texture, std::string name = {});
  static Picture ofFrame(const SpriteFrame& frame, std::string name = {});
  // Where the texels go inside a box of the untrimmed size.
  Rect trimmedRect() const;
};

// Null picture with a log line (from the caches) when the name is unknown.
// An empty name gives a null picture silently.
Picture loadPicture(UiContext& ctx, std::string_view name, ImageSource source);

// The picture stretched over dest (trimming kept in proportion); nine-slice
// when caps is given.
void drawPicture(Renderer& renderer, const Picture& picture, const Rect& dest, const Affine& world, Color3B tint,
                 std::uint8_t opacity, const CapInsets* caps = nullptr);

}  // namespace engine
