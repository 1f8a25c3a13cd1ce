// Gallery states of the message box, loading dialog, toasts, error view
// and label button, each shown through the calls the client
// makes, over the hall background.
#include "app/hall/base/ui/BaseGallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/base/ui/LoadingView.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/TextTips.h"
#include "app/hall/base/ui/ToolKitNodes.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/TraceStackView.h"

namespace hall {
namespace {

using gallery::Stage;

// The tips list holds weak pointers, so the result is null both when the list is empty and when
// the newest toast is already gone.
std::shared_ptr<engine::Node> lastToast(Stage& s) {
  return s.fw.tips().list.empty() ? nullptr : s.fw.tips().list.back().lock();
}

}  // namespace

// Each state draws the hall background first, so the view lies over it, and returns the node the
// state is about. The lambdas capture nothing and take all they need from the stage, so they can
// run long after registration.
void addDialogGallery(gallery::Registry& r) {
  r.add("MessageBox", "one button", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    return DlgAlert::showRightAlert(s.fw, {std::nullopt, "网络连接已断开，请检查网络后重试", {}, {}});
  });
  r.add("MessageBox", "alert with its toast", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    // The returned alert is not needed here, because this state hands back the scene that holds
    // both the alert and the toast.
    DlgAlert::showRightAlert(s.fw, {std::nullopt, "网络连接已断开，请检查网络后重试", {}, {}});
    ToolKitScreens::TOAST(s.fw, "网络连接失败");
    // The whole scene: the toast is not the alert's, but is read over it.
    return s.fw.getCurrentScene() ? s.fw.getCurrentScene()->shared_from_this() : nullptr;
  });
  r.add("MessageBox", "two buttons", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    auto box = DlgAlert::create(s.fw);
    // A box made with create has to be filled and then shown by hand, unlike the static show calls
    // used in the other states.
    box->TowSubmitAlert({"退出游戏", "确定要退出游戏吗？", "确定", "取消"});
    box->showDialog();
    return box;
  });
  r.add("MessageBox", "multi-line tip with close button",
        [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    auto box = DlgAlert::showTipsAlert(s.fw, {"温馨提示", s.samples.tip + "金币可在商城或每日签到中获得。", {}, {}});
    // The close button is switched on after the static call has returned the box.
    box->showCloseBtn(true);
    return box;
  });
  r.add("LoadingView", "spinner only", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    ToolKitScreens::addLoadingDialog(s.fw);
    // The dialog is read back from the framework's loading slot instead of from the call that
    // added it.
    return s.fw.loadingDialog();
  });
  r.add("LoadingView", "with text", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    ToolKitScreens::addLoadingDialog(s.fw, 10, "正在进入游戏，请稍候…");
    return s.fw.loadingDialog();
  });
  r.add("TextTips", "short", [](Stage& s) {
    gallery::putHallBackground(s);
    ToolKitScreens::TOAST(s.fw, "操作成功");
    return lastToast(s);
  });
  r.add("TextTips", "wrapped", [](Stage& s) {
    gallery::putHallBackground(s);
    // The sample tip is joined with a second sentence to make the text long enough to wrap.
    ToolKitScreens::TOAST(s.fw, s.samples.tip + "金币可在商城或每日签到中获得。");
    return lastToast(s);
  });
  r.add("TraceStackView", "traceback", [](Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    std::string trace = "stack traceback:\n";
    // Thirty frames make a long trace. The line numbers only need to vary: they run from 107 for
    // the first frame to 310 for the last.
    for (int i = 1; i <= 30; ++i)
      trace += "  [" + std::to_string(i) + "] app/hall/lobby/LobbyScene.cpp:" + std::to_string(100 + 7 * i) +
               " in LobbyScene::onGameListUpdate\n";
    auto view = ErrorDialog::create(s.fw, {"运行时错误：attempt to index a nil value (field 'gameList')", trace});
    view->showDialog();
    return view;
  });
  r.add("LabelButton", "default and custom colour", [](Stage& s) {
    gallery::putHallBackground(s);
    // A state returns a single node, so both buttons hang under one root the size of the visible
    // area.
    auto root = engine::Node::create();
    root->setContentSize(s.visible);
    // The two unset options leave colour and size to the defaults, while the second button passes
    // its own colour and a size of 26.
    auto first = ToolKitNodes::getLabelBtn(s.fw, {"忘记密码？", std::nullopt, std::nullopt});
    first->setPosition(s.visible.width / 2 - 60, s.visible.height / 2 + 40);
    root->addChild(first);
    auto second = ToolKitNodes::getLabelBtn(s.fw, {"查看用户协议", engine::Color3B{242, 193, 78}, 26});
    // The buttons sit 40 above and 60 below the middle, so they are 100 apart and share the same
    // x.
    second->setPosition(s.visible.width / 2 - 60, s.visible.height / 2 - 60);
    root->addChild(second);
    return root;
  });
}
}  // namespace hall
