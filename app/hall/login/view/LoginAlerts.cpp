/*
 * Composes the alerts that end the login road. Each function fills a DlgAlert::Param, has DlgAlert
 * open the box, and hands it to exitOnly, which turns it into a one-button box running the
 * caller's exit. The alerts differ only in wording, font size and, for the frozen account, in the
 * kind of box. The box is returned so that the caller can still close it, as the button itself
 * does not.
 */
#include "app/hall/login/view/LoginAlerts.h"

#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/login/view/LoginGallery.h"

namespace hall::loginAlerts {
namespace {

// Changes a box that is already open and returns the same one, so the show functions can end in a
// single expression.
std::shared_ptr<DlgAlert> exitOnly(std::shared_ptr<DlgAlert> box, std::string buttonText, Exit exit) {
  box->setSingleBtn(std::move(buttonText), std::move(exit));
  box->enableTouch(false);
  box->setBackBtnEnable(false);
  return box;
}

std::string okText(UiFramework& fw) { return fw.STR(37, 5, "确定"); }

// The gallery shows each alert over the login picture, with times of a
// sample evening.

}  // namespace

void addGallery(gallery::Registry& r) {
  // The picture is placed first so that the alert lies over it. The empty exit keeps a tap on the
  // button from ending the gallery.
  r.add("LoginScene", "maintenance alert", [](gallery::Stage& s) {
    gallery::putLoginPicture(s);
    return std::shared_ptr<engine::Node>(showWebMaintenance(s.fw, "22:00", "23:30", [] {}));
  });
  r.add("LoginScene", "server maintenance alert", [](gallery::Stage& s) {
    gallery::putLoginPicture(s);
    return std::shared_ptr<engine::Node>(showServerMaintenance(s.fw, "12月26日22:00", "12月27日02:00", [] {}));
  });
  r.add("LoginScene", "frozen account alert", [](gallery::Stage& s) {
    gallery::putLoginPicture(s);
    return std::shared_ptr<engine::Node>(showFrozen(s.fw, [] {}));
  });
  r.add("LoginScene", "login failure alert", [](gallery::Stage& s) {
    gallery::putLoginPicture(s);
    return std::shared_ptr<engine::Node>(showLoginFail(s.fw, [] {}));
  });
}

std::shared_ptr<DlgAlert> showWebMaintenance(UiFramework& fw, std::string_view start, std::string_view end, Exit exit) {
  DlgAlert::Param p;
  p.title = std::string(kMaintenanceTitle);
  // The times are joined as given, with no parsing: "22:00" and "23:30" end the text with
  // "22:00-23:30". The views are copied into the tip and need to live only for the call.
  p.tip = std::string(kMaintenanceText) + std::string(start) + "-" + std::string(end);
  p.tip_size = kMaintenanceFontSize;
  return exitOnly(DlgAlert::showTipsAlert(fw, p), okText(fw), std::move(exit));
}

std::shared_ptr<DlgAlert> showServerMaintenance(UiFramework& fw, std::string_view start, std::string_view finish,
                                                Exit exit) {
  // No title is set, so the box keeps its default one. The ends may carry dates, as in
  // "12月26日22:00~12月27日02:00".
  DlgAlert::Param p;
  p.tip = fw.STR(85, 4, kServerMaintenanceText) + std::string(start) + "~" + std::string(finish);
  p.tip_size = kMaintenanceFontSize;
  return exitOnly(DlgAlert::showTipsAlert(fw, p), okText(fw), std::move(exit));
}

std::shared_ptr<DlgAlert> showFrozen(UiFramework& fw, Exit exit) {
  DlgAlert::Param p;
  p.title = fw.STR(88, 4, kFrozenTitle);
  p.tip = fw.STR(86, 4, kFrozenText);
  p.tip_size = kFrozenFontSize;
  // The custom box takes an explicit text area, which the plain tips boxes here do without.
  p.areaSize = engine::Size{540, 250};
  return exitOnly(DlgAlert::customTipsAlert(fw, p), fw.STR(5, 4, "确认"), std::move(exit));
}

// Leaves the font size at the default of Param; the caller chooses title, text and button.
std::shared_ptr<DlgAlert> showExitOnly(UiFramework& fw, std::string_view title, std::string_view text,
                                       std::string button, Exit exit) {
  DlgAlert::Param p;
  p.title = std::string(title);
  p.tip = std::string(text);
  return exitOnly(DlgAlert::showTipsAlert(fw, p), std::move(button), std::move(exit));
}

std::shared_ptr<DlgAlert> showLoginFail(UiFramework& fw, Exit exit) {
  return showExitOnly(fw, DlgAlert::kDefaultTitle, kLoginFailText, "确定", std::move(exit));
}

}  // namespace hall::loginAlerts
