/*
 * Builds a toast from a layout, shows it on the running scene and takes it away by timed actions.
 * Creation sizes the background first, because placement over a dialog needs its height. Showing
 * drops what is still listed, then lists the new toast; the hold step later unlists it and starts
 * the fade, whose last step runs the callback and removes the node. The framework's list holds
 * weak pointers, so the scene's child list is what keeps a toast alive once the caller lets go.
 */
#include "app/hall/base/ui/TextTips.h"

#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "engine/ui/Text.h"

namespace hall {

SmallTipsDialog::SmallTipsDialog(UiFramework& fw, std::string text, Callback callback)
    : fw_(fw), text_(std::move(text)), callback_(std::move(callback)) {}

std::shared_ptr<SmallTipsDialog> SmallTipsDialog::create(UiFramework& fw, std::string text, Callback callback,
                                                         bool flag) {
  auto toast = std::make_shared<SmallTipsDialog>(fw, std::move(text), std::move(callback));
  toast->tipsNode_ = toast->getTipsNode(toast->text_);
  if (toast->tipsNode_) toast->addChild(toast->tipsNode_);
  // Whatever removes the toast, it leaves the list.
  UiFramework* f = &fw;
  // The raw pointer serves only for comparison; a shared one would make the toast own itself. When
  // the last owner is gone, lock() gives null, so the !t test drops this entry along with any
  // other expired one. The framework must outlive the toast, since the callback uses it.
  SmallTipsDialog* raw = toast.get();
  toast->addDestructor([f, raw] {
    std::erase_if(f->tips().list, [raw](const std::weak_ptr<SmallTipsDialog>& w) {
      auto t = w.lock();
      return !t || t.get() == raw;
    });
  });
  // The toast is returned even if no scene was running; it then has no parent and no timers, and
  // its callback is not run.
  showTipsDlg(fw, toast, flag);
  return toast;
}

std::shared_ptr<engine::Node> SmallTipsDialog::getTipsNode(const std::string& text) {
  auto node = fw_.adapter().createNode(kLayout);
  if (!node) return nullptr;
  node->setName("tipsNode");
  // The file places it for the layout check; on a toast it sits at the origin.
  node->setPosition(0, 0);
  node->setCascadeOpacityEnabled(true);
  auto* content = dynamic_cast<engine::Text*>(node->findDescendant("content"));
  engine::Node* bg = node->findDescendant("img_bg");
  float w = 0;
  if (content) {
    content->setString(text);
    w = content->getContentSize().width;
  }
  if (bg) {
    bg->setContentSize({w + 150, bg->getContentSize().height});
    bgHeight_ = bg->getContentSize().height;
  }
  const float screenW = fw_.winSize().width;
  // The width is measured on the one-line label before choosing. On a 1280-wide screen the limit
  // is 1080: a 1000-wide text keeps its line on a 1150-wide background, while a 1200-wide one is
  // hidden and replaced by a 1080x100 label on a 1130x120 background.
  if (w > screenW - 200 && fw_.ui()) {
    if (content) content->setVisible(false);
    auto label = engine::Label::create(*fw_.ui(), text, std::string(kWrapFont), 36);
    label->setName("wrapped");
    label->setDimensions({screenW - 200, 100});
    label->setAlignment(engine::TextHAlign::Center, engine::TextVAlign::Center);
    label->setAnchorPoint({0.5f, 0.58f});
    label->setPosition(0, 0);
    node->addChild(label);
    if (bg) bg->setContentSize({screenW - 150, 120});
    bgHeight_ = 120;
  }
  return node;
}

void SmallTipsDialog::updateLabel() {
  if (!tipsNode_) return;
  auto* content = dynamic_cast<engine::Text*>(tipsNode_->findDescendant("content"));
  engine::Node* bg = tipsNode_->findDescendant("img_bg");
  if (!content) return;
  content->setString(text_);
  if (bg) bg->setContentSize({content->getContentSize().width + 140, bg->getContentSize().height});
}

void SmallTipsDialog::finish() {
  // The callback leaves the member before it runs, so a nested or later call finds nothing to run.
  // The explicit null is needed because a moved-from std::function has no specified state.
  auto cb = std::move(callback_);
  callback_ = nullptr;
  if (cb) cb();
}

void SmallTipsDialog::autoClose() {
  // Holds the toast through the callback and the removal, either of which may release its last
  // other owner.
  auto keep = shared_from_this();
  finish();
  removeFromParent(true);
}

void ShowSmallMsg(UiFramework& fw, std::string_view text, SmallTipsDialog::Callback callback, bool flag) {
  SmallTipsDialog::create(fw, std::string(text), std::move(callback), flag);
}

namespace {

// Removes every listed toast at once and empties the list.
void dropListed(UiFramework& fw) {
  // The list is moved out first, because a toast destroyed by its removal erases entries from the
  // live list, which would upset a loop over it.
  auto listed = std::move(fw.tips().list);
  fw.tips().list.clear();
  for (auto it = listed.rbegin(); it != listed.rend(); ++it)
    if (auto t = it->lock()) {
      t->stopAllActions();
      t->removeFromParent(true);
    }
}

}  // namespace

void showTipsDlg(UiFramework& fw, const std::shared_ptr<SmallTipsDialog>& toast, bool flag) {
  engine::Scene* running = fw.getCurrentScene();
  if (!running || !toast) {
    engine::log::print("TOAST (no running scene): ", toast ? toast->text() : std::string());
    return;
  }
  auto& tips = fw.tips();
  std::shared_ptr<engine::Node> scene = running->shared_from_this();
  if (tips.currentScene.lock() != scene) {
    // The listed toasts belong to another scene (or none was shown yet).
    dropListed(fw);
    tips.currentScene = scene;
  }
  engine::Size win = fw.winSize();
  // Centred over an open dialog it would hide the dialog's message: it sits
  // low on the screen instead, below the dialog's middle and its buttons.
  float y = win.height / 2;
  auto* base = dynamic_cast<SceneBase*>(running);
  // A 120-high background gives y = 24 + 60 = 84, which leaves 24 below it. Turned toasts stay
  // centred even over a dialog.
  if (!flag && base && !base->getDialogs().empty()) y = SmallTipsDialog::kLowMargin + toast->bgHeight() / 2;
  toast->setPosition(win.width / 2, y);
  running->addChild(toast, SmallTipsDialog::kZOrder);
  // Must come before the push, or the new toast would drop itself. Afterwards the list holds just
  // this toast.
  dropListed(fw);
  tips.list.push_back(toast);

  toast->setScale(0.8f);
  toast->runAction(engine::Sequence::create(
      {engine::ScaleTo::create(SmallTipsDialog::kPop, 1.1f), engine::ScaleTo::create(SmallTipsDialog::kPop, 1.0f)}));
  UiFramework* f = &fw;
  // Runs alongside the pop, so the 1.5 s include its 0.2 s. It acts on the front of the list, not
  // on a captured toast, which is why a dropped toast has its actions stopped.
  toast->runAction(engine::Sequence::create({engine::DelayTime::create(SmallTipsDialog::kHold),
                                             engine::CallFunc::create([f] {
                                               auto& list = f->tips().list;
                                               if (list.empty()) return;
                                               if (auto first = list.front().lock()) RemoveTipsDlg(*f, first);
                                             })}));
  if (flag) toast->setRotation(-90);
}

void RemoveTipsDlg(UiFramework& fw, const std::shared_ptr<SmallTipsDialog>& toast) {
  auto& list = fw.tips().list;
  // Erases the front entry whichever toast was passed; the hold step passes that same front toast.
  if (!list.empty()) list.erase(list.begin());
  if (!toast) return;
  // The fade runs on the layout root, whose cascading opacity carries it to the label and
  // background. Without a layout the toast itself fades.
  engine::Node* node = toast->tipsNode();
  if (!node) node = toast.get();
  // A shared pointer here would form a cycle, since the toast owns the node that owns this action.
  std::weak_ptr<SmallTipsDialog> weak = toast;
  node->runAction(engine::Sequence::create({engine::FadeOut::create(SmallTipsDialog::kFade),
                                            engine::CallFunc::create([weak] {
                                              auto t = weak.lock();
                                              if (!t) return;
                                              t->setVisible(false);
                                              t->finish();
                                              t->removeFromParent(true);
                                            })}));
}

void clearAllDlg(UiFramework& fw) { dropListed(fw); }

}  // namespace hall
