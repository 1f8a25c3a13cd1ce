/*
 * Builds one banner from a notice and plays it as a chain of timed actions, in which the last
 * callback of each phase starts the next: open and pause, scroll and pause, close and remove. The
 * constructor builds the nodes and create() starts the chain. Strip, window and text may each be
 * missing, so the phases check for null and run on the banner itself where they have no node.
 */
#include "app/hall/horseLamp/view/horseLampUI.h"

#include "app/hall/base/ui/RichTextWidgets.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/notice/model/Notice.h"
#include "engine/nodes/UiContext.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace hall {

float HorseLampUI::distanceFor(float w) { return w >= kWindowWidth ? w + 40 : kWindowWidth + w + 10; }

// Without a UI context nothing can be measured and the result is the padding alone, 30.
float HorseLampUI::contentWidth(UiFramework& fw, std::string_view content) {
  float measured = 0;
  if (engine::UiContext* ui = fw.ui())
    measured = engine::Text::create(*ui, std::string(content), std::string(kMeasureFont), kFontSize)
                   ->getContentSize()
                   .width;
  return measured + kTextPadding;
}

std::shared_ptr<HorseLampUI> HorseLampUI::create(UiFramework& fw, const Bulletin& notice,
                                                 std::function<void()> closed) {
  // A banner made by the constructor alone stands still, with its strip unsqueezed, until
  // playBeginBgAction() is called.
  auto banner = std::make_shared<HorseLampUI>(fw, notice, std::move(closed));
  banner->playBeginBgAction();
  return banner;
}

HorseLampUI::HorseLampUI(UiFramework& fw, const Bulletin& notice, std::function<void()> closed)
    : fw_(fw), closed_(std::move(closed)) {
  setContentSize(fw_.winSize());
  initDatas(notice);
}

void HorseLampUI::initDatas(const Bulletin& notice) {
  // Text and width are set before the first early return, so content(), width() and distance()
  // hold even when the layout does not load.
  content_ = Bulletin::textOf(notice.getContent());
  const std::string& content = content_;
  w_ = contentWidth(fw_, content);
  std::shared_ptr<engine::Node> root = fw_.adapter().createNode(kLayout);
  if (!root) return;
  fw_.adapter().adapter(root.get(), {}, false);
  const engine::Size win = fw_.winSize();
  root->setAnchorPoint({0.5f, 0.5f});
  root->setPosition(win.width / 2, win.height - kTopGap);
  addChild(root);
  bg_ = root->findDescendant("bg");
  if (!bg_) {
    engine::log::warn("HorseLampUI: no \"bg\" in", kLayout);
    return;
  }
  if (!fw_.ui()) return;
  auto window = engine::Layout::create(*fw_.ui());
  window->setClippingEnabled(true);
  window->setContentSize({kWindowWidth, kWindowHeight});
  window->setAnchorPoint({0, 0});
  window->setPosition(kWindowX, (bg_->getContentSize().height - kWindowHeight) / 2);
  bg_->addChild(window, 1);
  // bg_, window_ and text_ are plain pointers into the banner's own tree; the parents own the
  // nodes.
  window_ = window.get();
  auto label = RichLabel::create(fw_, {.text = content, .width = w_, .height = kTextHeight, .fontSize = kFontSize});
  if (!label) return;
  // Placed by its bottom-left corner: the box starts at the window's right edge.
  label->setPosition(kWindowWidth, kTextMiddle - kTextHeight / 2);
  window->addChild(label);
  text_ = label.get();
}

void HorseLampUI::playBeginBgAction() {
  // Without a strip there is nothing to open, so the scroll starts at once and the 0.3 s opening
  // and 0.5 s pause fall away.
  if (!bg_) return playAction();
  bg_->setScaleY(kSquashed);
  bg_->runAction(engine::Sequence::create({engine::ScaleTo::create(kOpenSeconds, 1, 1),
                                           engine::DelayTime::create(kPauseSeconds),
                                           engine::CallFunc::create([this] { playAction(); })}));
}

void HorseLampUI::playAction() {
  // The speed is fixed, so the time follows from the distance: 740 px take 740 / 110 = 6.73 s.
  const float d = distance();
  auto after = engine::CallFunc::create([this] {
    if (text_) text_->setVisible(false);
  });
  auto scroll = engine::Sequence::create({engine::MoveBy::create(d / kSpeed, {-d, 0}), after,
                                          engine::DelayTime::create(kPauseSeconds),
                                          engine::CallFunc::create([this] { playEndBgAction(); })});
  if (text_)
    text_->runAction(scroll);
  else
    runAction(scroll);
}

void HorseLampUI::playEndBgAction() {
  auto end = engine::CallFunc::create([this] {
    // closed_ is emptied before it is called, so it cannot run twice even if the callback leads
    // back here. The removal comes last because it may drop the final reference to the banner,
    // after which no member may be used.
    if (closed_) std::exchange(closed_, nullptr)();
    removeFromParent();
  });
  if (bg_)
    bg_->runAction(engine::Sequence::create({engine::ScaleTo::create(kOpenSeconds, 1, kSquashed), end}));
  else
    runAction(engine::Sequence::create({engine::DelayTime::create(kOpenSeconds), end}));
}

}  // namespace hall
