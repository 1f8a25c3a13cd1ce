/*
 * Puts an engine paged view inside a layer and keeps a row of page dots in step with it. The
 * constructor builds the view, background and marker once; dots come later, when the view reports
 * a reload. Events enter through onEvent, which updates the indicator first and calls the owner's
 * listener last. The page count saved at a reload places the marker on later page changes, so a
 * reload has to come first.
 */
#include "app/hall/base/ui/ZxrPageView.h"

#include "engine/action/IntervalActions.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"

namespace hall {

// rect_ reads params_, not the moved-from argument, so params_ must stay declared before rect_.
ZxrPageView::ZxrPageView(engine::UiContext& ui, engine::Size screen, Params params)
    : ui_(ui), params_(std::move(params)), rect_(params_.viewRect.value_or(engine::Rect{{0, 0}, screen})) {
  setContentSize(rect_.size);
  engine::PagedItemViewParams p;
  p.viewSize = rect_.size;
  p.columns = params_.column, p.rows = params_.row;
  p.columnSpace = params_.columnSpace, p.rowSpace = params_.rowSpace;
  p.paddingLeft = params_.padding[0], p.paddingRight = params_.padding[1];
  p.paddingTop = params_.padding[2], p.paddingBottom = params_.padding[3];
  p.circular = params_.bCirc;
  inner_ = engine::PagedItemView::create(ui_, p);
  inner_->setPosition(rect_.origin);
  inner_->setSwallowTouches(false);
  addChild(inner_);
  inner_->addEventListener([this](engine::PagedItemView& s, const engine::PagedItemEvent& e) { onEvent(s, e); });
  setTouchType(params_.touchOnContent);

  if (!params_.bg.empty()) {
    std::shared_ptr<engine::Node> bg;
    if (params_.bgScale9)
      bg = engine::Scale9Sprite::create(ui_, params_.bg, params_.capInsets);
    else
      bg = engine::Sprite::create(ui_, params_.bg);
    engine::Size s = bg->getContentSize();
    // A plain sprite is stretched by scale: a 400 x 300 image in an 800 x 600 view gets 2 and 2.
    // An empty size skips this, which avoids a division by zero.
    if (params_.bgScale9) bg->setContentSize(rect_.size);
    else if (s.width > 0 && s.height > 0) bg->setScale(rect_.size.width / s.width, rect_.size.height / s.height);
    bg->setAnchorPoint({0.5f, 0.5f});
    bg->setPosition(rect_.origin.x + rect_.size.width / 2, rect_.origin.y + rect_.size.height / 2);
    addChild(bg, -1);
  }
  dotNode_ = engine::Node::create();
  addChild(dotNode_);
  // The marker is a sibling of dotNode_, not its child, so clearing the dots on a reload leaves it
  // in place.
  marker_ = makeDot(true);
  marker_->setPosition(rect_.origin.x + rect_.size.width / 2, rect_.origin.y + params_.padding[3] / 2);
  addChild(marker_, 10);
}

std::shared_ptr<engine::Node> ZxrPageView::makeDot(bool marker) const {
  std::shared_ptr<engine::Node> dot;
  // Both image names are needed; with just one, dots and marker are drawn as circles.
  if (images()) {
    dot = engine::Sprite::create(ui_, marker ? params_.selected : params_.normal);
  } else {
    auto circle = engine::DrawNode::create();
    engine::Color3B c = marker ? kMarkerColor : kDotColor;
    circle->drawSolidCircle({0, 0}, kDotRadius, {c.r, c.g, c.b, 255});
    // A light rim: the design's dark-blue dot is lost on the hall's dark panels.
    auto rim = engine::DrawNode::create();
    rim->drawSolidCircle({0, 0}, kDotRadius + kRimWidth, {kRimColor.r, kRimColor.g, kRimColor.b, 255});
    circle->addChild(rim, -1);
    dot = circle;
  }
  // The gallery's check measures marks so named against what is behind them.
  dot->setName("page_mark");
  return dot;
}

// Centres the row: with a width of 800 from x 0, three dots and a spacing of 50, first is (800 -
// 100) / 2 = 350, so the dots stand at 350, 400 and 450.
engine::Vec2 ZxrPageView::dotPosition(int i, int n) const {
  const float first = rect_.origin.x + (rect_.size.width - float(n - 1) * space_) / 2;
  const float y = pageIndexPosY_.value_or(rect_.origin.y + params_.padding[3] / 2);
  return {first + float(i - 1) * space_, y};
}

ZxrPageView& ZxrPageView::onTouch(Listener listener) {
  listener_ = std::move(listener);
  return *this;
}

void ZxrPageView::setPageIndexVisible(bool visible) {
  dotNode_->setVisible(visible);
  marker_->setVisible(visible);
}

ZxrPageView& ZxrPageView::setTouchType(bool onContentOnly) {
  // The engine's view tells content from empty space itself; its size stays.
  inner_->setTouchOnContent(onContentOnly);
  return *this;
}

// The pointers do not own the nodes, and a reload removes them, so fetch them again after it.
std::vector<engine::Node*> ZxrPageView::dots() const {
  std::vector<engine::Node*> out;
  for (const auto& c : dotNode_->getChildren()) out.push_back(c.get());
  return out;
}

void ZxrPageView::onEvent(engine::PagedItemView& sender, const engine::PagedItemEvent& event) {
  if (event.name == "reload") {
    pageCountOld_ = event.pageCount;
    dotNode_->removeAllChildren();
    for (int i = 1; i <= event.pageCount; ++i) {
      auto dot = makeDot(false);
      dot->setPosition(dotPosition(i, event.pageCount));
      dotNode_->addChild(dot, 5);
    }
    // A slide still running would carry the marker away from its new place.
    marker_->stopAllActions();
    marker_->setPosition(dotPosition(event.currentPage, pageCountOld_));
  } else if (event.name == "pageChange") {
    marker_->stopAllActions();
    marker_->runAction(engine::MoveTo::create(kMarkerSeconds, dotPosition(event.currentPage, pageCountOld_)));
  }
  if (listener_) {
    // The copy keeps the callable alive if the listener calls onTouch and replaces itself.
    auto fn = listener_;
    fn(sender, event);
  }
}

}  // namespace hall
