#pragma once
// A button: a normal, a pressed and a disabled image and a title. The
// pressed image shows while a touch is down inside; the disabled image
// while the button is disabled or not bright. A missing pressed or disabled
// image falls back to the normal one. The title is centred and may hold
// line breaks.
//
// Size: the normal image's unless scale-nine is on or the size was fixed
// with ignoreContentAdaptWithSize(false); the images stretch over it.
#include <memory>
#include <string>
#include <string_view>

#include "engine/nodes/Label.h"
#include "engine/nodes/Picture.h"
#include "engine/ui/Widget.h"

namespace engine {

class Button : public Widget {
 public:
  explicit Button(UiContext& ctx);
  static std::shared_ptr<Button> create(UiContext& ctx, std::string_view normal = {}, std::string_view pressed = {},
                                        std::string_view disabled = {}, ImageSource source = ImageSource::File);
  std::string_view typeName() const override { return "Button"; }

  void loadTextures(std::string_view normal, std::string_view pressed, std::string_view disabled,
                    ImageSource source = ImageSource::File);
  // Each false, keeping the old image, when the new one cannot be loaded.
  bool loadTextureNormal(std::string_view name, ImageSource source = ImageSource::File);
  bool loadTexturePressed(std::string_view name, ImageSource source = ImageSource::File);
  bool loadTextureDisabled(std::string_view name, ImageSource source = ImageSource::File);
  const Picture& normalImage() const { return normal_; }
  // What is drawn now, by state.
  const Picture& currentImage() const;

  void setScale9Enabled(bool on);
  bool isScale9Enabled() const { return scale9_; }
  void setCapInsets(CapInsets caps) { caps_ = caps; }
  CapInsets getCapInsets() const { return caps_; }
  // false: the size stays what was set, whatever image is loaded.
  void ignoreContentAdaptWithSize(bool ignore) { adapt_ = ignore; }
  // Pressed-state zoom, a scale about the middle while held.
  void setPressedActionEnabled(bool on) { zoomOnPress_ = on; }

  void setTitleText(std::string text) { title_->setString(std::move(text)); }
  const std::string& getTitleText() const { return title_->getString(); }
  void setTitleFontName(std::string font) { title_->setFontName(std::move(font)); }
  const std::string& getTitleFontName() const { return title_->getFontName(); }
  void setTitleFontSize(float size) { title_->setFontSize(size); }
  float getTitleFontSize() const { return title_->getFontSize(); }
  void setTitleColor(Color3B color) { title_->setTextColor(color); }
  Color3B getTitleColor() const { return title_->getTextColor(); }
  // The title's label, for outline, shadow and alignment. It is drawn by
  // the button, not a child of it.
  Label& getTitleLabel() { return *title_; }

  void draw(Renderer& renderer, const Affine& world, const DrawState& state) override;

 private:
  bool load(Picture& slot, std::string_view name, ImageSource source);
  Picture normal_, pressed_, disabled_;
  bool scale9_ = false, adapt_ = true, zoomOnPress_ = false;
  CapInsets caps_;
  std::shared_ptr<Label> title_;
};

}  // namespace engine
