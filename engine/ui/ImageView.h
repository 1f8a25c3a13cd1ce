#pragma once
// An image widget: a file or an atlas frame. Its size follows the image
// unless scale-nine is on (then setContentSize stretches it with the cap
// insets) or adaptation is switched off; the image is drawn over its size.
#include <memory>
#include <string_view>

#include "engine/nodes/Picture.h"
#include "engine/ui/Widget.h"

namespace engine {

class ImageView : public Widget {
 public:
  explicit ImageView(UiContext& ctx) : Widget(ctx) {}
  static std::shared_ptr<ImageView> create(UiContext& ctx, std::string_view name = {},
                                           ImageSource source = ImageSource::File);
  std::string_view typeName() const override { return "ImageView"; }

  // False, keeping the old image, when the new one cannot be loaded.
  bool loadTexture(std::string_view name, ImageSource source = ImageSource::File);
  bool setPicture(Picture picture);
  const Picture& picture() const { return picture_; }
  void setScale9Enabled(bool on);
  bool isScale9Enabled() const { return scale9_; }
  void setCapInsets(CapInsets caps) { caps_ = caps; }
  CapInsets getCapInsets() const { return caps_; }
  void ignoreContentAdaptWithSize(bool ignore) { adapt_ = ignore; }

  void draw(Renderer& renderer, const Affine& world, const DrawState& state) override;

 private:
  Picture picture_;
  bool scale9_ = false, adapt_ = true;
  CapInsets caps_;
};

}  // namespace engine
