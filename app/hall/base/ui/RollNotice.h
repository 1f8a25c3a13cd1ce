#pragma once
// RollNotice (module "app.hall.base.ui.RollNotice"): a full-width bar with
// one line of text on "csb/common/layer_rollNotice" ("layer_bg",
// "txt_notice"). Text wider than the screen scrolls back and forth so it
// can be read whole: 1 s pause, 2 s to the end, 1 s pause, 2 s back.
// Touches pass through the bar to the screen below; fading the bar fades
// its text too.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"

namespace engine {
class Layout;
class Text;
}  // namespace engine

namespace hall {

class UiFramework;

class RollNotice : public engine::Node {
 public:
  static constexpr std::string_view kModule = "app.hall.base.ui.RollNotice";
  static constexpr std::string_view kLayout = "csb/common/layer_rollNotice";
  static constexpr int kLayoutZOrder = 100000;
  static constexpr int kScrollTag = 0x5c011;

  // maxWidth: the width past which the text scrolls (the screen's).
  static std::shared_ptr<RollNotice> create(UiFramework& fw, std::string text,
                                            std::optional<float> maxWidth = std::nullopt);
  RollNotice(UiFramework& fw, std::string text, std::optional<float> maxWidth);

  void setBgColor(engine::Color3B color);
  void setFontColor(engine::Color3B color);
  // The scrolling set up at construction stays as it is.
  void setFontSize(float size);
  engine::Size getNoticeSize() const;

  engine::Layout* background() const { return bg_; }
  engine::Text* text() const { return text_; }

 private:
  void checkIfMaxLength();

  float maxWidth_;
  engine::Layout* bg_ = nullptr;
  engine::Text* text_ = nullptr;
};

}  // namespace hall
