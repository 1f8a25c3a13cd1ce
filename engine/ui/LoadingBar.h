#pragma once
// A progress bar: the part of its image that the percentage covers,
// filling from the left (or from the right).
#include <memory>
#include <string_view>

#include "engine/nodes/Picture.h"
#include "engine/ui/Widget.h"

namespace engine {

enum class LoadingBarDirection { Left, Right };

class LoadingBar : public Widget {
 public:
  explicit LoadingBar(UiContext& ctx) : Widget(ctx) {}
  static std::shared_ptr<LoadingBar> create(UiContext& ctx, std::string_view image = {}, float percent = 0,
                                            ImageSource source = ImageSource::File);
  std::string_view typeName() const override { return "LoadingBar"; }

  // False, keeping the old image, when it cannot be loaded. The size
  // follows the image unless scale-nine is on.
  bool loadTexture(std::string_view name, ImageSource source = ImageSource::File);
  // Clamped to 0..100.
  void setPercent(float percent);
  float getPercent() const { return percent_; }
  void setDirection(LoadingBarDirection d) { direction_ = d; }
  LoadingBarDirection getDirection() const { return direction_; }
  void setScale9Enabled(bool on) { scale9_ = on; }
  void setCapInsets(CapInsets caps) { caps_ = caps; }

  void draw(Renderer& renderer, const Affine& world, const DrawState& state) override;

 private:
  Picture picture_;
  float percent_ = 0;
  LoadingBarDirection direction_ = LoadingBarDirection::Left;
  bool scale9_ = false;
  CapInsets caps_;
};

// Draws the covered part of a bar picture over box: the texels and the box
// are cut alike (or, with caps, a nine-slice of the covered width).
void drawBarPart(Renderer& renderer, const Picture& picture, const Rect& box, float fraction, bool fromRight,
                 const Affine& world, const DrawState& state, const CapInsets* caps);

}  // namespace engine
