/*
 * Drives two separate displays on the running scene. The banner side is a rotating queue: a check
 * takes the head of the store's list, plays or skips it, and puts it back with one turn less or
 * drops it; a finished banner asks for the next check over the bus. The bar side hangs timed bars
 * under one area node, which is rebuilt when the scene changes. Neither side owns the scene, so
 * the area is held weakly and looked up again at each use.
 */
#include "app/hall/horseLamp/control/RNoticeController.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/hall/base/ui/RollNotice.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/horseLamp/view/horseLampUI.h"
#include "app/hall/notice/model/Notice.h"
#include "app/hall/notice/control/NoticeController.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace hall {
namespace {

struct SceneRow {
  std::string_view name;
  std::int64_t id;
};

// Two classes may share an id: a notice for 500001 plays in both HappyCowGameScene and
// CowGameScene. TotalScene has the id 0, so an unknown class must be reported as no value, not as
// 0.
constexpr std::array kOpenSceneTypeMap{
    SceneRow{"TotalScene", 0},
    SceneRow{"CrazyCowEntrance", 500000},
    SceneRow{"HappyCowGameScene", 500001},
    SceneRow{"CowGameScene", 500001},
    SceneRow{"LandLord", 100000},
    SceneRow{"LandGameMainScene", 100001},
    SceneRow{"FishingEntranceScene", 200000},
    SceneRow{"FishingScene", 200001},
    SceneRow{"FivepieceEntranceScene", 700000},
    SceneRow{"FivepieceScene", 700001},
    SceneRow{"MJEntranceScene", 411000},
    SceneRow{"CCMJMainScene", 400001},
};

// A count of 0, or none, is one turn.
double turnsLeft(const Bulletin& notice) {
  const engine::Value& v = notice.getPlayFrequence();
  return v.isNumber() ? v.asDouble() : 0;
}

// A whole result is stored as an integer and a fraction is kept: 3 becomes 2, 2.5 becomes 1.5.
// onCheckRollNotice lets this run only with more than one turn left, so the stored count stays
// above 0.
void countDown(Bulletin& notice) {
  const double left = turnsLeft(notice) - 1;
  if (left == static_cast<double>(static_cast<std::int64_t>(left)))
    notice.setPlayFrequence(engine::Value(static_cast<std::int64_t>(left)));
  else
    notice.setPlayFrequence(engine::Value(left));
}

engine::Size noticeSize(engine::Node& notice) {
  if (auto* bar = dynamic_cast<RollNotice*>(&notice)) return bar->getNoticeSize();
  return notice.getContentSize();
}

// A missing or short list gives no colour, and the bar keeps its own. Parts are clamped before
// narrowing, which would otherwise wrap: [300, -5, "x"] gives 255, 0, 0.
std::optional<engine::Color3B> colourOf(const engine::Value* v) {
  if (!v || !v->isList() || v->size() < 3) return std::nullopt;
  auto part = [&](std::size_t i) {
    const engine::Value& c = v->at(i);
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(c.isNumber() ? c.asInt() : 0, 0, 255));
  };
  return engine::Color3B{part(0), part(1), part(2)};
}

}  // namespace

std::optional<std::int64_t> RollNoticeController::sceneIdOf(std::string_view sceneClass) {
  for (const SceneRow& row : kOpenSceneTypeMap)
    if (row.name == sceneClass) return row.id;
  return std::nullopt;
}

RollNoticeController::RollNoticeController(engine::Director& director, UiFramework& fw, MsgEvent& bus,
                                           GlobalControllers& globals)
    : director_(director), fw_(fw), bus_(bus), globals_(globals) {}

RollNoticeController::~RollNoticeController() {
  // Both callbacks capture this, so neither may stay scheduled.
  director_.scheduler().unschedule(timer_);
  director_.scheduler().unschedule(followUp_);
}

void RollNoticeController::start() {
  if (std::exchange(started_, true)) return;
  timer_ = director_.scheduler().schedule([this](float) { onCheckRollNotice(); }, kCheckSeconds);
  bus_.addMsgCallBack(busOwner_, MSG_SHOW_HORSELAMP_DLG,
                          [this](std::string_view, const MsgArgs&) { onCheckRollNotice(); });
}

engine::Scene* RollNoticeController::runningScene() const {
  return director_.getRunningScene();
}

void RollNoticeController::onCheckRollNotice() {
  BulletinController* store = globals_.GlobalBulletinController.get();
  if (!store || store->getRollNoticeList().empty()) return;
  engine::Scene* scene = runningScene();
  const std::string_view sceneClass = classNameOf(scene);
  // Login and update scenes leave the queue for the hall.
  if (!sceneIdOf(sceneClass)) return;
  // Read before the count changes. A notice with 2 turns goes back with 1, and on its next turn it
  // is dropped.
  const bool more = turnsLeft(*store->getRollNoticeList().front()) > 1;
  if (!isShowHorseLamp(sceneClass)) {
    auto& list = store->getRollNoticeList();
    // Holds the notice across the erase, which gives up the list's own reference.
    std::shared_ptr<Bulletin> head = list.front();
    list.erase(list.begin());
    if (more) {
      countDown(*head);
      list.push_back(std::move(head));
    }
    return;
  }
  isPlayHorseEffect(!more);
}

bool RollNoticeController::isShowHorseLamp(std::string_view sceneClass) const {
  BulletinController* store = globals_.GlobalBulletinController.get();
  std::optional<std::int64_t> id = sceneIdOf(sceneClass);
  if (!store || store->getRollNoticeList().empty() || !id) return false;
  const engine::Value& games = store->getRollNoticeList().front()->getGameList();
  // A notice without a list of games matches no scene, so it uses up its turns unseen.
  if (!games.isList()) return false;
  for (const engine::Value& g : games.asList())
    if (g.isNumber() && g.asDouble() == static_cast<double>(*id)) return true;
  return false;
}

void RollNoticeController::isPlayHorseEffect(bool remove) {
  BulletinController* store = globals_.GlobalBulletinController.get();
  engine::Scene* scene = runningScene();
  if (!store || store->getRollNoticeList().empty() || !scene) return;
  // Leaves before the queue is touched: a head waiting behind a running banner loses no turn,
  // unlike one skipped for its scene.
  if (scene->getChildByTag(kBannerTag)) return;
  auto& list = store->getRollNoticeList();
  std::shared_ptr<Bulletin> head = list.front();
  auto banner = HorseLampUI::create(fw_, *head, [this] {
    BulletinController* s = globals_.GlobalBulletinController.get();
    if (!s || s->getRollNoticeList().empty()) return;
    // Not the banner's: it is gone when this runs.
    director_.scheduler().unschedule(followUp_);
    // Brings the next check about 1 s after a banner ends instead of waiting for the 2 s timer;
    // cancelling the earlier one leaves a single follow-up pending.
    followUp_ =
        director_.scheduler().scheduleOnce([this](float) { bus_.sendMsg(MSG_SHOW_HORSELAMP_DLG); }, kFollowUpSeconds);
  });
  scene->addChild(banner, kBannerZOrder, kBannerTag);
  list.erase(list.begin());
  if (!remove) {
    countDown(*head);
    list.push_back(std::move(head));
  }
}

void RollNoticeController::addGameNotice(std::shared_ptr<engine::Node> notice, std::optional<double> seconds) {
  if (!notice) return;
  setRootNode();
  addToRootNode(std::move(notice), seconds);
}

void RollNoticeController::setRootNode() {
  engine::Scene* scene = runningScene();
  if (!scene) return;
  auto areaScene = areaScene_.lock();
  // The lock proves the remembered scene is still alive, so a new scene at a reused address can't
  // pass for it.
  if (areaScene && areaScene.get() == scene && !root_.expired()) return;
  if (auto old = root_.lock()) old->removeFromParent();
  auto root = std::make_shared<engine::Node>();
  // The origin is the window's top edge, so bars start just out of sight above it.
  root->setPosition(0, fw_.winSize().height);
  scene->addChild(root, kAreaZOrder);
  root_ = root;
  *placed_ = 0;
  areaScene_ = std::static_pointer_cast<engine::Node>(scene->shared_from_this());
}

void RollNoticeController::addToRootNode(std::shared_ptr<engine::Node> notice, std::optional<double> seconds) {
  std::shared_ptr<engine::Node> root = root_.lock();
  if (!root) return;
  // Slots count from the area's last empty moment, so a new bar never lands
  // on one still shown.
  if (root->getChildren().empty()) *placed_ = 0;
  // With three bars placed and the first already gone, the next takes slot 3 at y 180; counting
  // children would give 120, on top of the third.
  const float n = static_cast<float>((*placed_)++);
  const float height = noticeSize(*notice).height;
  notice->setPosition(0, kNoticeSpacing * n);
  root->addChild(notice);
  // The whole area moves, so older bars are pushed down: with bars 60 high, three calls lower it
  // by 180 and the newest ends just under the top edge.
  root->runAction(engine::MoveBy::create(kSlideSeconds, {0, -height}));
  engine::Node* raw = notice.get();
  engine::Node* area = root.get();
  const float winHeight = fw_.winSize().height;
  std::shared_ptr<int> placed = placed_;
  notice->runAction(engine::Sequence::create(
      {engine::DelayTime::create(seconds.value_or(kDefaultShowSeconds)),
       engine::Spawn::create({engine::MoveBy::create(kFadeSeconds, {0, height}), engine::FadeTo::create(kFadeSeconds, 0)}),
       engine::CallFunc::create([raw, area, winHeight, placed] {
         // A spent bar goes; an empty area starts again at the top.
         raw->removeFromParent();
         if (area->getChildren().empty()) {
           // An unfinished slide would otherwise carry the area on down from its reset position.
           area->stopAllActions();
           area->setPosition(0, winHeight);
           *placed = 0;
         }
       })}));
}

std::shared_ptr<RollNotice> RollNoticeController::makeNotice(const engine::Value& description) {
  auto bar = RollNotice::create(fw_, description.getString("content"));
  if (auto colour = colourOf(description.find("bgColor"))) bar->setBgColor(*colour);
  if (auto colour = colourOf(description.find("fontColor"))) bar->setFontColor(*colour);
  if (const engine::Value* size = description.find("fontsize"); size && size->isNumber())
    bar->setFontSize(static_cast<float>(size->asDouble()));
  // Slots give a bar's lower left corner, as addToRootNode assumes when it slides by the full
  // height.
  bar->setAnchorPoint({0, 0});
  return bar;
}

// started_ stays true, so a later start() doesn't put the listener back, and a banner's follow-up
// message no longer leads to a check here.
void RollNoticeController::onDestory() { (void)bus_.removeMsgCallBack(busOwner_, MSG_SHOW_HORSELAMP_DLG); }

}  // namespace hall
