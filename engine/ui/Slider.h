#pragma once
// A slider: a bar, the progress part of a second bar up to the percentage,
// and a ball at the percentage. Touching the bar moves the ball there and
// dragging follows the touch; every change of the percentage is reported.
#include <functional>
#include <memory>
#include <string_view>

#include "engine/nodes/Picture.h"
#include "engine/ui/Widget.h"

namespace engine {

enum class SliderEventType { PercentChanged, SlideBallDown, SlideBallUp, SlideBallCancel };

class Slider : public Widget {
 public:
  using EventCallback = std::function<void(Slider& sender, SliderEventType type)>;
  explicit Slider(UiContext& ctx) : Widget(ctx) { setTouchEnabled(true); }
  static std::shared_ptr<Slider> create(UiContext& ctx, std::string_view bar = {}, std::string_view ball = {},
                                        ImageSource source = ImageSource::File);
  std::string_view typeName() const override { return "Slider"; }

  // Each keeps the old image when the new one cannot be loaded. The size
  // follows the bar unless scale-nine is on.
  void loadBarTexture(std::string_view name, ImageSource source = ImageSource::File);
  void loadProgressBarTexture(std::string_view name, ImageSource source = ImageSource::File);
  void loadSlidBallTextures(std::string_view normal, std::string_view pressed = {}, std::string_view disabled = {},
                            ImageSource source = ImageSource::File);
  void setScale9Enabled(bool on) { scale9_ = on; }
  void setCapInsets(CapInsets caps) { caps_ = caps; }

  // Clamped to 0..max; no event.
  void setPercent(int percent);
  int getPercent() const { return percent_; }
  void setMaxPercent(int max);
  int getMaxPercent() const { return max_; }
  void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }

  void draw(Renderer& renderer, const Affine& world, const DrawState& state) override;

 protected:
  bool onTouchBegan(const Touch& touch) override;
  void onTouchMoved(const Touch& touch) override;
  void onTouchEnded(const Touch& touch) override;
  void onTouchCancelled(const Touch& touch) override;

 private:
  void slideTo(Vec2 world);
  void fire(SliderEventType type);
  Picture bar_, progress_, ball_, ballPressed_, ballDisabled_;
  int percent_ = 0, max_ = 100;
  bool scale9_ = false;
  CapInsets caps_;
  EventCallback eventCallback_;
};

}  // namespace engine
