// The screens the login scene shows in this build.
#include "app/AppContext.h"
#include "app/hall/login/view/LoginScene.h"
#include "app/look/Gallery.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Layer.h"

namespace hall {
namespace {

const bool kGallery = gallery::add("LoginScene", "login choices",
                                   [](gallery::Stage& s) { return engine::loadLayout(s.ui, "csb/look/login_standin"); });

// Until the login screen exists: the login look without the choices it
// cannot act on.
class StandInScreen final : public LoginScreen {
 public:
  // The layer is created before the check of ctx.ui, so node() returns a layer on every path: an
  // empty one without a UI, one with the layout's root when it loads, or one with a plain title.
  explicit StandInScreen(AppContext& ctx) : layer_(engine::Layer::create()) {
    if (!ctx.ui) return;
    if (auto root = engine::loadLayout(*ctx.ui, "csb/look/login_standin")) {
      // A choice missing from the layout is skipped by the null check below, so the layout may
      // drop one of these nodes without a change here.
      for (const char* choice : {"btn_guest", "btn_account", "checkbox_agree", "label_agree"})
        if (auto* n = root->findDescendant(choice)) n->setVisible(false);
      layer_->addChild(root);
    } else {
      auto title = engine::Label::create(*ctx.ui, "大厅", {}, 48);
      title->setPosition({640, 360});
      layer_->addChild(title);
    }
  }
  std::shared_ptr<engine::Node> node() override { return layer_; }
  // The empty overrides let callers use the whole LoginScreen interface on this screen; progress
  // and tips sent to it are dropped, not kept for later.
  void showPakcageInfo(bool) override {}
  void setMsgListener() override {}
  void setBottomVisible(bool) override {}
  void setProgressLayoutVisible(bool) override {}
  void showProgress(std::string_view) override {}
  void showBigTipsStr(std::string_view) override {}
  void showLoginWayView() override {}
  void setWxLoginBtn() override { engine::log::warn("LoginScene: no WeChat login on this screen yet"); }

 private:
  std::shared_ptr<engine::Layer> layer_;
};

}  // namespace

LoginScreens builtInLoginScreens() {
  LoginScreens s;
  // The screen takes its UI from the context of the scene that is passed in, so the factory itself
  // holds no state and can serve one scene after another.
  s.screen = [](LoginScene& scene) { return std::make_shared<StandInScreen>(scene.context()); };
  s.openServerPicker = [](LoginScene&) { engine::log::warn("LoginScene: no debug server picker in this build yet"); };
  return s;
}

}  // namespace hall
