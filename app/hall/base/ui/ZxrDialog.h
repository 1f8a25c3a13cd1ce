#pragma once
// ZxrDialog: the base of every dialog. A full-screen view over the backdrop
// "layout_main" of the layout "csb/common/palvo_dialog"; showing it puts it
// above everything shown before (the shared z-order counter of UiFramework),
// registers it with its scene base for the back key and grows its content
// in; a tap on the backdrop closes it; while it is open the marquee banner
// (tag 555555 on the running scene) stays hidden.
//
// Subclasses add their content as one child after this constructor has run;
// that first child not named "dialog_root" is what the show effect centres
// and grows.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/hall/base/ui/ViewBase.h"
#include "engine/base/Scheduler.h"

namespace engine {
class Scene;
class Widget;
}  // namespace engine

namespace hall {

class StackLayer;

class ZxrDialog : public ViewBase {
 public:
  HALL_CLASS_NAME(ZxrDialog)
  static constexpr std::string_view kLayout = "csb/common/palvo_dialog";
  static constexpr std::string_view kRootName = "dialog_root";
  static constexpr std::string_view kBackdropName = "layout_main";
  static constexpr int kMarqueeTag = 555555;
  static constexpr double kMarqueeCheck = 0.1;
  static constexpr double kGrowSeconds = 0.1;
  using CloseCallback = std::function<void(ZxrDialog&)>;

  explicit ZxrDialog(UiFramework& fw);
  ~ZxrDialog() override;
  static std::shared_ptr<ZxrDialog> create(UiFramework& fw) { return std::make_shared<ZxrDialog>(fw); }

  std::string_view getType() const override { return "dialog"; }

  // On the given scene, or on the running one.
  void showDialog(engine::Scene* scene = nullptr);
  // Closes and removes the dialog; later calls do nothing. A dialog with a
  // closing motion plays it first.
  virtual void closeDialog();
  bool isShown() const { return shown_; }
  bool isClosed() const { return closed_; }

  // Call before showing.
  void setTopDialog() { isTopDialog_ = true; }
  bool isTopDialog() const { return isTopDialog_; }
  void setDialogZorder(int z) { zorder_ = z, isSetZorder_ = true; }
  void setParentStacklayer(const std::shared_ptr<StackLayer>& page) { parentStackLayer_ = page; }
  std::shared_ptr<StackLayer> getParentStacklayer() const { return parentStackLayer_.lock(); }
  void setCloseCallback(CloseCallback fn) { closeCallBack_ = std::move(fn); }
  void enableTouch(bool on) { dlgEnableTouch_ = on; }
  void enableAnimation(bool on) { isAnimationEnable_ = on; }
  // Every dialog grows in; the kind is accepted and changes nothing.
  void setAnimationType(int /*kind*/) {}
  void setMountMode(int mode) { bgMountMode_ = mode; }
  int getMountMode() const { return bgMountMode_; }
  // Tints the backdrop; the opacity (0 to 255), when given, is its
  // background colour's.
  void setColorAndOpacity(engine::Color3B color, std::optional<int> opacity = std::nullopt);
  void setBgOpacity(std::optional<int> opacity);

  int getDialogTag() const { return dialogTag_; }
  engine::Node* getRoot() const { return root_.get(); }
  engine::Widget* getBackdrop() const { return backdrop_; }
  // The first child, in the order added, not named "dialog_root".
  engine::Node* getAnimationNode() const;
  virtual void showEffect();

 protected:
  // The backdrop's handler, bound by the constructor whatever a subclass
  // does: a touch ended on "layout_main" drops the keyboard, then closes the
  // dialog unless enableTouch(false).
  void onBackdropTouch(engine::Widget& sender);

 private:
  void startMarqueeTimer();
  void stopMarqueeTimer();

  int dialogTag_;
  std::shared_ptr<engine::Node> root_;
  engine::Widget* backdrop_ = nullptr;  // owned by root_
  CloseCallback closeCallBack_;
  int zorder_ = 0;
  bool isSetZorder_ = false;
  bool isTopDialog_ = false;
  std::weak_ptr<SceneBase> parentScene_;
  std::weak_ptr<StackLayer> parentStackLayer_;
  bool dlgEnableTouch_ = true;
  bool isAnimationEnable_ = true;
  int bgMountMode_ = DIALOGMOUNT::SHADOW;
  engine::TimerHandle marqueeTimer_;
  bool shown_ = false;
  bool closed_ = false;
};

}  // namespace hall
