#pragma once
// A text widget. Its content size is the text's box after layout (the
// fixed text area where one is set), so a width read right after setString
// measures the text. Fonts: a TTF file we ship or any font name, which
// falls back to the installed Chinese font.
#include <memory>
#include <string>

#include "engine/nodes/Label.h"
#include "engine/ui/Widget.h"

namespace engine {

class Text : public Widget {
 public:
  explicit Text(UiContext& ctx);
  static std::shared_ptr<Text> create(UiContext& ctx, std::string text = {}, std::string font = {}, float size = 24);
  std::string_view typeName() const override { return "Text"; }

  void setString(std::string text);
  const std::string& getString() const { return label_->getString(); }
  // Characters, not bytes.
  std::size_t getStringLength() const;
  void setFontName(std::string font);
  const std::string& getFontName() const { return label_->getFontName(); }
  void setFontSize(float size);
  float getFontSize() const { return label_->getFontSize(); }
  void setTextColor(Color3B color) { label_->setTextColor(color); }
  Color3B getTextColor() const { return label_->getTextColor(); }
  void setTextHorizontalAlignment(TextHAlign h) { label_->setHorizontalAlignment(h); }
  void setTextVerticalAlignment(TextVAlign v) { label_->setVerticalAlignment(v); }
  TextHAlign getTextHorizontalAlignment() const { return label_->style().hAlign; }
  TextVAlign getTextVerticalAlignment() const { return label_->style().vAlign; }
  // Width > 0 wraps the text at it; height > 0 fixes the box height.
  void setTextAreaSize(Size size);
  Size getTextAreaSize() const { return label_->getDimensions(); }
  void enableOutline(Color4B color, int width = 1);
  void enableShadow(Color4B color = {0, 0, 0, 128}, Vec2 offset = {2, -2});
  // Outline and shadow off.
  void disableEffect();
  // The laid-out text alone, without a fixed area.
  Size getAutoRenderSize() { return label_->getTextSize(); }
  std::size_t getLineCount() { return label_->getLineCount(); }
  Label& label() { return *label_; }

  void draw(Renderer& renderer, const Affine& world, const DrawState& state) override;

 private:
  void refresh() { setContentSize(label_->getContentSize()); }
  std::shared_ptr<Label> label_;
};

}  // namespace engine
