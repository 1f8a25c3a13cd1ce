#pragma once
// NoticeLayer (module "app.newHall.childLayer.NoticeLayer"): the activity notice window: one picture with its text, as
// its layout "dt/newActivity" holds it; no data, no request, no tabs.
#include <memory>
#include <string_view>

#include "app/newHall/childLayer/InfoWindow.h"

namespace hall::childLayer {

class NoticeLayer : public InfoWindow {
 public:
  HALL_CLASS_NAME(NoticeLayer)
  static constexpr std::string_view kModule = "app.newHall.childLayer.NoticeLayer";
  static constexpr std::string_view kLayout = "dt/newActivity";
  static constexpr std::string_view kClose = "button_closeBtn";

  explicit NoticeLayer(UiFramework& fw) : InfoWindow(fw, kLayout, kClose) {}
  // Null when the layout does not load.
  static std::shared_ptr<NoticeLayer> create(UiFramework& fw);
};

}  // namespace hall::childLayer
