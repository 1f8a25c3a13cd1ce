#include "app/assetmgr/main/view/UpdateScene.h"

#include "app/assetmgr/UpdateController.h"
#include "app/assetmgr/main/view/UpdateLayer.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace hall {

std::shared_ptr<UpdateScene> UpdateScene::create(AppContext& ctx) {
  auto scene = std::make_shared<UpdateScene>(ctx);
  if (ctx.ui) {
    const engine::Size win = ctx.director ? ctx.director->getWinSize() : engine::Size{1280, 720};
    scene->updateLayer_ = UpdateLayer::create(*ctx.ui, win, ctx.conf, &ctx);
    scene->addChild(scene->updateLayer_, 10);
  } else {
    engine::log::error("UpdateScene: no UI, the update runs without a screen");
  }
  return scene;
}

void UpdateScene::onEnter() {
  engine::Scene::onEnter();
  engine::log::print("UpdateScene:onEnter");
  if (updateController_) return;
  auto self = std::static_pointer_cast<UpdateScene>(shared_from_this());
  updateController_ = UpdateController::create(ctx_, std::weak_ptr<UpdateScreen>(self));
  updateController_->startPointUpdate(false);
}

// The log lines stay: a run's course is readable from the log alone.
void UpdateScene::showAlertDlg(const UpdateAlert& params) {
  engine::log::print("UpdateScene: alert", params.title.value_or("提示"), params.content);
  if (updateLayer_) updateLayer_->showAlertDlg(params);
}

void UpdateScene::showLoadingBar(const UpdateLoading& params) {
  engine::log::print("UpdateScene: loading", params.content, params.files ? params.files->size() : 0, "items");
  if (updateLayer_) updateLayer_->showLoading(params);
}

void UpdateScene::updateLoadingBar(double percent, const std::optional<std::string>& content) {
  if (updateLayer_) updateLayer_->updateLoadingBar(percent, content);
}

void UpdateScene::showZipContent(const std::string& content) {
  engine::log::print("UpdateScene: 100%", content);
  if (updateLayer_) updateLayer_->showZipContent(content);
}

void UpdateScene::showDetail(const UpdateDetail& d) {
  if (updateLayer_) updateLayer_->showDetail(d);
}

bool UpdateScene::UpdateSelf() {
  if (!ctx_.startAgain) {
    engine::log::error("UpdateScene: no start-up sequence to run again");
    return false;
  }
  if (ctx_.app) {
    // The application starts once per process; a new run could not hand over.
    engine::log::error("UpdateScene: the application runs already; the start-up sequence is not run again");
    return false;
  }
  engine::log::print("UpdateScene: the start-up sequence runs again");
  // Two runs must never share the update folder: the new start's recovery
  // would delete this run's stage under it.
  if (updateController_) updateController_->abandon("the start-up sequence runs again");
  auto keep = shared_from_this();  // the new start replaces this scene
  return ctx_.startAgain();
}

}  // namespace hall
