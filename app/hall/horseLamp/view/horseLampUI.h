#pragma once
// HorseLampUI (module "app.hall.horseLamp.view.horseLampUI"): the marquee
// banner of one rolling notice. The strip "bg" of "csb/horse_lamp/
// horse_lamp_ui" opens, the notice's text scrolls right to left through a
// 700 x 40 window at 110 px/s, the strip closes and the banner removes
// itself; in all 1.6 s + d / 110. The text's only markup is
// "[color=#RRGGBB]...[/color]"; anything else shows as written.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/util/NamedClass.h"
#include "engine/scene/Layer.h"

namespace hall {

class Bulletin;
class UiFramework;

class HorseLampUI : public engine::Layer, public NamedClass {
 public:
  HALL_CLASS_NAME(HorseLampUI)
  static constexpr std::string_view kModule = "app.hall.horseLamp.view.horseLampUI";
  static constexpr std::string_view kLayout = "csb/horse_lamp/horse_lamp_ui";
  static constexpr float kWindowWidth = 700;
  static constexpr float kWindowHeight = 40;
  static constexpr float kWindowX = 60;
  static constexpr float kSpeed = 110;
  static constexpr float kFontSize = 26;
  static constexpr std::string_view kMeasureFont = "sfzht.ttf";
  static constexpr float kTextPadding = 30;
  static constexpr float kTextHeight = 20;
  static constexpr float kTextMiddle = 24;  // in the window, 4 px above its middle
  static constexpr float kTopGap = 150;
  static constexpr double kOpenSeconds = 0.3;
  static constexpr double kPauseSeconds = 0.5;
  static constexpr float kSquashed = 0.1f;

  // The scroll's length for a text of width w (markup counted).
  static float distanceFor(float w);
  // w: the text measured as one plain line, plus 30.
  static float contentWidth(UiFramework& fw, std::string_view content);

  // closed: run once the strip has shut, just before the banner leaves its
  // parent; it is not run when the scene goes first.
  static std::shared_ptr<HorseLampUI> create(UiFramework& fw, const Bulletin& notice,
                                             std::function<void()> closed = {});
  HorseLampUI(UiFramework& fw, const Bulletin& notice, std::function<void()> closed);

  const std::string& content() const { return content_; }
  float width() const { return w_; }
  float distance() const { return distanceFor(w_); }
  double lifetime() const { return 2 * kOpenSeconds + 2 * kPauseSeconds + distance() / kSpeed; }
  engine::Node* bg() const { return bg_; }
  engine::Node* window() const { return window_; }
  engine::Node* text() const { return text_; }

  void playBeginBgAction();
  void playAction();
  void playEndBgAction();

 private:
  void initDatas(const Bulletin& notice);

  UiFramework& fw_;
  std::function<void()> closed_;
  std::string content_;
  float w_ = 0;
  engine::Node* bg_ = nullptr;
  engine::Node* window_ = nullptr;
  engine::Node* text_ = nullptr;
};

}  // namespace hall
