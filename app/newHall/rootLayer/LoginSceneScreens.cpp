// The screens the login scene shows in this build: the login screen and the
// debug server picker.
#include "app/hall/base/AppContext.h"
#include "app/hall/login/view/LoginScene.h"
#include "app/hall/login/view/SelectServerDlg.h"
#include "app/newHall/rootLayer/LoginLayer.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

class LayerScreen final : public LoginScreen {
 public:
  explicit LayerScreen(std::shared_ptr<rootLayer::LoginLayer> layer) : layer_(std::move(layer)) {}
  std::shared_ptr<engine::Node> node() override { return layer_; }
  void showPakcageInfo(bool show) override { layer_->showPakcageInfo(show); }
  void setMsgListener() override { layer_->setMsgListener(); }
  void setBottomVisible(bool visible) override { layer_->setBottomVisible(visible); }
  void setProgressLayoutVisible(bool visible) override { layer_->setProgressLayoutVisible(visible); }
  void showProgress(std::string_view percent) override { layer_->showProgress(percent); }
  void showBigTipsStr(std::string_view text) override { layer_->showBigTipsStr(text); }
  void showLoginWayView() override { layer_->showLoginWayView(); }
  void setWxLoginBtn() override { layer_->setWxLoginBtn(); }

 private:
  std::shared_ptr<rootLayer::LoginLayer> layer_;
};

}  // namespace

LoginScreens builtInLoginScreens() {
  LoginScreens s;
  s.screen = [](LoginScene& scene) -> std::shared_ptr<LoginScreen> {
    auto layer = rootLayer::LoginLayer::create(scene.context(), scene);
    // Nothing is drawn (headless) or a layout is missing: the login runs
    // without a screen.
    if (!layer) {
      engine::log::warn("LoginScene: no login screen");
      return nullptr;
    }
    return std::make_shared<LayerScreen>(std::move(layer));
  };
  s.openServerPicker = [](LoginScene& scene) {
    if (auto picker = SelectServerDlg::create(scene.context(), scene)) picker->showDialog(&scene);
  };
  return s;
}

}  // namespace hall
