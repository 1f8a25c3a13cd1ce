#pragma once
// The bases of every hall screen: ViewBase, a full-screen layer that says
// whether the back key may act on it, and StackLayer, the full-screen page
// that a scene's page stack (StackLayerManager) pushes and pops.
//
// Views hold the framework by reference; it outlives every view. A page
// knows its scene only weakly: the scene owns the page, not the reverse.
#include <functional>
#include <memory>
#include <string_view>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/util/NamedClass.h"
#include "engine/base/Value.h"
#include "engine/scene/Layer.h"

namespace hall {

class UiFramework;
class SceneBase;

class ViewBase : public engine::Layer, public NamedClass {
 public:
  HALL_CLASS_NAME(ViewBase)
  // Content size: the screen size.
  explicit ViewBase(UiFramework& fw);

  void setBackBtnEnable(bool enable) { backBtnEnable_ = enable; }
  bool getBackBtnEnable() const { return backBtnEnable_; }
  // "StackLayer" for pages, "dialog" for dialogs; the back key tells them
  // apart by it.
  virtual std::string_view getType() const { return "ViewBase"; }

  UiFramework& framework() const { return fw_; }

 protected:
  UiFramework& fw_;

 private:
  bool backBtnEnable_ = true;
};

class StackLayer : public ViewBase {
 public:
  HALL_CLASS_NAME(StackLayer)
  using Done = std::function<void()>;

  explicit StackLayer(UiFramework& fw, engine::Value params = {}) : ViewBase(fw), params_(std::move(params)) {}

  std::string_view getType() const override { return "StackLayer"; }

  void setExitRemove(bool v) { exitRemove_ = v; }
  bool getExitRemove() const { return exitRemove_; }
  void setPushAnimation(int ani) { pushAnimation_ = ani; }
  int getPushAnimation() const { return pushAnimation_; }
  void setScene(const std::shared_ptr<SceneBase>& scene) { scene_ = scene; }
  std::shared_ptr<SceneBase> getScene() const { return scene_.lock(); }
  void setCurrentFuncId(int id) { currentFuncId_ = id; }
  int getCurrentFuncId() const { return currentFuncId_; }
  void setShowPreLayer(bool v) { showPreLayer_ = v; }
  bool getShowPreLayer() const { return showPreLayer_; }
  const engine::Value& getParams() const { return params_; }

  // Optional hooks of the page stack. A page that plays its own push or pop
  // motion says so (hasPushAnimation) and calls done when the motion is
  // over (at once is fine); otherwise the stack moves the page.
  virtual bool hasPushAnimation() const { return false; }
  virtual bool hasPopAnimation() const { return false; }
  virtual void onPushAnimation(const Done& done) { done(); }
  virtual void onPopAnimation(const Done& done) { done(); }
  // After a push has ended (never after a pop): where a page loads its
  // content once it is in place.
  virtual void onEndAnimation(bool /*pushed*/) {}

 private:
  std::weak_ptr<SceneBase> scene_;
  int currentFuncId_ = 0;
  int pushAnimation_ = STACKANI::NONE;
  bool exitRemove_ = false;
  bool showPreLayer_ = false;
  engine::Value params_;
};

}  // namespace hall
