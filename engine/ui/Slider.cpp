/*
 * Turns touches on a bar into a whole-number percentage and draws the bar, its progress part and
 * the ball from that number. The touch handlers pass world points to slideTo(), which reports only
 * real changes, while setPercent() changes the value silently. percent_ stays within 0..max_ and
 * max_ is at least 1, which draw() relies on when it divides.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/LoadingBar.h"

namespace engine {

std::shared_ptr<Slider> Slider::create(UiContext& ctx, std::string_view bar, std::string_view ball,
                                       ImageSource source) {
  auto s = std::make_shared<Slider>(ctx);
  s->loadBarTexture(bar, source);
  s->loadSlidBallTextures(ball, {}, {}, source);
  return s;
}

void Slider::loadBarTexture(std::string_view name, ImageSource source) {
  if (Picture p = loadPicture(context(), name, source)) {
    bar_ = std::move(p);
    // With scale-nine on, the bar's size is taken only while the slider has none, so a size set
    // earlier survives a new image.
    if (!scale9_ || getContentSize() == Size{}) setContentSize(bar_.originalSize);
  }
}

void Slider::loadProgressBarTexture(std::string_view name, ImageSource source) {
  if (Picture p = loadPicture(context(), name, source)) progress_ = std::move(p);
}

void Slider::loadSlidBallTextures(std::string_view normal, std::string_view pressed, std::string_view disabled,
                                  ImageSource source) {
  auto load = [&](Picture& slot, std::string_view name) {
    if (Picture p = loadPicture(context(), name, source)) slot = std::move(p);
  };
  load(ball_, normal);
  load(ballPressed_, pressed);
  load(ballDisabled_, disabled);
}

void Slider::setPercent(int percent) { percent_ = std::clamp(percent, 0, max_); }

void Slider::setMaxPercent(int max) {
  max_ = std::max(max, 1);
  // Clamps the old value to the new range: 80 with a new maximum of 50 becomes 50, without an
  // event.
  setPercent(percent_);
}

void Slider::fire(SliderEventType type) {
  // Keeps the slider alive if the listener drops its last owner; this needs a slider held by a
  // shared_ptr.
  auto keep = shared_from_this();
  if (eventCallback_) {
    // Calls a copy, so the listener may replace itself while it runs.
    auto cb = eventCallback_;
    cb(*this, type);
  }
}

void Slider::slideTo(Vec2 world) {
  float w = getContentSize().width;
  if (w <= 0) return;
  float x = convertToNodeSpace(world).x;
  // Width 200, x 150 and a maximum of 10 give 7.5, rounded to 8. Points beyond the bar's ends
  // count as its ends.
  int p = int(std::lround(std::clamp(x / w, 0.0f, 1.0f) * float(max_)));
  if (p == percent_) return;
  percent_ = p;
  fire(SliderEventType::PercentChanged);
}

bool Slider::onTouchBegan(const Touch& touch) {
  Widget::onTouchBegan(touch);
  // Reported before the ball moves, so the listener still reads the old percentage.
  fire(SliderEventType::SlideBallDown);
  slideTo(touch.location);
  return true;
}

void Slider::onTouchMoved(const Touch& touch) {
  Widget::onTouchMoved(touch);
  slideTo(touch.location);
}

void Slider::onTouchEnded(const Touch& touch) {
  Widget::onTouchEnded(touch);
  fire(SliderEventType::SlideBallUp);
}

void Slider::onTouchCancelled(const Touch& touch) {
  Widget::onTouchCancelled(touch);
  fire(SliderEventType::SlideBallCancel);
}

void Slider::draw(Renderer& renderer, const Affine& world, const DrawState& state) {
  const Rect box{{0, 0}, getContentSize()};
  const CapInsets* caps = scale9_ ? &caps_ : nullptr;
  drawPicture(renderer, bar_, box, world, state.color, state.opacity, caps);
  float f = float(percent_) / float(max_);
  drawBarPart(renderer, progress_, box, f, false, world, state, caps);
  const Picture* ball = &ball_;
  // Disabled wins over pressed, and a state without a picture of its own falls back to the normal
  // ball.
  if ((!isEnabled() || !isBright()) && ballDisabled_) ball = &ballDisabled_;
  else if (isHighlighted() && ballPressed_) ball = &ballPressed_;
  if (!*ball) return;
  Size s = ball->originalSize;
  // Centres the ball on the percentage: bar width 200, 25 percent and a ball 20 wide put its left
  // edge at 40. At either end half the ball hangs over.
  drawPicture(renderer, *ball, {{box.size.width * f - s.width / 2, (box.size.height - s.height) / 2}, s}, world,
              state.color, state.opacity);
}

}  // namespace engine
