/*
 * Builds the modal wait dialog, times it out and optionally delays its content. The constructor
 * nests the label in the spinner and the spinner in a box centred in the window. The first onEnter
 * starts the timer, and onTimeout then shows the toast, has the framework remove the dialog and
 * runs the callback. setDelayShow works on the finished nodes and has a shorter timer of its own.
 */
#include "app/hall/base/ui/LoadingView.h"

#include <algorithm>

#include "app/hall/base/ui/TextTips.h"
#include "app/hall/base/ui/ToolKitNodes.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "engine/ui/Widget.h"

namespace hall {

ZxrLoadingDialog::ZxrLoadingDialog(UiFramework& fw, std::optional<double> duration, std::string text,
                                   std::function<void()> callback)
    : ZxrDialog(fw), duration_(duration.value_or(kDefaultDuration)), text_(std::move(text)),
      callback_(std::move(callback)) {
  setTopDialog();
  // Without a UI context the box, spinner and label stay null, which is why setDelayShow tests
  // them; the time-out still works.
  if (engine::UiContext* ui = fw_.ui()) {
    animation_ = ToolKitNodes::createArmatureAnimation(*ui, kAnimationPath, kAnimation).armature;
    animation_->playAnimation(std::size_t{0}, true);
    if (text_.empty()) {
      label_ = engine::Label::create(*ui);
    } else {
      label_ = engine::Label::create(*ui, text_, std::string(UIAdapter::kFont), 26);
      label_->setTextColor({255, 255, 255});
    }
    label_->setName("label_loading");
    const float sx = fw_.director().getFrameScale();
    const engine::Size anim = animation_->getContentSize();
    box_ = engine::Node::create();
    box_->setName("loading_box");
    box_->setAnchorPoint({0.5f, 0.5f});
    // At scale 1 a label 260 wide gives a box 335 wide, while one 100 wide gets the minimum of
    // 300.
    box_->setContentSize({std::max(label_->getContentSize().width + 75 * sx, 300 * sx), anim.height + 60});
    const engine::Size b = box_->getContentSize();
    if (text_.empty()) {
      animation_->setPosition(b.width / 2, b.height * 0.4f);
    } else {
      // Our spinner's coordinates start at its corner, not at a skeleton's
      // centre: the text goes centred under it, both in the box's middle.
      label_->setPosition(anim.width / 2, -kTextGap);
      // With a spinner 100 high the box is 160 high and the spinner's y is 110, so the lower 60 is
      // left for the text.
      animation_->setPosition(b.width / 2, b.height - anim.height / 2);
    }
    animation_->addChild(label_);
    box_->addChild(animation_);
    const engine::Size win = fw_.winSize();
    box_->setPosition(win.width / 2, win.height / 2);
    addChild(box_, -1);
  }
  enableTouch(false);
  setBackBtnEnable(false);
  setMountMode(DIALOGMOUNT::SHADOW);
  enableAnimation(false);
}

std::shared_ptr<ZxrLoadingDialog> ZxrLoadingDialog::create(UiFramework& fw, std::optional<double> duration,
                                                           std::string text, std::function<void()> callback) {
  return std::make_shared<ZxrLoadingDialog>(fw, duration, std::move(text), std::move(callback));
}

void ZxrLoadingDialog::onEnter() {
  ZxrDialog::onEnter();
  // Entering a scene again must not start a second timer.
  if (timeoutStarted_) return;
  timeoutStarted_ = true;
  // The dialog's own timer: closing it cancels the time-out.
  scheduleOnce([this](float) { onTimeout(); }, duration_);
}

void ZxrLoadingDialog::onTimeout() {
  // Removal may drop the last reference to the dialog, so keep holds it until this method ends.
  // The callback runs after the removal, so a new loading dialog it opens is not the one removed
  // here.
  auto keep = shared_from_this();
  auto callback = callback_;
  TOAST(fw_, fw_.STR(2, 3, kTimeoutText));
  fw_.removeLoadingDialog();
  if (callback) callback();
}

void ZxrLoadingDialog::setDelayShow() {
  if (label_) label_->setVisible(false);
  if (animation_) animation_->setVisible(false);
  engine::Node* backdrop = getBackdrop();
  if (backdrop) {
    backdrop->setOpacity(0);
    backdrop->runAction(engine::FadeIn::create(kDelayShow));
  }
  scheduleOnce(
      [this](float) {
        if (label_) label_->setVisible(true);
        if (animation_) animation_->setVisible(true);
        // Sets full opacity outright, so the backdrop does not depend on the fade having finished
        // by this moment.
        if (engine::Node* b = getBackdrop()) b->setOpacity(255);
      },
      kDelayShow);
}

}  // namespace hall
