/*
 * Builds the hall's message boxes, shows them and returns them to the caller. Notices with one
 * button are made by tips or wideTips, and most then go through pinned, which leaves the button as
 * the way out. Questions with two buttons are made with TowSubmitAlert and shown here. What a
 * button does is handed in by the caller as an Action and moved into the box, so nothing here
 * leaves the application or starts an install by itself.
 */
#include "app/hall/main/view/HallAlerts.h"

#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/TraceStackView.h"
#include "app/hall/base/ui/UiFramework.h"

namespace hall::hallAlerts {
namespace {

constexpr engine::Size kWideArea{540, 250};

std::string okText(UiFramework& fw) { return fw.STR(37, 5, "确定"); }

// One button that runs `action`; the box stays put for a tap outside and
// for the back key: these boxes end the application or must be read.
std::shared_ptr<DlgAlert> pinned(std::shared_ptr<DlgAlert> box, std::string button, Action action) {
  // The action is moved into the box, and the box is returned so that the show functions can pass
  // the result straight on.
  box->setSingleBtn(std::move(button), std::move(action));
  box->enableTouch(false);
  box->setBackBtnEnable(false);
  return box;
}

std::shared_ptr<DlgAlert> wideTips(UiFramework& fw, std::string title, std::string text) {
  DlgAlert::Param p;
  p.title = std::move(title);
  p.tip = std::move(text);
  p.tip_size = kWideTipSize;
  // The area size is what sets this box apart in its parameters from tips, which leaves the
  // default.
  p.areaSize = kWideArea;
  return DlgAlert::customTipsAlert(fw, p);
}

std::shared_ptr<DlgAlert> tips(UiFramework& fw, std::string title, std::string text) {
  DlgAlert::Param p;
  p.title = std::move(title);
  p.tip = std::move(text);
  p.tip_size = kTipSize;
  return DlgAlert::showTipsAlert(fw, p);
}

}  // namespace

std::string deviceName(UiFramework& fw, std::int64_t terminalType) {
  // Types other than 1 and 2 fall through to an empty name.
  if (terminalType == 1) return fw.STR(55, 5, kPc);
  if (terminalType == 2) return fw.STR(56, 5, kPhone);
  return {};
}

std::shared_ptr<DlgAlert> showKick(UiFramework& fw, std::int64_t terminalType, Action exit) {
  // The sentence is put together from three texts, so an unknown terminal type leaves the lead
  // followed directly by the tail.
  std::string text = fw.STR(53, 5, kKickLead) + deviceName(fw, terminalType) + fw.STR(54, 5, kKickTail);
  return pinned(wideTips(fw, fw.STR(88, 4, kKickTitle), std::move(text)), fw.STR(5, 4, "确认"), std::move(exit));
}

std::shared_ptr<DlgAlert> showFrozen(UiFramework& fw, Action exit) {
  // Shares its title and button with the kick box; the body is one fixed text without a device
  // name.
  return pinned(wideTips(fw, fw.STR(88, 4, kKickTitle), fw.STR(86, 4, kFrozenText)), fw.STR(5, 4, "确认"),
                std::move(exit));
}

std::shared_ptr<DlgAlert> showTimeOut(UiFramework& fw, Action exit) {
  // The empty title is passed on as it is; the maintenance period box does the same.
  return pinned(tips(fw, "", fw.STR(59, 5, kTimeOutText)), okText(fw), std::move(exit));
}

std::shared_ptr<DlgAlert> showOtherDevice(UiFramework& fw, std::int64_t terminalType) {
  std::string text = fw.STR(62, 5, kOtherLead) + deviceName(fw, terminalType) + fw.STR(63, 5, kOtherTail);
  // Not pinned, unlike the kick boxes: this one is a notice, and the settings for outside taps and
  // the back key stay as wideTips left them.
  auto box = wideTips(fw, std::string(DlgAlert::kDefaultTitle), std::move(text));
  box->setSingleBtn(okText(fw), {});  // no action: the button closes the box
  return box;
}

std::shared_ptr<DlgAlert> showMaintenancePeriod(UiFramework& fw, std::string_view start, std::string_view finish) {
  // The two times are joined as given, without parsing, so the caller supplies them ready to read:
  // "12月27日02:00" and "12月27日06:30" end the text as 12月27日02:00~12月27日06:30.
  std::string text = fw.STR(85, 4, kMaintenanceText) + std::string(start) + "~" + std::string(finish);
  // The action is empty, so the button merely closes the box; being pinned, it still has to be
  // pressed.
  return pinned(tips(fw, "", std::move(text)), okText(fw), {});
}

std::shared_ptr<DlgAlert> showMaintenanceKick(UiFramework& fw, Action exit) {
  // Title and body are constants here; only the button's label is looked up through the framework.
  return pinned(tips(fw, std::string(kMaintenanceKickTitle), std::string(kMaintenanceKickText)), okText(fw),
                std::move(exit));
}

std::shared_ptr<DlgAlert> showInstallOffer(UiFramework& fw, Action install) {
  auto box = DlgAlert::create(fw);
  // The four strings are title, body, first button and second button. The action given here
  // belongs to the first, "安装"; "取消" gets none.
  box->TowSubmitAlert({"提示", std::string(kInstallText), "安装", "取消"}, std::move(install));
  box->showDialog();
  return box;
}

std::shared_ptr<DlgAlert> showReconnect(UiFramework& fw, Action reconnect, Action exit) {
  auto box = DlgAlert::create(fw);
  box->TowSubmitAlert({"提示", std::string(kReconnectText), {}, {}});
  // Must come after TowSubmitAlert, which was given empty labels: this call supplies both labels
  // with their actions, reconnect first and exit second.
  box->setBtnAndCallBack("重连", "退出", std::move(reconnect), std::move(exit));
  box->showDialog();
  // Outside taps and the back key are switched off, so the player has to choose one of the two
  // buttons.
  box->enableTouch(false);
  box->setBackBtnEnable(false);
  return box;
}

std::shared_ptr<DlgAlert> showExitConfirm(UiFramework& fw, engine::Scene* scene, Action exit) {
  auto box = DlgAlert::create(fw);
  // Cancel is the first button and has an empty action; exit is the second. Swapping the labels
  // without the actions would make "取消" leave the application.
  box->TowSubmitAlert({"提示", fw.STR(56, 4, kExitText), fw.STR(72, 1, "取消"), fw.STR(76, 1, "退出")}, {},
                      std::move(exit));
  box->showDialog(scene);
  return box;
}

std::shared_ptr<DlgAlert> showPartnerExitConfirm(UiFramework& fw, Action exit) {
  auto box = DlgAlert::create(fw);
  // The same button order as showExitConfirm, with fixed texts and no scene given to showDialog.
  box->TowSubmitAlert({"提示", std::string(kPartnerExitText), "取消", "退出"}, {}, std::move(exit));
  box->showDialog();
  return box;
}

std::shared_ptr<DlgAlert> showRegularReminder(UiFramework& fw, Action goRegular, Action cancel) {
  auto box = DlgAlert::create(fw);
  box->TowSubmitAlert({fw.STR(74, 1, "提示"), fw.STR(89, 1, kRegularText), fw.STR(90, 1, "前往转正"),
                       fw.STR(72, 1, "取消")},
                      std::move(goRegular), std::move(cancel));
  // Only outside taps are switched off; the back key keeps its setting, unlike in the reconnect
  // box.
  box->enableTouch(false);
  box->showDialog();
  return box;
}

// Each box over the hall's background, as the player meets it there.
void addGallery(gallery::Registry& r) {
  using gallery::Stage;
  using Node = std::shared_ptr<engine::Node>;
  // The inner function keeps its own copy of build, because the gallery runs it after addGallery
  // has returned. The registry reference is used only while the states are being added.
  auto add = [&r](std::string state, std::function<Node(Stage&)> build) {
    r.add("TotalScene", std::move(state), [build](Stage& s) {
      gallery::putHallBackground(s);
      return build(s);
    }, {{2160, 1080}});
  };
  // The actions in these pictures are empty functions, so pressing a button in the gallery does
  // not end the application.
  add("kick from a PC", [](Stage& s) -> Node { return showKick(s.fw, 1, [] {}); });
  add("kick from a phone", [](Stage& s) -> Node { return showKick(s.fw, 2, [] {}); });
  add("frozen account kick", [](Stage& s) -> Node { return showFrozen(s.fw, [] {}); });
  add("time-out", [](Stage& s) -> Node { return showTimeOut(s.fw, [] {}); });
  add("other device logged out", [](Stage& s) -> Node { return showOtherDevice(s.fw, 2); });
  add("maintenance period", [](Stage& s) -> Node {
    return showMaintenancePeriod(s.fw, "12月27日02:00", "12月27日06:30");
  });
  add("maintenance kick", [](Stage& s) -> Node { return showMaintenanceKick(s.fw, [] {}); });
  add("installer ready", [](Stage& s) -> Node { return showInstallOffer(s.fw, [] {}); });
  add("reconnect dialog", [](Stage& s) -> Node { return showReconnect(s.fw, [] {}, [] {}); });
  // No scene is named here, so showDialog receives null.
  add("exit confirmation", [](Stage& s) -> Node { return showExitConfirm(s.fw, nullptr, [] {}); });
  add("partner exit confirmation", [](Stage& s) -> Node { return showPartnerExitConfirm(s.fw, [] {}); });
  add("regular-account reminder", [](Stage& s) -> Node { return showRegularReminder(s.fw, [] {}, [] {}); });
  add("run-time error", [](Stage& s) -> Node {
    // What the frame loop's error handler reports: the exception's text
    // and the backtrace of the thread.
    auto view = ErrorDialog::create(
        s.fw, {"std::out_of_range: Value::at: index 3 of a list of 3",
               " 0# hall::TotalScene::onStartGame(std::vector<engine::Value> const&)\n"
               " 1# hall::MsgEvent::sendMsg(std::string_view, std::vector<engine::Value> const&)\n"
               " 2# hall::TotalController::onLogonSvrData(hall::ConnectionId const&, std::string_view, "
               "engine::Value const&)\n"
               " 3# engine::Scheduler::update(double)\n"
               " 4# engine::Director::mainLoop(double)\n"
               " 5# main"});
    // The order on screen is set before the dialog is shown. The error and the backtrace above are
    // fixed sample text; nothing is thrown.
    view->setDialogZorder(ErrorDialog::kZOrder);
    view->showDialog();
    return view;
  });
}

}  // namespace hall::hallAlerts
