/*
 * Keeps up to five pictures and a selected flag, and picks a background and a cross from them at
 * each draw. A touch released inside flips the flag and then tells the listener, while setSelected
 * changes it silently. Drawing reads the state afresh, so a change needs no other call here.
 */
#include "engine/ui/CheckBox.h"

namespace engine {

std::shared_ptr<CheckBox> CheckBox::create(UiContext& ctx, std::string_view background, std::string_view cross,
                                           ImageSource source) {
  auto c = std::make_shared<CheckBox>(ctx);
  c->loadTextures(background, {}, cross, {}, {}, source);
  return c;
}

void CheckBox::loadTextures(std::string_view background, std::string_view backgroundSelected, std::string_view cross,
                            std::string_view backgroundDisabled, std::string_view crossDisabled, ImageSource source) {
  auto load = [&](Picture& slot, std::string_view name) {
    // A name that yields no picture leaves the slot's earlier one in place.
    if (Picture p = loadPicture(context(), name, source)) slot = std::move(p);
  };
  load(background_, background);
  load(backgroundSelected_, backgroundSelected);
  load(cross_, cross);
  load(backgroundDisabled_, backgroundDisabled);
  load(crossDisabled_, crossDisabled);
  // Tests the slots and not the names, so a background from an earlier call still decides the
  // size.
  if (background_) setContentSize(background_.originalSize);
  else if (cross_) setContentSize(cross_.originalSize);
}

void CheckBox::onTouchEnded(const Touch& touch) {
  // Asked before the base class handles the touch, so the answer does not depend on what that
  // changes.
  bool inside = releasedInside(touch);
  Widget::onTouchEnded(touch);
  if (!inside) return;
  selected_ = !selected_;
  // The listener may drop the last outside reference to this box; keep holds it until the call
  // returns.
  auto keep = shared_from_this();
  if (eventCallback_) {
    // Calls a copy, so the listener can replace eventCallback_ without destroying the function
    // that is running.
    auto cb = eventCallback_;
    cb(*this, selected_ ? CheckBoxEventType::Selected : CheckBoxEventType::Unselected);
  }
}

void CheckBox::draw(Renderer& renderer, const Affine& world, const DrawState& state) {
  const Rect box{{0, 0}, getContentSize()};
  bool off = !isEnabled() || !isBright();
  // The disabled background wins over the selected one, which also shows while the box is held
  // down.
  const Picture* bg = &background_;
  if (off && backgroundDisabled_) bg = &backgroundDisabled_;
  else if ((selected_ || isHighlighted()) && backgroundSelected_) bg = &backgroundSelected_;
  drawPicture(renderer, *bg, box, world, state.color, state.opacity);
  if (!selected_) return;
  const Picture& cross = off && crossDisabled_ ? crossDisabled_ : cross_;
  if (!cross) return;
  // The cross keeps its own size and is centred: 30 by 30 in a 40 by 40 box starts at (5, 5).
  Size s = cross.originalSize;
  drawPicture(renderer, cross, {{(box.size.width - s.width) / 2, (box.size.height - s.height) / 2}, s}, world,
              state.color, state.opacity);
}

}  // namespace engine
