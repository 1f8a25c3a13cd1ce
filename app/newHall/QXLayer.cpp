/*
 * Carries a window from its entry to its removal. Opening puts the optional shade on the parent,
 * sets a start pose and lets an action bring the window to rest; closing lets go of the shade, and
 * both the animated and the plain way out end in finishClose(). The parent owns the shade while
 * the window keeps a weak pointer, and an expired pointer is what allows the next shade. The
 * window itself must be held by a shared_ptr, because opening, closing and the deferred calls take
 * shared or weak references to it.
 */
#include "app/newHall/QXLayer.h"

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/UiFramework.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/event/EventDispatcher.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/UiContext.h"
#include "engine/scene/Director.h"
#include "engine/ui/Layout.h"

namespace hall {

// Cascading opacity lets the FADE entry and exit, which change only the window's own opacity,
// reach its content as well.
QXLayer::QXLayer(UiFramework& fw) : fw_(fw), winSize_(fw.winSize()) {
  setContentSize(winSize_);
  setCascadeOpacityEnabled(true);
}

// Cancels a release pass that is still waiting when the window dies.
QXLayer::~QXLayer() {
  if (releaseSchedule_) fw_.director().scheduler().unschedule(releaseSchedule_);
}

void QXLayer::open(int kind, engine::Node& parent, engine::Vec2 pos, int zOrder, int tag, bool showShade,
                   ShadeTouch touchCallback) {
  if (showShade) startShade(parent, zOrder, kShadeOpacity, std::move(touchCallback));
  setPosition(pos);
  // Each entry sets a displaced start and an action that undoes exactly that. With a 720 high
  // window and pos (0, 0), TOP starts at (0, 720) and moves by -720. NONE and unknown kinds simply
  // stay at pos.
  switch (kind) {
    case ACTION_TYPE_LAYER::SCALE:
      setScale(0.1f);
      runAction(engine::ScaleTo::create(kMoveSeconds, 1.0f));
      break;
    case ACTION_TYPE_LAYER::FADE:
      setOpacity(0);
      runAction(engine::FadeTo::create(kMoveSeconds, 255));
      break;
    case ACTION_TYPE_LAYER::TOP:
      setPosition(pos.x, pos.y + winSize_.height);
      runAction(engine::MoveBy::create(kMoveSeconds, {0, -winSize_.height}));
      break;
    case ACTION_TYPE_LAYER::LEFT:
      setPosition(pos.x - winSize_.width, pos.y);
      runAction(engine::MoveBy::create(kMoveSeconds, {winSize_.width, 0}));
      break;
    case ACTION_TYPE_LAYER::RIGHT:
      setPosition(pos.x + winSize_.width, pos.y);
      runAction(engine::MoveBy::create(kMoveSeconds, {-winSize_.width, 0}));
      break;
    default:
      break;
  }
  parent.addChild(shared_from_this(), zOrder, tag);
}

void QXLayer::close(std::optional<int> kind) {
  fw_.sound().playSound(GAME_SOUND_CLOSE);
  // Whether a kind was given decides this, not which one: close() drops the shade at once, while
  // close(NONE) fades it although the window has no exit animation.
  removeShade(kind.has_value());
  std::weak_ptr<engine::Node> weak = weak_from_this();
  // The callback holds the window weakly, since the window's own action would otherwise keep it
  // alive. Locking first makes the captured this valid for the whole of finishClose().
  auto done = engine::CallFunc::create([this, weak] {
    if (auto self = weak.lock()) finishClose();
  });
  std::shared_ptr<engine::FiniteTimeAction> exit;
  // The moves are relative and leave by the edge the matching entry came from. SCALE uses the
  // shorter kShrinkSeconds, so it ends before the shade's fade does.
  switch (kind.value_or(ACTION_TYPE_LAYER::NONE)) {
    case ACTION_TYPE_LAYER::SCALE: exit = engine::ScaleTo::create(kShrinkSeconds, 0.1f); break;
    case ACTION_TYPE_LAYER::FADE: exit = engine::FadeTo::create(kMoveSeconds, 0); break;
    case ACTION_TYPE_LAYER::TOP: exit = engine::MoveBy::create(kMoveSeconds, {0, winSize_.height}); break;
    case ACTION_TYPE_LAYER::LEFT: exit = engine::MoveBy::create(kMoveSeconds, {-winSize_.width, 0}); break;
    case ACTION_TYPE_LAYER::RIGHT: exit = engine::MoveBy::create(kMoveSeconds, {winSize_.width, 0}); break;
    default: break;
  }
  if (exit) {
    runAction(engine::Sequence::create({exit, done}));
  } else {
    // Waiting a frame keeps the window attached until the caller, often a handler inside the
    // window, has returned.
    fw_.director().scheduler().nextFrame([weak, this] {
      if (auto self = weak.lock()) finishClose();
    });
  }
}

void QXLayer::finishClose() {
  // closeFunc() may drop the last outside reference or detach the window itself, hence the extra
  // reference here and the parent check after it.
  auto keep = shared_from_this();
  closeFunc();
  if (getParent()) Node::removeFromParent(true);
}

// Returns null without a UiContext, and both callers then go on without a shade.
std::shared_ptr<engine::Layout> QXLayer::makeShade(int opacity) {
  engine::UiContext* ui = fw_.ui();
  if (!ui) return nullptr;
  auto shade = engine::Layout::create(*ui);
  shade->setBackGroundColorType(engine::BackGroundColorType::Solid);
  shade->setBackGroundColor({0, 0, 0});
  shade->setContentSize(winSize_);
  // Clamped before narrowing: 300 becomes 255, where a bare cast to eight bits would wrap to 44.
  shade->setOpacity(static_cast<std::uint8_t>(std::clamp(opacity, 0, 255)));
  // Touch is enabled so that the panel takes the taps that would otherwise reach the parent's
  // controls below.
  shade->setTouchEnabled(true);
  return shade;
}

// The hall screen squeezes itself into a wide window: a shade on it spans
// the window only when it is as much larger as the screen is squeezed.
void QXLayer::coverParent(engine::Node& shade, const engine::Node& parent) const {
  const float sx = parent.getScaleX(), sy = parent.getScaleY();
  // With a parent scaled by 0.8 in height, 720 / 0.8 gives 900, which appears as 720 again. A zero
  // or negative scale keeps the plain window size and avoids the division.
  if (sx > 0 && sy > 0) shade.setContentSize({winSize_.width / sx, winSize_.height / sy});
}

void QXLayer::startShade(engine::Node& parent, int zOrder, int opacity, ShadeTouch touchCallback) {
  // A shade that is still held stays as it is; the new opacity and callback are dropped.
  if (!colorLayer_.expired()) return;
  // Created fully transparent so that the fade below has somewhere to start.
  auto shade = makeShade(0);
  if (!shade) return;
  coverParent(*shade, parent);
  parent.addChild(shade, zOrder - 1);
  shade->runAction(engine::FadeTo::create(kShadeSeconds, static_cast<std::uint8_t>(std::clamp(opacity, 0, 255))));
  if (touchCallback) shade->addTouchEventListener(std::move(touchCallback));
  colorLayer_ = shade;
}

// Like startShade(), but at its final opacity from the first frame and answering completed clicks
// instead of raw touch events.
void QXLayer::quicklyShade(engine::Node& parent, int zOrder, int opacity, std::function<void()> clickCallback) {
  if (!colorLayer_.expired()) return;
  auto shade = makeShade(opacity);
  if (!shade) return;
  coverParent(*shade, parent);
  parent.addChild(shade, zOrder - 1);
  if (clickCallback) shade->addClickEventListener([cb = std::move(clickCallback)](engine::Widget&) { cb(); });
  colorLayer_ = shade;
}

void QXLayer::removeShade(bool animated) {
  auto shade = colorLayer_.lock();
  // Forgotten before the fade begins, so getShade() is null at once and a new shade can be started
  // while the old one is still fading on the parent.
  colorLayer_.reset();
  if (!shade) return;
  if (!animated) {
    if (shade->getParent()) shade->removeFromParent(true);
    return;
  }
  // The shade runs this sequence itself, so a strong reference in the callback would form a cycle.
  // The parent check covers a shade taken off before the fade ended.
  std::weak_ptr<engine::Node> weak = shade;
  shade->runAction(engine::Sequence::create({engine::FadeTo::create(kShadeSeconds, 0), engine::CallFunc::create([weak] {
                                               auto s = weak.lock();
                                               if (s && s->getParent()) s->removeFromParent(true);
                                             })}));
}

void QXLayer::removeFromParent() {
  removeShade(false);
  // The qualified name reaches the base version; an unqualified call would recurse into this
  // method.
  if (getParent()) Node::removeFromParent(true);
}

void QXLayer::setBackGroundImage(std::string_view file) {
  engine::UiContext* ui = fw_.ui();
  if (!ui) return;
  auto sprite = engine::Sprite::create(*ui, file);
  engine::Size visible = fw_.director().getVisibleSize();
  engine::Size s = sprite->getContentSize();
  sprite->setPosition(visible.width / 2, visible.height / 2);
  // Each axis is stretched on its own, so the picture fills the view even if its proportions
  // change: 640x720 in a 1280x720 view gets scales 2 and 1. An empty picture is left unscaled to
  // avoid dividing by zero.
  if (s.width > 0 && s.height > 0) sprite->setScale(visible.width / s.width, visible.height / s.height);
  sprite->setName(std::string(kBackGroundName));
  // z -1 puts the picture behind content added at the default z of 0.
  addChild(sprite, -1);
}

void QXLayer::modifyBackGroundImage(std::string_view file) {
  // Finds the sprite by the name setBackGroundImage() gave it; without one nothing happens.
  if (auto* sprite = dynamic_cast<engine::Sprite*>(getChildByName(kBackGroundName))) (void)sprite->setTexture(file);
}

// The factor from a design width to the visible width: 640 in a 1280 view gives 2. A design width
// of 0 gives 1 instead of a division by zero.
float QXLayer::getRealScaleX(float designWidth) const {
  return designWidth ? fw_.director().getVisibleSize().width / designWidth : 1;
}

float QXLayer::getRealScaleY(float designHeight) const {
  return designHeight ? fw_.director().getVisibleSize().height / designHeight : 1;
}

bool QXLayer::switchToLayoutControl(engine::Node& root, std::string_view name,
                                    const std::shared_ptr<engine::Node>& newControl) {
  // A node of that name that is not a Widget counts as not found, and root is then left unchanged.
  auto* found = dynamic_cast<engine::Widget*>(root.findDescendant(name));
  if (!found || !newControl) return false;
  newControl->setPosition(found->getPosition());
  newControl->setTag(found->getTag());
  newControl->setScale(found->getScaleX(), found->getScaleY());
  newControl->setAnchorPoint(found->getAnchorPoint());
  root.addChild(newControl, found->getLocalZOrder());
  return true;
}

void QXLayer::releaseUnusedRes() {
  // The handle doubles as the pending flag, so repeated requests before the next frame share one
  // pass.
  if (releaseSchedule_) return;
  std::weak_ptr<engine::Node> weak = weak_from_this();
  releaseSchedule_ = fw_.director().scheduler().scheduleOnce(
      [weak, this](float dt) {
        if (auto self = weak.lock()) releaseGameRes(dt);
      },
      0);
}

void QXLayer::releaseGameRes(float /*elapsed*/) {
  if (engine::UiContext* ui = fw_.ui()) {
    ui->armatures.removeAll();
    ui->frames.removeUnusedSpriteFrames();
    ui->textures.removeUnusedTextures();
  }
  // Clearing the handle allows a later request to schedule again. A direct call while a pass is
  // waiting also cancels that pass.
  if (releaseSchedule_) fw_.director().scheduler().unschedule(releaseSchedule_);
  releaseSchedule_ = {};
}

void QXLayer::enableKeyboard() {
  auto listener = engine::KeyboardListener::create();
  listener->onKeyReleased = [](engine::KeyCode key) {
    if (key == engine::KeyCode::Back) engine::log::print("QXLayer: back key on a window, nothing to do");
  };
  fw_.director().eventDispatcher().addListener(listener, *this);
}

}  // namespace hall
