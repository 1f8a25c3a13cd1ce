#pragma once
// A text node on TextLabel. Its content size is the label's box, kept up
// to date after every change, so callers can measure text right after
// setting it.
#include <memory>
#include <string>

#include "engine/nodes/UiContext.h"
#include "engine/scene/Node.h"
#include "engine/text/TextLabel.h"

namespace engine {

class Label : public Node {
 public:
  Label(UiContext& ctx, std::string text = {}, TextStyle style = {});
  static std::shared_ptr<Label> create(UiContext& ctx, std::string text = {}, std::string font = {}, float size = 24,
                                       Size dimensions = {}, TextHAlign h = TextHAlign::Left,
                                       TextVAlign v = TextVAlign::Top);

  const std::string& getString() const { return label_.text(); }
  void setString(std::string text);
  const TextStyle& style() const { return label_.style(); }
  void setStyle(const TextStyle& style);
  void setFontName(std::string font);
  const std::string& getFontName() const { return label_.style().font; }
  void setFontSize(float size);
  float getFontSize() const { return label_.style().size; }
  void setTextColor(Color3B color);
  Color3B getTextColor() const { return label_.style().color; }
  // Width > 0 wraps; height > 0 fixes the box.
  void setDimensions(Size dimensions);
  Size getDimensions() const { return label_.style().dimensions; }
  void setAlignment(TextHAlign h, TextVAlign v);
  void setHorizontalAlignment(TextHAlign h) { setAlignment(h, label_.style().vAlign); }
  void setVerticalAlignment(TextVAlign v) { setAlignment(label_.style().hAlign, v); }
  void enableOutline(Color4B color, int width = 1);
  void enableShadow(Color4B color = {0, 0, 0, 128}, Vec2 offset = {2, -2});
  void disableEffects();

  // The laid-out text alone (the widest line), and its line count.
  Size getTextSize() { return label_.textSize(); }
  std::size_t getLineCount() { return label_.lineCount(); }
  TextLabel& textLabel() { return label_; }

  void draw(Renderer& renderer, const Affine& world, const DrawState& state) override;

 private:
  void refresh() { setContentSize(label_.contentSize()); }
  TextLabel label_;
};

}  // namespace engine
