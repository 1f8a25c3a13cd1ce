#pragma once
// A panel: a rectangle that may draw a solid colour and a background image
// (stretched, nine-slice with cap insets) and may clip its children to
// itself. With touch enabled it takes touches on its whole rectangle even
// when it draws nothing. Layout files call it "Panel" or "Layout".
#include <memory>
#include <string_view>

#include "engine/nodes/DrawTree.h"
#include "engine/nodes/Picture.h"
#include "engine/ui/Widget.h"

namespace engine {

enum class BackGroundColorType { None, Solid };

class Layout : public Widget, public ChildDrawScope {
 public:
  explicit Layout(UiContext& ctx);
  static std::shared_ptr<Layout> create(UiContext& ctx) { return std::make_shared<Layout>(ctx); }
  std::string_view typeName() const override { return "Panel"; }

  void setBackGroundColorType(BackGroundColorType type) { colorType_ = type; }
  BackGroundColorType getBackGroundColorType() const { return colorType_; }
  void setBackGroundColor(Color3B color) { bgColor_ = color; }
  Color3B getBackGroundColor() const { return bgColor_; }
  void setBackGroundColorOpacity(std::uint8_t opacity) { bgOpacity_ = opacity; }
  std::uint8_t getBackGroundColorOpacity() const { return bgOpacity_; }

  // False, keeping the old image, when the new one cannot be loaded.
  bool setBackGroundImage(std::string_view name, ImageSource source = ImageSource::File);
  void removeBackGroundImage() { bgImage_ = {}; }
  const Picture& getBackGroundImage() const { return bgImage_; }
  // Off: the image is drawn at its own size in the middle. On: it fills
  // the panel as a nine-slice with the cap insets (zero insets stretch it
  // whole).
  void setBackGroundImageScale9Enabled(bool on) { bgScale9_ = on; }
  bool isBackGroundImageScale9Enabled() const { return bgScale9_; }
  void setBackGroundImageCapInsets(CapInsets caps) { bgCaps_ = caps; }
  CapInsets getBackGroundImageCapInsets() const { return bgCaps_; }

  void setClippingEnabled(bool on) { clipping_ = on; }
  bool isClippingEnabled() const { return clipping_; }

  void draw(Renderer& renderer, const Affine& world, const DrawState& state) override;
  bool beginChildren(Renderer& renderer, const Affine& world) override;
  void endChildren(Renderer& renderer) override { renderer.popClip(); }
  bool showsChildrenAt(Vec2 world) const override { return !clipping_ || hitTest(world); }

 private:
  BackGroundColorType colorType_ = BackGroundColorType::None;
  Color3B bgColor_{150, 200, 255};
  std::uint8_t bgOpacity_ = 255;
  Picture bgImage_;
  bool bgScale9_ = false;
  CapInsets bgCaps_;
  bool clipping_ = false;
};

using Panel = Layout;

}  // namespace engine
