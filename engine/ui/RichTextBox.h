#pragma once
// A rich-text box: pushed text elements (colour, opacity, font, size) laid
// out as one text that wraps at the box's width. Its content size is the
// fixed area where one is set, else the laid-out text's.
#include <memory>

#include "engine/text/RichText.h"
#include "engine/ui/Widget.h"

namespace engine {

class RichTextBox : public Widget {
 public:
  explicit RichTextBox(UiContext& ctx, Size area = {});
  static std::shared_ptr<RichTextBox> create(UiContext& ctx, Size area = {}) {
    return std::make_shared<RichTextBox>(ctx, area);
  }
  std::string_view typeName() const override { return "RichText"; }

  void pushBackElement(RichElement element);
  void removeAllElements();
  std::size_t elementCount() const { return rich_.elementCount(); }
  // Width > 0 wraps there; height > 0 fixes the height.
  void setTextAreaSize(Size area);
  Size getTextAreaSize() const { return area_; }
  Size getTextSize() { return rich_.textSize(); }
  RichText& richText() { return rich_; }

  void draw(Renderer& renderer, const Affine& world, const DrawState& state) override;

 private:
  void refresh() { setContentSize(rich_.contentSize()); }
  Size area_;
  RichText rich_;
};

}  // namespace engine
