/*
 * Shows progress by cutting a picture to a percentage of its width. LoadingBar holds the state,
 * and drawBarPart() does the cutting from its arguments alone, so it works without a LoadingBar.
 */
#include "engine/ui/LoadingBar.h"

#include <algorithm>

namespace engine {

std::shared_ptr<LoadingBar> LoadingBar::create(UiContext& ctx, std::string_view image, float percent,
                                               ImageSource source) {
  auto b = std::make_shared<LoadingBar>(ctx);
  b->loadTexture(image, source);
  b->setPercent(percent);
  return b;
}

bool LoadingBar::loadTexture(std::string_view name, ImageSource source) {
  Picture p = loadPicture(context(), name, source);
  if (!p) return false;
  picture_ = std::move(p);
  if (!scale9_ || getContentSize() == Size{}) setContentSize(picture_.originalSize);
  return true;
}

// NaN is the one value unequal to itself; it becomes 0 because std::clamp would let it through.
void LoadingBar::setPercent(float percent) { percent_ = percent != percent ? 0 : std::clamp(percent, 0.0f, 100.0f); }

void drawBarPart(Renderer& renderer, const Picture& picture, const Rect& box, float fraction, bool fromRight,
                 const Affine& world, const DrawState& state, const CapInsets* caps) {
  if (!picture || fraction <= 0 || box.empty()) return;
  fraction = std::min(fraction, 1.0f);
  float w = box.size.width * fraction;
  Rect dest{{fromRight ? box.maxX() - w : box.minX(), box.minY()}, {w, box.size.height}};
  // With caps the whole source goes into the narrowed box, so the source is not cut.
  if (caps) {
    renderer.drawNineSlice(*picture.texture, picture.rect, *caps, dest, world, state.color, state.opacity);
    return;
  }
  Rect src = picture.rect;
  float sw = src.size.width * fraction;
  // Filling from the right keeps the right end of the image: at 0.25 of a 100 wide source, the
  // origin moves by 75 and the width becomes 25.
  if (fromRight) src.origin.x += src.size.width - sw;
  src.size.width = sw;
  renderer.drawTexture(*picture.texture, src, dest, world, state.color, state.opacity);
}

void LoadingBar::draw(Renderer& renderer, const Affine& world, const DrawState& state) {
  drawBarPart(renderer, picture_, {{0, 0}, getContentSize()}, percent_ / 100, direction_ == LoadingBarDirection::Right,
              world, state, scale9_ ? &caps_ : nullptr);
}

}  // namespace engine
