/*
 * Paints a panel's own layers, colour first and image over it, then sets up the clip for its
 * children. The clip is separate from draw(), so it does not cut the background.
 */
#include "engine/ui/Layout.h"

namespace engine {

Layout::Layout(UiContext& ctx) : Widget(ctx) { setAnchorPoint({0, 0}); }

bool Layout::setBackGroundImage(std::string_view name, ImageSource source) {
  Picture p = loadPicture(context(), name, source);
  if (!p) return false;
  bgImage_ = std::move(p);
  return true;
}

void Layout::draw(Renderer& renderer, const Affine& world, const DrawState& state) {
  const Rect box{{0, 0}, getContentSize()};
  if (colorType_ == BackGroundColorType::Solid && !box.empty()) {
    // Multiplies two 0..255 channels with rounding; 255 changes nothing: (128 * 255 + 127) / 255 =
    // 128.
    auto mul = [](int a, int b) { return static_cast<std::uint8_t>((a * b + 127) / 255); };
    Color4B c{mul(bgColor_.r, state.color.r), mul(bgColor_.g, state.color.g), mul(bgColor_.b, state.color.b),
              mul(bgOpacity_, state.opacity)};
    if (c.a) renderer.fillRect(box, world, c);
  }
  if (!bgImage_) return;
  if (bgScale9_) {
    drawPicture(renderer, bgImage_, box, world, state.color, state.opacity, &bgCaps_);
  } else {
    Size s = bgImage_.originalSize;
    // A larger image overhangs evenly: 300 wide in a 200 panel starts at x = -50.
    Rect dest{{(box.size.width - s.width) / 2, (box.size.height - s.height) / 2}, s};
    drawPicture(renderer, bgImage_, dest, world, state.color, state.opacity);
  }
}

// True means a clip was pushed; endChildren() pops without checking, so call it only then.
bool Layout::beginChildren(Renderer& renderer, const Affine& world) {
  if (!clipping_) return false;
  renderer.pushClip(ClipMask::rect({{0, 0}, getContentSize()}, world));
  return true;
}

}  // namespace engine
