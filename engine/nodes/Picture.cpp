/*
 * Builds Picture values from textures or atlas frames and draws them into a box. loadPicture()
 * chooses the cache by source, and a failed lookup comes back as an empty Picture that callers
 * test as a bool. drawPicture() either slices the texels or places them where trimming left them.
 */
#include "engine/nodes/Picture.h"

namespace engine {

Picture Picture::ofTexture(TexturePtr texture, std::string name) {
  Picture p;
  if (!texture) return p;
  p.rect = texture->fullRect();
  p.originalSize = texture->contentSize();
  // Moved only after the size and rectangle above have been read from it.
  p.texture = std::move(texture);
  p.name = std::move(name);
  return p;
}

Picture Picture::ofFrame(const SpriteFrame& frame, std::string name) {
  Picture p;
  p.texture = frame.texture;
  p.rect = frame.rect;
  p.originalSize = frame.originalSize;
  p.offset = frame.offset;
  p.name = std::move(name);
  return p;
}

Rect Picture::trimmedRect() const {
  // Centres the trimmed part, then shifts it: for a 100 x 100 original, 60 x 80 texels and offset
  // (5, -10), the origin is (25, 0).
  return {{(originalSize.width - rect.size.width) / 2 + offset.x, (originalSize.height - rect.size.height) / 2 + offset.y},
          rect.size};
}

Picture loadPicture(UiContext& ctx, std::string_view name, ImageSource source) {
  if (name.empty()) return {};
  if (source == ImageSource::Frame) {
    auto frame = ctx.frames.spriteFrame(name);
    return frame ? Picture::ofFrame(*frame, std::string(name)) : Picture{};
  }
  // A screen holds many pictures it may never show (hidden panels, a run
  // without a window): their pixels wait for the first draw.
  return Picture::ofTexture(ctx.textures.addImage(name, TextureCache::Decode::OnUse), std::string(name));
}

void drawPicture(Renderer& renderer, const Picture& picture, const Rect& dest, const Affine& world, Color3B tint,
                 std::uint8_t opacity, const CapInsets* caps) {
  if (!picture || dest.empty() || opacity == 0) return;
  // Nine-slice drawing fills dest with the texels and ignores trimming.
  if (caps) {
    renderer.drawNineSlice(*picture.texture, picture.rect, *caps, dest, world, tint, opacity);
    return;
  }
  Size full = picture.originalSize;
  if (full.width <= 0 || full.height <= 0) return;
  Rect trimmed = picture.trimmedRect();
  // Continuing that example, a 200 x 100 dest scales by 2 and 1, so the texels go to (50, 0) at
  // 120 x 80.
  float sx = dest.size.width / full.width, sy = dest.size.height / full.height;
  Rect to{{dest.origin.x + trimmed.origin.x * sx, dest.origin.y + trimmed.origin.y * sy},
          {trimmed.size.width * sx, trimmed.size.height * sy}};
  renderer.drawTexture(*picture.texture, picture.rect, to, world, tint, opacity);
}

}  // namespace engine
