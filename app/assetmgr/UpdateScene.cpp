/*
 * Serves as the screen of the start-up update run by writing its reports to the log. Entering the
 * scene creates the controller and starts the run, which then reports back through the
 * UpdateScreen methods. The latest alert is kept, with its callbacks, until a loading bar takes
 * its place.
 */
#include "app/assetmgr/UpdateScene.h"

#include <cmath>

#include "app/AppContext.h"
#include "app/assetmgr/UpdateController.h"
#include "app/look/Gallery.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"

namespace hall {
namespace {
// The stand-in's look while an update is checked.
const bool kGallery = gallery::add("UpdateScene", "checking for updates",
                                   [](gallery::Stage& s) { return engine::loadLayout(s.ui, "csb/look/update_standin"); });
}  // namespace

void UpdateScene::onEnter() {
  engine::Scene::onEnter();
  engine::log::print("UpdateScene:onEnter");
  // A scene entered again keeps its controller, so the run is not started twice.
  if (updateController_) return;
  auto self = std::static_pointer_cast<UpdateScene>(shared_from_this());
  // The scene owns the controller, so the controller gets a weak reference; a strong one would
  // make a cycle that frees neither.
  updateController_ = UpdateController::create(ctx_, std::weak_ptr<UpdateScreen>(self));
  updateController_->startPointUpdate(false);
}

void UpdateScene::showAlertDlg(const UpdateAlert& params) {
  alert_ = params;
  engine::log::print("UpdateScene: alert", params.title.value_or("提示"), params.content, "[",
                     params.btnText1.value_or("确定"), params.callback2 ? params.btnText2.value_or("取消") : "",
                     "]");
}

void UpdateScene::showLoadingBar(const UpdateLoading& params) {
  alert_.reset();
  engine::log::print("UpdateScene: loading", params.content, params.files ? params.files->size() : 0, "items");
}

void UpdateScene::updateLoadingBar(double percent, const std::optional<std::string>& content) {
  // Truncated, not rounded: 99.9 is logged as 99.
  engine::log::print("UpdateScene: progress", static_cast<int>(std::trunc(percent)), content.value_or(""));
}

void UpdateScene::showZipContent(const std::string& content) { engine::log::print("UpdateScene: 100%", content); }

void UpdateScene::showDetail(const UpdateDetail& d) {
  // A line per finished item; the bytes in between would flood the log.
  if (d.filesDone == loggedFiles_) return;
  loggedFiles_ = d.filesDone;
  engine::log::print("UpdateScene: files", d.filesDone, "/", d.filesTotal, "bytes", d.bytesDone, "/", d.bytesTotal);
}

}  // namespace hall
