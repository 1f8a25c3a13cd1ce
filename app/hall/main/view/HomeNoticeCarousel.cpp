/*
 * Shows configured pictures one at a time by moving a strip behind a clipping window, on a timer
 * or by swipe, and turns a tap into a request to enter or update a game. setLeftNotice() builds
 * the nodes and starts the input, so it comes first. Timer ticks and swipes both end in slide(),
 * share noticeIndex_ as the current picture, and hold autoPlay_ or handPlay_ until their slide has
 * finished. A rebuild raises the generation, which makes callbacks of older slides do nothing.
 */
#include "app/hall/main/view/HomeNoticeCarousel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/assetmgr/UpdateController.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/main/model/RoomData.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Widget.h"

namespace hall {

engine::Value HomeNoticeCarousel::noticeRows(ConfigUtil& design) {
  engine::Value out = engine::Value::list();
  auto table = design.designTable("VjoNoticeCfg");
  if (!table || !*table || !(**table).isRecord()) return out;
  std::vector<std::pair<long long, const engine::Value*>> keyed;
  for (const auto& field : (**table).asRecord()) {
    char* end = nullptr;
    const long long key = std::strtoll(field.key.c_str(), &end, 10);
    // Skips keys that are not whole numbers: "12" is kept, while "12a" and an empty key are
    // dropped.
    if (end == field.key.c_str() || *end || !field.value.isRecord()) continue;
    keyed.emplace_back(key, &field.value);
  }
  // Sorted as numbers, so row 10 follows row 2; as text it would come first.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, row] : keyed) out.push_back(*row);
  return out;
}

HomeNoticeCarousel::HomeNoticeCarousel(UiFramework& fw, MsgEvent& bus, AppContext* ctx)
    : fw_(fw), bus_(bus), ctx_(ctx) {}

// The timer's callback holds this object's address, so it must not outlive it.
HomeNoticeCarousel::~HomeNoticeCarousel() { stop(); }

void HomeNoticeCarousel::stop() {
  // The flag guards the handle, so calling this twice, or before a timer was started, does
  // nothing.
  if (timerOn_) fw_.director().scheduler().unschedule(timer_);
  timerOn_ = false;
}

void HomeNoticeCarousel::setLeftNotice(engine::Node& panel, engine::Value rows) {
  // Touches go on to the widgets under the panel.
  if (auto* w = dynamic_cast<engine::Widget*>(&panel)) w->setSwallowTouches(false);
  rows_.clear();
  if (rows.isList())
    for (const auto& r : rows.asList())
      if (r.isRecord()) rows_.push_back(r);
  // Raised before the new strip is made, so the end of a slide on the old one cannot touch the new
  // state.
  ++generation_;
  engine::UiContext* ui = fw_.ui();

  auto window = engine::ClippingNode::create(nullptr);
  auto stencil = engine::Node::create();
  stencil->setContentSize({kWindowWidth, kWindowHeight});
  window->setStencil(stencil);
  window->setContentSize({kWindowWidth, kWindowHeight});
  panel.addChild(window);
  strip_ = engine::Node::create();
  window->addChild(strip_);
  dots_ = engine::Node::create();
  dots_->setName(std::string(kPageNode));
  panel.addChild(dots_);
  dotSprites_.clear();
  dotPictures_.clear();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const float k = static_cast<float>(i + 1);
    if (ui) {
      auto picture = engine::Sprite::create(*ui, rows_[i].getString("icon"));
      // Centres picture k in its own slot: x is 116, 348 and 580 for the first three. Moving the
      // strip by -232 brings the second to 116, the middle of the window.
      picture->setPosition((2 * k - 1) * kWindowWidth / 2, kWindowHeight / 2);
      strip_->addChild(picture);
    }
    auto dot = ui ? engine::Sprite::create(*ui, kDotOff) : nullptr;
    if (!dot) continue;
    char name[32];
    std::snprintf(name, sizeof name, "page_sprite_%d", static_cast<int>(i + 1));
    dot->setName(name);
    dot->setAnchorPoint({0, 0});
    dot->setPosition(kDotStep * (k - 1), 0);
    dots_->addChild(dot);
    // The sprite and its picture name are stored together, so one index serves both lists.
    dotSprites_.push_back(dot);
    dotPictures_.emplace_back(kDotOff);
  }
  const float n = static_cast<float>(rows_.size());
  // Three dots start at 116 - 40 - 15 = 61 and stand at 61, 101 and 141.
  dots_->setPosition(kWindowWidth / 2 - 20 * (n - 1) - 15, -45);
  noticeIndex_ = 1;
  setDianState(noticeIndex_);

  // The old listener goes first, or one touch would be handled twice after a rebuild.
  if (listener_) fw_.director().eventDispatcher().removeListener(*listener_);
  listener_ = engine::TouchListener::create();
  listener_->swallowTouches = false;
  listener_->onBegan = [this](const engine::Touch& t) { return onTouchBegan(t); };
  listener_->onEnded = [this](const engine::Touch& t) { onTouchEnded(t); };
  // Held weakly, so the carousel does not keep the panel alive.
  panel_ = panel.shared_from_this();
  fw_.director().eventDispatcher().addListener(listener_, panel);

  stop();
  // A slide cut off by the rebuild no longer clears its flag, and a flag left set would block
  // later slides.
  autoPlay_ = handPlay_ = false;
  timer_ = fw_.director().scheduler().schedule([this](float) { playNoticeEffect(); }, kPeriod);
  timerOn_ = true;
}

void HomeNoticeCarousel::setDianState(int index) {
  for (std::size_t i = 0; i < dotSprites_.size(); ++i) {
    const std::string_view picture = static_cast<int>(i + 1) == index ? kDotOn : kDotOff;
    // Textures are set only for dots that change. An index outside the row turns all dots off.
    if (dotPictures_[i] == picture) continue;
    dotSprites_[i]->setTexture(picture);
    dotPictures_[i] = std::string(picture);
  }
}

std::string HomeNoticeCarousel::dotPicture(int k) const {
  return k >= 1 && k <= static_cast<int>(dotPictures_.size()) ? dotPictures_[k - 1] : std::string();
}

bool HomeNoticeCarousel::hallSceneRunning() const {
  auto* scene = dynamic_cast<SceneBase*>(fw_.director().getRunningScene());
  return scene && scene->getSceneName() == kHallSceneName;
}

void HomeNoticeCarousel::slide(float dx, bool automatic) {
  if (!strip_) return;
  const unsigned gen = generation_;
  strip_->runAction(engine::Sequence::create(
      {engine::MoveBy::create(kSlideSeconds, {dx, 0}), engine::CallFunc::create([this, gen, automatic] {
         // The callback belongs to an older build, whose flags and index have already been reset.
         if (gen != generation_) return;
         if (!automatic) {
           handPlay_ = false;
           return;
         }
         // With three pictures, the tick after the last makes the index 4 and moves the strip to
         // -696. Here both return to the start, before the dots are set.
         if (noticeIndex_ > static_cast<int>(rows_.size())) {
           noticeIndex_ = 1;
           strip_->setPosition(0, strip_->getPosition().y);
         }
         setDianState(noticeIndex_);
         autoPlay_ = false;
       })}));
}

void HomeNoticeCarousel::playNoticeEffect() {
  // A tick that meets a running slide or another scene is dropped, not made up for later; the next
  // chance is one period on.
  if (handPlay_) return;
  if (!hallSceneRunning()) return;
  if (autoPlay_) return;
  autoPlay_ = true;
  ++noticeIndex_;
  slide(-kWindowWidth, true);
}

bool HomeNoticeCarousel::onTouchBegan(const engine::Touch& touch) {
  auto panel = panel_.lock();
  if (!panel) return false;
  // The bounding box is in the parent's coordinates, so the touch is converted to those and not to
  // the panel's own.
  const engine::Vec2 at = panel->getParent() ? panel->getParent()->convertToNodeSpace(touch.location) : touch.location;
  if (!panel->getBoundingBox().contains(at)) return false;
  beginPosX_ = touch.location.x;
  return true;
}

void HomeNoticeCarousel::onTouchEnded(const engine::Touch& touch) {
  if (autoPlay_) return;
  const float d = touch.location.x - beginPosX_;
  // A movement of 29 points is a tap, while 30 is already a swipe. A tap is accepted even during a
  // swipe's slide and then means the picture being moved in.
  if (std::abs(d) < kSwipe) {
    joinNoticeJump();
    return;
  }
  if (handPlay_) return;
  // A finger moving left, from x 200 to 160, gives -40 and so the next picture.
  const int next = d < 0 ? noticeIndex_ + 1 : noticeIndex_ - 1;
  // No wrap under the finger.
  if (next < 1 || next > static_cast<int>(rows_.size())) return;
  noticeIndex_ = next;
  handPlay_ = true;
  slide(d < 0 ? -kWindowWidth : kWindowWidth, false);
  setDianState(noticeIndex_);
}

HomeNoticeCarousel::Check HomeNoticeCarousel::checkPackage(std::int64_t portalId) const {
  // An injected check comes first. Without a context, room data or a package for the portal there
  // is nothing to update, so the game counts as current.
  if (check_) return check_(portalId);
  if (!ctx_ || !ctx_->roomData) return Check::Current;
  const auto package = ctx_->roomData->getPackageIdByPortalId(portalId);
  if (!package) return Check::Current;
  // One run per package: a second tap would start a second download of it.
  for (const auto& run : ctx_->updateRuns)
    if (run && !run->ended() && run->updateGameId() == *package) return Check::Running;
  return UpdateController::create(*ctx_)->updateGame(static_cast<int>(*package), true) ? Check::Started
                                                                                         : Check::Current;
}

void HomeNoticeCarousel::joinNoticeJump() {
  // The index can stand one past the end during an automatic slide, and an empty table has no row
  // at all.
  if (noticeIndex_ < 1 || noticeIndex_ > static_cast<int>(rows_.size())) return;
  const engine::Value row = rows_[noticeIndex_ - 1];
  const std::int64_t game = row.getInt("gameKindType");
  switch (checkPackage(game)) {
    case Check::Running:
      fw_.showToast(kDownloading);
      return;
    case Check::Started:
      fw_.showToast(kUpdateFirst);
      return;
    case Check::Current:
      break;
  }
  // Fast rows send their own node id and option through the update message; other rows enter the
  // game by its id.
  if (row.getInt("isFast") == 1) {
    bus_.sendMsg(MSG_UPDATE_OR_DOWNLOAD_GAME, engine::Value::record({{"nodeId", row.getInt("fastGameKindId")},
                                                                     {"option", row.getInt("option")}}));
  } else {
    bus_.sendMsg(MSG_ENTER_SOME_LAYER,
                 engine::Value::record({{"name", "enterGame"}, {"id", game}, {"lcount", 1}}));
  }
}

}  // namespace hall
