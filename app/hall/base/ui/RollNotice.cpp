/*
 * Builds a notice bar from a layout file and keeps its text moving when it is too wide to fit. All
 * setup happens in the constructor, in a fixed order: load the layout, stretch the bar, set and
 * centre the text, then measure it. The colour and size setters act on nodes found by name and do
 * nothing when a node is absent.
 */
#include "app/hall/base/ui/RollNotice.h"

#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace hall {

std::shared_ptr<RollNotice> RollNotice::create(UiFramework& fw, std::string text, std::optional<float> maxWidth) {
  return std::make_shared<RollNotice>(fw, std::move(text), maxWidth);
}

RollNotice::RollNotice(UiFramework& fw, std::string text, std::optional<float> maxWidth)
    : maxWidth_(maxWidth.value_or(fw.winSize().width)) {
  setCascadeOpacityEnabled(true);
  auto root = fw.adapter().createNode(kLayout);
  // Returning here leaves both node pointers null, which the setters and getNoticeSize() allow
  // for.
  if (!root) {
    engine::log::warn("RollNotice: no layout", kLayout);
    return;
  }
  root->setCascadeOpacityEnabled(true);
  addChild(root, kLayoutZOrder);
  bg_ = dynamic_cast<engine::Layout*>(root->findDescendant("layer_bg"));
  text_ = dynamic_cast<engine::Text*>(root->findDescendant("txt_notice"));
  const float screen = fw.winSize().width;
  if (bg_) {
    bg_->setContentSize({screen, bg_->getContentSize().height});
    bg_->setTouchEnabled(false);
    bg_->setCascadeOpacityEnabled(true);
  }
  // Follows the stretching above, because the notice size is the bar's current size; without a bar
  // it is zero.
  root->setContentSize(getNoticeSize());
  setContentSize(getNoticeSize());
  if (text_) {
    text_->setTouchEnabled(false);
    text_->setString(std::move(text));
    text_->setPosition(screen / 2, text_->getPosition().y);
    // Comes after the text and its centre are set: it measures the one and shifts from the other.
    checkIfMaxLength();
  }
  if (bg_) bg_->setBackGroundColorType(engine::BackGroundColorType::Solid);
}

void RollNotice::checkIfMaxLength() {
  const float w = text_->getContentSize().width;
  if (w <= maxWidth_) return;
  // With a limit and screen of 1280 and a text of 1480, over is 200: the centre moves from 640 to
  // 740, then travels between 740 and 540.
  const float over = w - maxWidth_;
  // The beginning of the text at the left edge, then to its end and back.
  text_->setPosition(text_->getPosition().x + over / 2, text_->getPosition().y);
  // The two moves are relative and cancel out, so repeating them does not make the text drift.
  auto cycle = engine::Sequence::create({engine::DelayTime::create(1), engine::MoveBy::create(2, {-over, 0}),
                                         engine::DelayTime::create(1), engine::MoveBy::create(2, {over, 0})});
  auto forever = engine::RepeatForever::create(cycle);
  forever->setTag(kScrollTag);
  text_->runAction(forever);
}

void RollNotice::setBgColor(engine::Color3B color) {
  if (!bg_) return;
  bg_->setBackGroundColorType(engine::BackGroundColorType::Solid);
  bg_->setBackGroundColor(color);
}

void RollNotice::setFontColor(engine::Color3B color) {
  if (text_) text_->setTextColor(color);
}

void RollNotice::setFontSize(float size) {
  if (text_) text_->setFontSize(size);
}

engine::Size RollNotice::getNoticeSize() const { return bg_ ? bg_->getContentSize() : engine::Size{}; }

}  // namespace hall
