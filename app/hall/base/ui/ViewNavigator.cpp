/*
 * Turns navigation requests into page-stack work on a scene. A request picks its scene first, then
 * leaves a closure with that scene's stack, so views are built and pushed when the stack runs the
 * closure, not when the request arrives. Without a scene, the request is logged and dropped.
 */
#include "app/hall/base/ui/ViewNavigator.h"

#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ZxrDialog.h"
#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"

namespace hall {

// The raw pointer outlives the local shared_ptr, so callers use it at once and don't store it; the
// scene's owner keeps it alive.
SceneBase* ViewNavigator::target(std::string_view what) const {
  auto scene = fw_.getCurrentSceneBase();
  if (!scene) engine::log::warn("[WARNING] navigation without a scene base: ", what);
  return scene.get();
}

void ViewNavigator::whenIdle(SceneBase& scene, std::string description, std::function<void(SceneBase&)> fn) {
  SceneBase* s = &scene;  // the queue lives in the scene: it goes with it
  scene.getStackLayerManager().whenIdle(std::move(description), [s, fn = std::move(fn)] { fn(*s); });
}

void ViewNavigator::openView(std::string_view modulePath, const engine::Value& params) {
  SceneBase* scene = target(modulePath);
  if (!scene) return;
  UiFramework* fw = &fw_;
  // The path is copied into a string, since the caller's string_view may be gone by the time the
  // closure runs.
  whenIdle(*scene, "open " + std::string(modulePath),
           [fw, path = std::string(modulePath), params](SceneBase& s) {
             auto view = fw->registry().createView(path, params);
             // Null covers both an unregistered path and a factory that returned nothing; the
             // report reads the same for both.
             if (!view) {
               engine::reportError("openView", "no view registered as " + path);
               return;
             }
             if (auto dlg = std::dynamic_pointer_cast<ZxrDialog>(view)) {
               dlg->showDialog(&s);
             } else if (auto page = std::dynamic_pointer_cast<StackLayer>(view)) {
               (void)s.getStackLayerManager().pushStackLayer(page, params);
             } else {
               engine::reportError("openView", path + " is neither a page nor a dialog");
             }
           });
}

void ViewNavigator::pushLayer(std::string_view modulePath, const engine::Value& params) {
  SceneBase* scene = target(modulePath);
  if (!scene) return;
  whenIdle(*scene, "push " + std::string(modulePath), [path = std::string(modulePath), params](SceneBase& s) {
    (void)s.getStackLayerManager().pushStackLayer(path, params);
  });
}

void ViewNavigator::popLayer() {
  SceneBase* scene = target("back");
  if (!scene) return;
  whenIdle(*scene, "back", [](SceneBase& s) { (void)s.getStackLayerManager().popStackLayer(); });
}

// The hall's own stack, whatever scene (a game's) runs above it.
void ViewNavigator::popToRoot() {
  // This shared_ptr holds the hall scene alive until the request is queued.
  auto hallScene = fw_.adapter().getTotalScene();
  if (!hallScene) {
    engine::log::warn("[WARNING] navigation without the hall scene: ", "root");
    return;
  }
  SceneBase* scene = hallScene.get();
  whenIdle(*scene, "root", [](SceneBase& s) { s.getStackLayerManager().pop2RootLayer(); });
}

}  // namespace hall
