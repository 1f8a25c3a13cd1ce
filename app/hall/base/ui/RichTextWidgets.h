#pragma once
// Widgets for texts the servers send with markup (rules in RichMarkup.h):
//   RichLabel      "[color=#rrggbb]" runs in one rich-text box (the marquee)
//   ColorLabel     one HTML line in one colour
//   ColorTextArea  a read-only HTML body: paragraphs, breaks, sizes, links
// They are built once; RichLabel's and ColorLabel's setters only store.
// Link lines of ColorTextArea open http and https addresses through the
// system browser; anything else is logged and dropped, so server text
// never chooses what the desktop runs.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"
#include "engine/ui/RichTextBox.h"
#include "engine/ui/Text.h"

namespace native {
class UrlOpener;
}

namespace hall {

class UiFramework;

// Construction of RichLabel and ColorLabel; what is absent takes the
// widget's default.
struct LabelParams {
  std::string text;
  std::optional<float> width, height;
  std::optional<std::string> font;
  std::optional<float> fontSize;
  std::optional<engine::Color3B> defaultColor;
  std::optional<int> lineNum;
  bool forceDefaultColor = false;  // ColorLabel only
};

class RichLabel : public engine::Layer {
 public:
  using Params = LabelParams;
  // Null when nothing is drawn (no UI context).
  static std::shared_ptr<RichLabel> create(UiFramework& fw, Params params);
  RichLabel(engine::UiContext& ui, engine::Size screen, Params params);

  float getTextWidth() const { return textWidth_; }
  // Stored only: the shown runs stay as built.
  void setText(std::string text) { text_ = std::move(text); }
  void setFontSize(float size) { fontSize_ = size; }
  engine::RichTextBox& box() { return *box_; }

 private:
  std::shared_ptr<engine::RichTextBox> box_;
  std::string text_;
  float fontSize_;
  float textWidth_ = 0;
};

class ColorLabel : public engine::Text {
 public:
  using Params = LabelParams;
  static std::shared_ptr<ColorLabel> create(UiFramework& fw, Params params);
  ColorLabel(engine::UiContext& ui, engine::Size screen, const Params& params);

  float getTextWidth() const { return textWidth_; }

 private:
  float textWidth_ = 0;
};

class ColorTextArea : public engine::Node {
 public:
  struct Params {
    std::string text;
    std::optional<float> width, height;
    std::optional<std::string> font;
    std::optional<float> fontSize;
    bool isWebSize = false;
    std::optional<engine::Color3B> defaultColor;
    float linePadding = 0;  // stored; the layout adds no spacing for it
    bool forceDefaultColor = false;
  };
  // opener may be null: links are then logged only.
  static std::shared_ptr<ColorTextArea> create(UiFramework& fw, native::UrlOpener* opener, Params params);
  ColorTextArea(UiFramework& fw, native::UrlOpener* opener, Params params);

  void setText(std::string text);
  void setString(std::string text) { setText(std::move(text)); }
  float getSizeHeight() const { return used_; }
  float getLineNum() const { return used_; }
  const std::vector<std::shared_ptr<ColorLabel>>& lines() const { return labels_; }

 private:
  void layout();
  void makeLink(ColorLabel& label, std::string url);

  UiFramework& fw_;
  engine::UiContext& ui_;
  engine::Size screen_;
  native::UrlOpener* opener_;
  Params params_;
  std::vector<std::shared_ptr<ColorLabel>> labels_;
  float used_ = 0;
};

}  // namespace hall
