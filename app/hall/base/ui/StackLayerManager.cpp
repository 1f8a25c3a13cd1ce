/*
 * Runs a scene's page transitions and keeps three records of the pages in step: the stack list,
 * the scene's children and the framework's view stack. A push or pop raises isAnimating_, changes
 * the list at once and then starts the movement. The completion lowers the blocker and reaches
 * onEndPush or onEndPop, which clear the flag and drain the queued work; without movement those
 * run before the call returns. While the flag is up further pushes and pops are refused, so a path
 * that never reached its end step would lock the stack.
 */
#include "app/hall/base/ui/StackLayerManager.h"

#include <algorithm>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewBase.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"

namespace hall {

namespace {

// A completion that runs once, and not at all once the scene is gone.
StackLayer::Done once(const std::shared_ptr<SceneBase>& scene, std::function<void()> fn) {
  // Shared, because copying a std::function copies the lambda: all copies must see the same flag,
  // or a page hook could finish twice.
  auto called = std::make_shared<bool>(false);
  std::weak_ptr<SceneBase> weak = scene;
  return [weak, called, fn = std::move(fn)] {
    // The wrapped functions use the manager, which is a member of the scene, so an expired scene
    // means they must not run.
    if (*called || weak.expired()) return;
    *called = true;
    fn();
  };
}

std::string nameOf(const StackLayer& page) {
  std::string_view name = page.className();
  return std::string(name.empty() ? "StackLayer" : name);
}

}  // namespace

StackLayerManager::StackLayerManager(SceneBase& scene, UiFramework& fw) : scene_(scene), fw_(fw) {}

StackLayerManager::~StackLayerManager() {
  for (const auto& p : pending_) engine::log::warn("[WARNING] dropped, its scene is gone: ", p.description);
}

StackLayer* StackLayerManager::getCurrentLayer() const {
  return stackLayerList_.empty() ? nullptr : stackLayerList_.back().get();
}

std::shared_ptr<StackLayer> StackLayerManager::pushStackLayer(std::string_view modulePath,
                                                              const engine::Value& params) {
  // Checked before createView, so a refused path builds no page.
  if (isAnimating_) {
    engine::log::warn("[WARNING] push refused during a transition: ", modulePath);
    return nullptr;
  }
  // A view that is registered but is not a StackLayer fails the cast and is reported like an
  // unknown path.
  auto page = std::dynamic_pointer_cast<StackLayer>(fw_.registry().createView(modulePath, params));
  if (!page) {
    engine::reportError("pushStackLayer", "no page registered as " + std::string(modulePath));
    return nullptr;
  }
  return pushStackLayer(page, params);
}

std::shared_ptr<StackLayer> StackLayerManager::pushStackLayer(const std::shared_ptr<StackLayer>& page,
                                                              const engine::Value& params) {
  if (!page) return nullptr;
  if (isAnimating_) {
    engine::log::warn("[WARNING] push refused during a transition: ", nameOf(*page));
    return nullptr;
  }
  if (page->getParent()) {
    engine::log::error("push refused, the page is already on screen: ", nameOf(*page));
    return nullptr;
  }
  int ani = params.contains("_animation") && params["_animation"].isNumber()
                ? static_cast<int>(params.getInt("_animation"))
                : STACKANI::BOTTOM_TO_TOP;
  // The first page overrides the record: a root pushed with RIGHT_TO_LEFT still appears at once
  // and records NONE.
  if (stackLayerList_.empty()) ani = STACKANI::NONE;
  auto below = stackLayerList_.empty() ? nullptr : stackLayerList_.back();

  // Raised before the page joins the scene, so a push or pop asked for from here on is refused
  // until the end step.
  isAnimating_ = true;
  page->setShowPreLayer(params.getBool("_showPreLayer", false));
  stackLayerList_.push_back(page);
  scene_.addChild(page, fw_.takePageZOrder());
  page->setScene(std::static_pointer_cast<SceneBase>(scene_.shared_from_this()));
  // Without movement this already runs onEndAnimation, before the page has its push animation
  // recorded or is in the view stack.
  runPush(page, below, ani);
  page->setPushAnimation(ani);
  fw_.appendView(page);
  return page;
}

void StackLayerManager::runPush(const std::shared_ptr<StackLayer>& page, const std::shared_ptr<StackLayer>& below,
                                int ani) {
  auto scene = std::static_pointer_cast<SceneBase>(scene_.shared_from_this());
  // Weak, because finish ends up inside an action of this very page; a strong pointer would make
  // the page own itself.
  std::weak_ptr<StackLayer> weak = page;
  auto finish = once(scene, [this, weak] {
    fw_.hideTransParentDlg();
    if (auto p = weak.lock()) onEndPush(p);
  });
  engine::Size win = fw_.winSize();
  if (page->hasPushAnimation()) {
    fw_.showTransParentDlg();
    // The hook takes over the ending: until it calls finish, the blocker stays up and the stack
    // refuses pushes and pops.
    page->onPushAnimation(finish);
    return;
  }
  switch (ani) {
    case STACKANI::RIGHT_TO_LEFT:
      fw_.showTransParentDlg();
      page->setPosition(win.width, 0);
      page->runAction(engine::Sequence::create(
          {engine::MoveTo::create(PUSH_DURATION, {0, 0}), engine::CallFunc::create(finish)}));
      // Same duration as the page's move, so the edges stay together: at 1280 wide, halfway is 640
      // and -640. Only the page's own sequence ends the transition.
      if (below) below->runAction(engine::MoveTo::create(PUSH_DURATION, {-below->getContentSize().width, 0}));
      break;
    case STACKANI::ZERO_TO_WHOLE:
      fw_.showTransParentDlg();
      page->setAnchorPoint({0.5f, 0.5f});
      page->setPosition(0, 0);
      page->setScale(kStartScale);
      page->runAction(engine::Sequence::create(
          {engine::ScaleTo::create(SCALE_DURATION, 1), engine::CallFunc::create(finish)}));
      break;
    case STACKANI::BOTTOM_TO_TOP:
      fw_.showTransParentDlg();
      page->setPosition(0, -win.height);
      page->runAction(engine::Sequence::create(
          {engine::MoveTo::create(PUSH_DURATION, {0, 0}), engine::CallFunc::create(finish)}));
      break;
    default:
      onEndPush(page);
      break;
  }
}

void StackLayerManager::onEndPush(const std::shared_ptr<StackLayer>& page) {
  // Lowered first, since the page's hook and the queued work may themselves push or pop.
  isAnimating_ = false;
  // Looks up the page below afresh, as pop2RootLayer may have removed pages during the push. With
  // 1, 2, 3 and a moving 4, only 1 and 4 remain, and page 1 is hidden.
  if (stackLayerList_.size() > 1 && !page->getShowPreLayer())
    stackLayerList_[stackLayerList_.size() - 2]->setVisible(false);
  page->onEndAnimation(true);
  drainPending();
}

std::shared_ptr<StackLayer> StackLayerManager::popStackLayer() {
  if (stackLayerList_.size() <= 1) return nullptr;
  if (isAnimating_) {
    engine::log::warn("[WARNING] pop refused during a transition: ", nameOf(*stackLayerList_.back()));
    return nullptr;
  }
  // Must come before pop_back, because it takes the second entry from the end as the page under
  // the top.
  delExitRemoveLayer();
  isAnimating_ = true;
  auto popped = stackLayerList_.back();
  stackLayerList_.pop_back();
  fw_.removeView(*popped);
  auto top = stackLayerList_.back();
  top->setVisible(true);
  runPop(popped, top, popped->getPushAnimation());
  return top;
}

void StackLayerManager::runPop(const std::shared_ptr<StackLayer>& popped, const std::shared_ptr<StackLayer>& top,
                               int ani) {
  auto scene = std::static_pointer_cast<SceneBase>(scene_.shared_from_this());
  std::weak_ptr<StackLayer> weak = popped;
  auto finish = once(scene, [this, weak] {
    // The lock keeps the page alive during its removal, when the scene may hold the last other
    // reference.
    if (auto p = weak.lock(); p && p->getParent()) p->removeFromParent(true);
    fw_.hideTransParentDlg();
    onEndPop();
  });
  engine::Size win = fw_.winSize();
  if (popped->hasPopAnimation()) {
    fw_.showTransParentDlg();
    popped->onPopAnimation(finish);
    return;
  }
  switch (ani) {
    case STACKANI::RIGHT_TO_LEFT:
      fw_.showTransParentDlg();
      popped->runAction(engine::Sequence::create(
          {engine::MoveTo::create(POP_DURATION, {win.width, 0}), engine::CallFunc::create(finish)}));
      // Placed explicitly, since after pop2RootLayer the new top may be a root that never slid out
      // to the left.
      top->setPosition(-top->getContentSize().width, 0);
      top->runAction(engine::MoveTo::create(POP_DURATION, {0, 0}));
      break;
    case STACKANI::ZERO_TO_WHOLE:
      fw_.showTransParentDlg();
      popped->runAction(engine::Sequence::create(
          {engine::ScaleTo::create(SCALE_DURATION, kStartScale), engine::CallFunc::create(finish)}));
      top->setPosition(0, 0);
      break;
    case STACKANI::BOTTOM_TO_TOP:
      fw_.showTransParentDlg();
      popped->runAction(engine::Sequence::create(
          {engine::MoveTo::create(POP_DURATION, {0, -win.height}), engine::CallFunc::create(finish)}));
      break;
    default:
      if (popped->getParent()) popped->removeFromParent(true);
      onEndPop();
      break;
  }
}

void StackLayerManager::onEndPop() {
  isAnimating_ = false;
  drainPending();
}

// Drops at most one page per pop. With root, a marked middle and a top, the middle goes and the
// pop reveals the root.
void StackLayerManager::delExitRemoveLayer() {
  // The root page stays: it only leaves with its scene.
  if (stackLayerList_.size() <= 2) return;
  auto below = stackLayerList_[stackLayerList_.size() - 2];
  if (!below->getExitRemove()) return;
  engine::log::print("dele the stackLayer which name is: ", nameOf(*below));
  dropLayer(below);
}

// The argument must not refer into stackLayerList_, since erase would change what it names before
// removeView uses it. Callers pass their own copy.
void StackLayerManager::dropLayer(const std::shared_ptr<StackLayer>& page) {
  if (page->getParent()) page->removeFromParent(true);
  std::erase(stackLayerList_, page);
  fw_.removeView(*page);
}

void StackLayerManager::pop2RootLayer() {
  if (stackLayerList_.size() <= 1) return;
  if (stackLayerList_.size() > 2) {
    // A copy, since dropLayer edits the list. It leaves out root and top: of 1, 2, 3, 4 it drops
    // 3, then 2.
    std::vector<std::shared_ptr<StackLayer>> middle(stackLayerList_.begin() + 1, stackLayerList_.end() - 1);
    for (auto it = middle.rbegin(); it != middle.rend(); ++it) dropLayer(*it);
  }
  (void)popStackLayer();
}

void StackLayerManager::whenIdle(std::string description, std::function<void()> fn) {
  // Waiting entries count as busy too, so work asked for during a drain cannot overtake what was
  // queued earlier.
  if (!isAnimating_ && pending_.empty()) {
    fn();
    return;
  }
  pending_.push_back({std::move(description), std::move(fn)});
}

void StackLayerManager::drainPending() {
  // Queued work without animation ends its transition inside next.fn and comes back here;
  // returning leaves the rest to the outer loop. An animated one stops that loop, and its end
  // resumes the queue.
  if (draining_) return;
  draining_ = true;
  while (!pending_.empty() && !isAnimating_) {
    auto next = std::move(pending_.front());
    pending_.pop_front();
    engine::guarded("navigation", next.fn);
  }
  draining_ = false;
}

}  // namespace hall
