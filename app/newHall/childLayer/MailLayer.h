#pragma once
// MailLayer (module "app.newHall.childLayer.MailLayer"): the mail window: a note that mail is read in the mail box, as
// its layout "dt/Mail" holds it; no data, no request, no tabs.
#include <memory>
#include <string_view>

#include "app/newHall/childLayer/InfoWindow.h"

namespace hall::childLayer {

class MailLayer : public InfoWindow {
 public:
  HALL_CLASS_NAME(MailLayer)
  static constexpr std::string_view kModule = "app.newHall.childLayer.MailLayer";
  static constexpr std::string_view kLayout = "dt/Mail";
  static constexpr std::string_view kClose = "button_closeBtn";

  explicit MailLayer(UiFramework& fw) : InfoWindow(fw, kLayout, kClose) {}
  // Null when the layout does not load.
  static std::shared_ptr<MailLayer> create(UiFramework& fw);
};

}  // namespace hall::childLayer
