/*
 * Builds a dialog over the shared backdrop layout, puts it on a page or scene, and takes it down
 * at most once. Showing picks a z-order, adds the node, hides the marquee, then registers the
 * dialog with the scene base and the framework's view list; closing undoes that. closed_ is never
 * cleared, so a closed dialog can't be shown again. A shared_ptr must own the dialog before
 * showDialog, which calls shared_from_this.
 */
#include "app/hall/base/ui/ZxrDialog.h"

#include <algorithm>

#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/nodes/UiContext.h"
#include "engine/scene/Director.h"
#include "engine/ui/Layout.h"

namespace hall {

namespace {

// Looks the marquee up afresh on each call, so a scene change or a marquee added later is picked
// up by the next timer tick.
void setMarqueeVisible(engine::Director& director, bool visible) {
  engine::Scene* running = director.getRunningScene();
  if (!running) return;
  if (engine::Node* marquee = running->getChildByTag(ZxrDialog::kMarqueeTag)) marquee->setVisible(visible);
}

}  // namespace

ZxrDialog::ZxrDialog(UiFramework& fw) : ViewBase(fw), dialogTag_(fw.takeDialogTag()) {
  engine::log::print("create a dialog with tag: ", dialogTag_);
  root_ = fw_.adapter().createNode(kLayout);
  if (!root_) return;
  root_->setName(std::string(kRootName));
  addChild(root_, -1);
  // Bound to the base's own handler: a subclass's handlers are for its own
  // layout, and it turns the tap-to-close off with enableTouch(false).
  fw_.adapter().adapter(root_.get(), [this](engine::Widget& sender) { onBackdropTouch(sender); });
  // Looked up after adapter() has run, because the layout is loaded with this child named
  // "layout_main@bg".
  backdrop_ = dynamic_cast<engine::Widget*>(root_->getChildByName(kBackdropName));
  if (!backdrop_) engine::log::error("ZxrDialog: ", kLayout, " has no ", kBackdropName);
}

ZxrDialog::~ZxrDialog() {
  // The scheduled callback holds only the director, so left running it would go on hiding the
  // marquee after the dialog is gone.
  stopMarqueeTimer();
  if (shown_ && !closed_) {
    // Gone with its page or scene: the marquee comes back unless another
    // open dialog hides it again.
    engine::Director* director = &fw_.director();
    director->scheduler().nextFrame([director] { setMarqueeVisible(*director, true); });
  }
}

void ZxrDialog::setColorAndOpacity(engine::Color3B color, std::optional<int> opacity) {
  if (auto* panel = dynamic_cast<engine::Layout*>(backdrop_)) panel->setBackGroundColor(color);
  setBgOpacity(opacity);
}

void ZxrDialog::setBgOpacity(std::optional<int> opacity) {
  if (!opacity) return;
  // Clamped before narrowing: 300 becomes 255, where the bare cast would wrap it to 44.
  if (auto* panel = dynamic_cast<engine::Layout*>(backdrop_))
    panel->setBackGroundColorOpacity(static_cast<std::uint8_t>(std::clamp(*opacity, 0, 255)));
}

engine::Node* ZxrDialog::getAnimationNode() const {
  for (const auto& child : getChildren())
    if (child->getName() != kRootName) return child.get();
  return nullptr;
}

void ZxrDialog::showDialog(engine::Scene* scene) {
  if (closed_) {
    engine::log::warn("[WARNING] showDialog on a closed dialog, tag ", dialogTag_);
    return;
  }
  if (!scene) scene = fw_.getCurrentScene();
  if (!scene) {
    engine::log::error("showDialog: no running scene");
    return;
  }
  // Keeps the dialog alive while it is detached from a former parent below.
  auto self = std::static_pointer_cast<ZxrDialog>(shared_from_this());
  int counted = fw_.takeDialogZOrder();
  // A fixed z-order beats the top mark, which beats the counter. The counter has already advanced
  // by then, whichever value is used.
  int z = isSetZorder_ ? zorder_ : isTopDialog_ ? GlobalDefine::SO_BIG_NUMBER : counted;
  if (getParent()) removeFromParent(false);
  if (auto page = parentStackLayer_.lock())
    page->addChild(self, z);
  else
    scene->addChild(self, z);
  shown_ = true;
  startMarqueeTimer();

  auto* base = dynamic_cast<SceneBase*>(scene);
  // On a scene that isn't a SceneBase the dialog is on screen with its timer running, but
  // registration, mount mode and grow effect are passed over.
  if (!base) return;
  auto top = base->getTopDialog();
  if (isTopDialog_) {
    base->addTopDialog(self);
    fw_.appendView(self);
  } else {
    // Keeps a top dialog last: with views below and top, a new ordinary dialog lands between them.
    fw_.insertViewBeforeNewest(self, top.get());
  }
  base->pushDialog(self);
  parentScene_ = std::static_pointer_cast<SceneBase>(base->shared_from_this());

  if (bgMountMode_ != DIALOGMOUNT::SHADOW) setBgOpacity(0);
  if (isAnimationEnable_) showEffect();
}

void ZxrDialog::showEffect() {
  engine::Node* node = getAnimationNode();
  if (!node) {
    engine::log::error("[ERROR]: get nil when attempt to get Animation node for showing dialog");
    return;
  }
  engine::Size win = fw_.winSize();
  node->setAnchorPoint({0.5f, 0.5f});
  node->setPosition(win.width / 2, win.height / 2);
  node->setScale(0);
  node->runAction(engine::ScaleTo::create(kGrowSeconds, 1));
}

void ZxrDialog::closeDialog() {
  if (closed_) return;
  // Set before the callback runs, so a closeDialog call from inside it returns at once.
  closed_ = true;
  auto keep = weak_from_this().lock();  // callbacks below may drop the last owner
  engine::log::print("close a dialog which tag is: ", dialogTag_);
  setMarqueeVisible(fw_.director(), true);
  if (closeCallBack_) closeCallBack_(*this);
  stopMarqueeTimer();
  if (auto scene = parentScene_.lock()) {
    scene->removeDialog(*this);
    // Clears the record only when it names this dialog; closing an ordinary one leaves the top
    // dialog in place.
    if (scene->getTopDialog().get() == this) scene->addTopDialog(nullptr);
  }
  if (getParent()) removeFromParent(true);
  fw_.removeView(*this);
}

void ZxrDialog::onBackdropTouch(engine::Widget& sender) {
  if (sender.getName() != kBackdropName) return;
  if (engine::UiContext* ui = fw_.ui()) ui->textInput.detachAll();
  if (dlgEnableTouch_) closeDialog();
}

void ZxrDialog::startMarqueeTimer() {
  engine::Director* director = &fw_.director();
  setMarqueeVisible(*director, false);
  // Showing an open dialog again keeps its one timer.
  if (marqueeTimer_) return;
  marqueeTimer_ = director->scheduler().schedule([director](float) { setMarqueeVisible(*director, false); },
                                                 kMarqueeCheck);
}

void ZxrDialog::stopMarqueeTimer() {
  if (marqueeTimer_) fw_.director().scheduler().unschedule(marqueeTimer_);
  // Resetting the handle makes a second stop harmless, as when the destructor follows closeDialog.
  marqueeTimer_ = {};
}

}  // namespace hall
