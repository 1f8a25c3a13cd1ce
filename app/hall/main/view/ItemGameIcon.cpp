/*
 * Shows one game as a tile and decides, on a tap or on a fast entry request from the bus, whether
 * to update its package, enter it or refuse with a toast. Outside work goes through the service
 * functions and the bus. Once an update starts, progress messages move the bar, and the final one
 * resets the tile and may enter the game or the requested room. The download status, the
 * pending-room flag and the shared entry flag carry the state between those messages. The sub-tile
 * reuses the base's nodes but subscribes to nothing.
 */
#include "app/hall/main/view/ItemGameIcon.h"

#include <charconv>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/assetmgr/UpdateController.h"
#include "app/assetmgr/main/view/PackageProgressView.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/toolkit/ToolKitProduct.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/main/control/RoomTotalController.h"
#include "app/hall/main/model/RoomData.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"
#include "engine/nodes/UiContext.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"

namespace hall {

namespace {

constexpr std::string_view kHallScene = "TotalScene";

// The bar and its label stand in the lower part of the tile's main panel.
constexpr float kSmallBarY = 62, kBigBarY = 96;

// Converts two opposite corners and orders them, so a mirrored node still gets a positive size:
// corners (300, 50) and (200, 150) give origin (200, 50) and size 100 by 100.
engine::Rect worldBox(const engine::Node& n) {
  const engine::Size s = n.getContentSize();
  const engine::Vec2 a = n.convertToWorldSpace({0, 0}), b = n.convertToWorldSpace({s.width, s.height});
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
}

// The node's box together with its shown children's, in screen space.
engine::Rect boxWithChildren(const engine::Node& n) {
  engine::Rect r = worldBox(n);
  for (const auto& child : n.getChildren()) {
    // A hidden child is skipped with its whole subtree, so it cannot widen the touch area.
    if (!child->isVisible()) continue;
    const engine::Rect c = boxWithChildren(*child);
    // Without this, a child with no extent would still stretch the box to the point where it
    // stands.
    if (c.size.width <= 0 && c.size.height <= 0) continue;
    const float x0 = std::min(r.origin.x, c.origin.x), y0 = std::min(r.origin.y, c.origin.y);
    // The union of both boxes: with r from 0 to 100 and c from 80 to 130, the new width is 130.
    const float x1 = std::max(r.origin.x + r.size.width, c.origin.x + c.size.width);
    const float y1 = std::max(r.origin.y + r.size.height, c.origin.y + c.size.height);
    r = {{x0, y0}, {x1 - x0, y1 - y0}};
  }
  return r;
}

bool contains(const engine::Rect& r, engine::Vec2 p) {
  return p.x >= r.origin.x && p.x <= r.origin.x + r.size.width && p.y >= r.origin.y && p.y <= r.origin.y + r.size.height;
}

// Gives nothing for a missing key, a value that is not a record, or text that is not wholly a
// number, so callers can tell "no id" from an id of 0.
std::optional<std::int64_t> intField(const engine::Value& record, std::string_view key) {
  const engine::Value* v = record.isRecord() ? record.find(key) : nullptr;
  if (v && v->isNumber()) return v->asInt();
  // The node table writes some ids as text ("funcId": "101101").
  if (v && v->isString() && !v->asString().empty()) {
    std::int64_t n = 0;
    const std::string& t = v->asString();
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // Both tests are needed: the error code catches text without digits and overflow, the end
    // pointer catches a tail. "101101" is taken, "101a" is not.
    if (ec == std::errc() && end == t.data() + t.size()) return n;
  }
  return std::nullopt;
}

// A missing or non-text field gives an empty string, which showFrame takes as "keep the layout's
// image".
std::string textField(const engine::Value& record, std::string_view key) {
  const engine::Value* v = record.isRecord() ? record.find(key) : nullptr;
  return v && v->isString() ? v->asString() : std::string();
}

// A frame the atlases hold; an empty or unknown name keeps the layout's image.
void showFrame(UiFramework* fw, engine::Button* button, const std::string& frame) {
  if (!button || frame.empty() || !fw || !fw->ui() || !fw->ui()->frames.contains(frame)) return;
  (void)button->loadTextureNormal(frame, engine::ImageSource::Frame);
}

}  // namespace

// ---- the program's services -------------------------------------------------

GameIconServices GameIconServices::from(AppContext& ctx) {
  GameIconServices s;
  // The functions below keep this pointer and look up the room data and the design when called, so
  // those may be set later. The context must outlive every tile built from it.
  AppContext* c = &ctx;
  s.bus = &ctx.bus;
  s.fw = ctx.uiFramework.get();
  // A pointer to one flag in the context, shared by all tiles made from it; see onStartUpdate for
  // its use.
  s.entryFlag = &ctx.g_entry;
  s.updateGameOn = ctx.conf.UPDATE_GAME;
  s.toast = [c](std::string_view text) { c->showToast(text); };
  s.hasEntryPath = [c](std::int64_t id) {
    auto path = c->roomData ? c->roomData->getEnterScenePath(id) : std::nullopt;
    return path && !path->empty();
  };
  s.packageOf = [c](std::int64_t id) {
    return c->roomData ? c->roomData->getPackageIdByPortalId(id) : std::nullopt;
  };
  s.isGameExist = [c](std::int64_t id) { return c->roomData && c->roomData->isGameExist(id); };
  s.isGameUp2Date = [c](std::int64_t id) { return c->roomData && c->roomData->isGameUp2Date(id); };
  s.childrenOf = [c](std::int64_t id) {
    std::vector<const engine::Value*> out;
    if (c->roomData)
      for (engine::Value* v : c->roomData->getChildrenByGameId(id)) out.push_back(v);
    return out;
  };
  s.nodeOf = [c](std::int64_t id) -> const engine::Value* { return c->design ? c->design->fromFunction(id) : nullptr; };
  s.rootOf = [c](std::int64_t id) -> std::optional<std::int64_t> {
    return c->design ? ToolKitProduct::getRootFuncid(*c->design, id) : std::nullopt;
  };
  s.roomTypeOf = [c](std::int64_t atom) {
    return c->roomData ? c->roomData->getRoomTypeById(atom) : std::nullopt;
  };
  s.reqEnterScene = [c](std::int64_t atom) {
    if (c->roomTotal) c->roomTotal->getInstance().reqEnterScene(atom);
  };
  // The result tells the tile whether an update is under way; on false the callers enter at once.
  s.startUpdate = [c](std::int64_t packageId) {
    return UpdateController::create(*c)->updateGame(static_cast<int>(packageId), true);
  };
  // The desktop build has no reachability probe: always Wi-Fi.
  s.networkStatus = [] { return 1; };
  return s;
}

// ---- building ------------------------------------------------------------------

ItemGameIcon::ItemGameIcon(GameIconServices services, engine::Value record, int type)
    : s_(std::move(services)), record_(std::move(record)), type_(type == kBig ? kBig : kSmall) {
  setName("ItemGameIcon");
  // With updates switched off the tile starts as current, so a tap enters without trying a
  // download.
  status_ = s_.updateGameOn ? kIdle : kCurrent;
  gameKindType_ = intField(record_, "id").value_or(0);
  if (s_.bus) {
    s_.bus->addMsgCallBack(owner_, MSG_GAME_UPDATE_PROGRESS, [this](std::string_view, const MsgArgs& a) {
      // The arguments are a package id and a value; a message of another shape is ignored.
      if (a.size() >= 2 && a[0].isNumber() && a[1].isNumber()) onGameUpdateProgress(a[0].asInt(), a[1].asDouble());
    });
    s_.bus->addMsgCallBack(owner_, MSG_STOP_DOWNLOAD, [this](std::string_view, const MsgArgs&) { onLobbyReconnectStart(); });
    s_.bus->addMsgCallBack(owner_, MSG_REQ_DOWANLOADSTATE, [this](std::string_view, const MsgArgs& a) {
      if (!a.empty() && a[0].isNumber()) getDownloadStatus(a[0].asInt());
    });
  }
  // Must run before updateViews, which fills the nodes found here.
  setupViews(type_);
  if (s_.bus) {
    s_.bus->addMsgCallBack(owner_, MSG_SHOW_HIDE_LOBBY, [this](std::string_view, const MsgArgs&) { onShowOrHideLobby(); });
    s_.bus->addMsgCallBack(owner_, MSG_UPDATE_OR_DOWNLOAD_GAME, [this](std::string_view, const MsgArgs& a) {
      onUpdateOrDownLoadGame(a.empty() ? engine::Value() : a[0]);
    });
    // Tells onCleanup that there are subscriptions to remove.
    listening_ = true;
  }
  updateViews(type_);
}

// Used by the sub-tile: it stores the services but builds no layout and subscribes to nothing,
// leaving both to the derived constructor.
ItemGameIcon::ItemGameIcon(GameIconServices services, SubTile) : s_(std::move(services)) {}

ItemGameIcon::~ItemGameIcon() {
  *alive_ = false;
  // The listener's callbacks hold a bare pointer to this tile, so it has to leave the dispatcher
  // before the tile is gone.
  if (touch_ && touch_->isRegistered() && s_.fw) s_.fw->director().eventDispatcher().removeListener(*touch_);
}

void ItemGameIcon::setupViews(int type) {
  if (!s_.fw) return;
  layout_ = s_.fw->adapter().createNode(type == kBig ? kBigLayout : kSmallLayout);
  if (!layout_) return;
  addChild(layout_);
  setContentSize(layout_->getContentSize());
  name_ = dynamic_cast<engine::Text*>(node("label_name"));
  icon_ = dynamic_cast<engine::Button*>(node("btn_icon"));
  main_ = node("layout_main");
  // The button lets touches through because the tile's own listener, added next, decides what
  // counts as a tap.
  if (icon_) icon_->setSwallowTouches(false);
  installTouch();
  if (auto* serie = node("layout_serie")) serie->setVisible(false);
  // The hint picture appears just for a record without an id.
  if (auto* hint = node("img_tishi")) hint->setVisible(!intField(record_, "id"));
  for (int n = 1; n <= 9; ++n)
    if (auto* img = node("img_" + std::to_string(n))) img->setVisible(false);
  s_.fw->adapter().adapter(layout_.get(), {}, false);
}

// A game set shows up to nine of its children's icons on a panel; any other entry shows its own
// icon, the big or the small one by type. The name is set in both cases.
void ItemGameIcon::updateViews(int type) {
  auto* serie = node("layout_serie");
  if (intField(record_, "entryType") == kGameSet) {
    if (serie) serie->setVisible(true);
    std::vector<const engine::Value*> children = s_.childrenOf ? s_.childrenOf(gameKindType_) : std::vector<const engine::Value*>{};
    for (int n = 1; n <= 9; ++n) {
      auto* img = node("img_" + std::to_string(n));
      if (!img) continue;
      // Pictures count from 1 and children from 0: with four children, img_1 to img_4 are shown
      // and the rest hidden.
      const bool has = static_cast<std::size_t>(n) <= children.size();
      img->setVisible(has);
      if (!has) continue;
      const std::string frame = textField(*children[n - 1], "iconName");
      if (auto* view = dynamic_cast<engine::ImageView*>(img);
          view && !frame.empty() && s_.fw && s_.fw->ui() && s_.fw->ui()->frames.contains(frame)) {
        // The child's icon takes the slot's size on the panel.
        const engine::Size slot = view->getContentSize();
        // Measured before the new picture is loaded, since the content size is read again
        // afterwards as the icon's. A slot of 80 by 80 at scale 0.5 shows 40; an icon of 160 by
        // 120 then gets scale 40 / 160 = 0.25 and appears as 40 by 30.
        const float shown = std::min(slot.width * view->getScaleX(), slot.height * view->getScaleY());
        view->loadTexture(frame, engine::ImageSource::Frame);
        const engine::Size icon = view->getContentSize();
        if (icon.width > 0 && icon.height > 0) view->setScale(shown / std::max(icon.width, icon.height));
      }
    }
  } else {
    if (serie) serie->setVisible(false);
    showFrame(s_.fw, icon_, textField(record_, type == kBig ? "bigIconName" : "iconName"));
  }
  if (name_) name_->setString(textField(record_, "name"));
}

void ItemGameIcon::installTouch() {
  if (!icon_ || !s_.fw) return;
  touch_ = engine::TouchListener::create();
  touch_->swallowTouches = false;
  touch_->onBegan = [this](const engine::Touch& t) {
    // A touch is followed only if it begins on the icon or one of its visible children.
    if (!icon_ || !contains(boxWithChildren(*icon_), t.location)) return false;
    touchStart_ = t.location;
    touchDistance_ = 0;
    return true;
  };
  touch_->onMoved = [this](const engine::Touch& t) {
    const engine::Vec2 d = t.location - touchStart_;
    touchDistance_ = std::sqrt(d.x * d.x + d.y * d.y);
  };
  touch_->onEnded = [this](const engine::Touch& t) {
    const engine::Vec2 d = t.location - touchStart_;
    touchDistance_ = std::sqrt(d.x * d.x + d.y * d.y);
    // The distance is the straight line from start to end, so a finger that wanders off and comes
    // back still taps. An offset of (3, 4) counts as 5.
    if (touchDistance_ < kTapSlack) onTouchCallback();
  };
  s_.fw->director().eventDispatcher().addListener(touch_, *icon_);
}

void ItemGameIcon::setTouchable(bool on) {
  if (touch_) touch_->enabled = on;
}

// Drops the bus subscriptions when the node is cleaned up; the flag makes a second call skip the
// removal.
void ItemGameIcon::onCleanup() {
  if (listening_ && s_.bus) {
    for (auto name : {MSG_GAME_UPDATE_PROGRESS, MSG_STOP_DOWNLOAD, MSG_REQ_DOWANLOADSTATE, MSG_SHOW_HIDE_LOBBY,
                      MSG_UPDATE_OR_DOWNLOAD_GAME})
      (void)s_.bus->removeMsgCallBack(owner_, name);
    listening_ = false;
  }
  engine::Node::onCleanup();
}

// ---- helpers --------------------------------------------------------------------

void ItemGameIcon::toast(std::string_view text) const {
  if (s_.toast) s_.toast(text);
}

std::string ItemGameIcon::str(std::int64_t id, std::string_view fallback) const {
  return s_.fw ? s_.fw->STR(id, 1, fallback) : std::string(fallback);
}

std::optional<std::int64_t> ItemGameIcon::packageId() const {
  return s_.packageOf ? s_.packageOf(gameKindType_) : std::nullopt;
}

// False without a framework, without a running scene, or for a scene that is not a SceneBase.
bool ItemGameIcon::hallSceneRunning() const {
  if (!s_.fw) return false;
  auto* scene = dynamic_cast<SceneBase*>(s_.fw->director().getRunningScene());
  return scene && scene->getSceneName() == kHallScene;
}

// The first test also guards the framework pointer used by the second.
bool ItemGameIcon::hallSceneWithOneView() const { return hallSceneRunning() && s_.fw->viewCount() == 1; }

// Cuts the fraction and pads to two places: 99.9 gives "99%" and 7.5 gives " 7%".
std::string ItemGameIcon::percentLabel(double value) {
  char text[16];
  std::snprintf(text, sizeof text, "%2d%%", static_cast<int>(std::trunc(value)));
  return text;
}

int ItemGameIcon::getNetworkStatus() const { return s_.networkStatus ? s_.networkStatus() : 1; }

// ---- tap and download --------------------------------------------------------------

void ItemGameIcon::onTouchCallback() {
  // A set has no entry path or package check of its own here; it goes straight to the navigation.
  if (intField(record_, "entryType") == kGameSet) {
    enterGame();
    return;
  }
  if (!s_.hasEntryPath || !s_.hasEntryPath(gameKindType_)) {
    toast(str(64, kComingSoon));
    return;
  }
  // Asked anew on each tap, because the stored status returns to idle after a finished update.
  // While a download runs and the package is not yet current, neither branch below applies and the
  // tap does nothing.
  if (s_.isGameUp2Date && s_.isGameUp2Date(gameKindType_)) status_ = kCurrent;
  if (status_ == kIdle) doDownLoad();
  else if (status_ == kCurrent) enterGame();
}

// False when the game has no package, there is no update service, or the service starts nothing.
// Both callers take false as leave to enter at once.
bool ItemGameIcon::startForcedUpdate() {
  const auto package = packageId();
  return package && s_.startUpdate && s_.startUpdate(*package);
}

void ItemGameIcon::doDownLoad() {
  if (!startForcedUpdate()) {
    enterGame();
    return;
  }
  onStartUpdate();
}

void ItemGameIcon::onStartUpdate() {
  createProgress();
  if (progress_) progress_->setPercent(0);
  status_ = kDownloading;
  // Clearing the shared flag lets one ordinary download enter its game: the first tile to finish
  // sets it again, and another that finishes later finds it set and stays in the hall.
  if (s_.entryFlag) *s_.entryFlag = false;
}

// The bar is made once and kept; later downloads just show it again.
void ItemGameIcon::createProgress() {
  if (!progress_ && main_ && s_.fw && s_.fw->ui()) {
    progress_ = PackageProgressView::create(*s_.fw->ui());
    const engine::Size area = main_->getContentSize();
    progress_->setPosition(area.width / 2, type_ == kBig ? kBigBarY : kSmallBarY);
    main_->addChild(progress_, 20);
  }
  if (progress_) progress_->setVisible(true);
}

void ItemGameIcon::onGameUpdateProgress(std::int64_t package, double value) {
  const auto own = packageId();
  // Progress goes to all tiles over the bus, so each picks out its own package.
  if (!own || *own != package) return;
  // A tile without a bar hears of a download it did not start itself, and joins in as downloading.
  if (!progress_) {
    createProgress();
    status_ = kDownloading;
  }
  if (value == UpdateController::kGameFailed) {
    toast(str(63, kUpdateFailed));
    if (progress_) {
      progress_->setVisible(false);
      progress_->setPercent(0);
    }
    status_ = kIdle;
    // A failed update also gives up the pending room, or a later ordinary download would lead into
    // it.
    updateAndEntryRoom_ = false;
  } else if (value > 0 && value <= 100) {
    if (progress_) {
      progress_->setPercent(value);
      if (auto* label = dynamic_cast<engine::Text*>(progress_->findDescendant("proLabel")))
        label->setString(percentLabel(value));
    }
  } else if (value == UpdateController::kGameDone) {
    if (progress_) progress_->setVisible(false);
    if (icon_) icon_->setColor({255, 255, 255});
    status_ = kIdle;
    // A pending fast entry comes before the ordinary one. It is given up, not postponed, if the
    // player has meanwhile left the hall scene or opened another view.
    if (updateAndEntryRoom_) {
      updateAndEntryRoom_ = false;
      if (hallSceneWithOneView()) onEntryRoom();
    } else if (hallSceneRunning() && s_.entryFlag && !*s_.entryFlag) {
      *s_.entryFlag = true;
      enterGame();
    }
  }
}

// ---- fast entry ------------------------------------------------------------------------

void ItemGameIcon::onUpdateOrDownLoadGame(const engine::Value& request) {
  // Every tile that downloads answers every fast entry, whichever game it names.
  if (updateAndEntryRoom_ || status_ == kDownloading) {
    toast(kBusyDownloading);
    return;
  }
  const auto nodeId = intField(request, "nodeId");
  if (!nodeId) return;
  // Kept because the room is looked up only when it is entered, which may be after a long
  // download.
  quickNodeId_ = nodeId;
  const auto root = s_.rootOf ? s_.rootOf(*nodeId) : std::nullopt;
  // The request names a room's node and reaches all tiles; the one whose id is that node's root
  // goes on.
  if (!root || *root != gameKindType_) return;
  if (!s_.hasEntryPath || !s_.hasEntryPath(gameKindType_)) {
    toast(str(64, kComingSoon));
    return;
  }
  const bool installed = s_.isGameExist && s_.isGameExist(gameKindType_);
  if (installed && s_.isGameUp2Date && s_.isGameUp2Date(gameKindType_)) {
    onEntryRoom();
    return;
  }
  const int network = getNetworkStatus();
  if (network == 0) {
    toast(kNoNetwork);
    return;
  }
  // An installed game is updated over any network without asking, and a first download starts at
  // once when the status is 1.
  if (installed || network == 1) {
    downloadAndEnterRoom();
    return;
  }
  // A first download over mobile data asks first.
  const engine::Value* game = s_.nodeOf ? s_.nodeOf(gameKindType_) : nullptr;
  if (!game || !s_.fw) {
    toast(kNoGameInfo);
    return;
  }
  auto box = DlgAlert::create(*s_.fw);
  // The dialog may outlive the tile, so its callback first checks this weak pointer before it
  // touches the tile.
  std::weak_ptr<bool> alive = alive_;
  box->TowSubmitAlert({"提示", textField(*game, "name") + std::string(kNotInstalled), "取消", "下载"}, {},
                      [this, alive] {
                        if (!alive.expired()) downloadAndEnterRoom();
                      });
  box->enableTouch(false);
  box->showDialog();
}

void ItemGameIcon::downloadAndEnterRoom() {
  if (!startForcedUpdate()) {
    onEntryRoom();
    return;
  }
  // Set before the progress messages are handled, so that the done message leads to the room and
  // not to the game's entry.
  updateAndEntryRoom_ = true;
  onStartUpdate();
}

// Follows the remembered node to its funcId and that id to a room type. If any link is missing,
// nothing happens.
void ItemGameIcon::onEntryRoom() {
  if (!quickNodeId_ || !s_.nodeOf) return;
  const engine::Value* room = s_.nodeOf(*quickNodeId_);
  if (!room) return;
  const auto atom = intField(*room, "funcId");
  if (!atom) return;
  const auto roomType = s_.roomTypeOf ? s_.roomTypeOf(*atom) : std::nullopt;
  if (!roomType) return;
  // Types 2 and 3 open the game's layer with the room's id added, type 4 asks for the scene
  // directly, and other types are ignored.
  if (*roomType == 2 || *roomType == 3) {
    if (s_.bus)
      s_.bus->sendMsg(MSG_ENTER_SOME_LAYER,
                      engine::Value::record({{"name", "enterGame"}, {"id", gameKindType_}, {"lcount", 1}, {"funcId", *atom}}));
  } else if (*roomType == 4) {
    if (s_.reqEnterScene) s_.reqEnterScene(*atom);
  }
}

void ItemGameIcon::enterGame() {
  if (s_.bus)
    s_.bus->sendMsg(MSG_ENTER_SOME_LAYER, engine::Value::record({{"name", "enterGame"}, {"id", gameKindType_}, {"lcount", 1}}));
}

void ItemGameIcon::onLobbyReconnectStart() {
  if (!updateAndEntryRoom_) return;
  const auto package = packageId();
  // Reported over the bus instead of handled here, so this tile resets through its own progress
  // handler and other listeners for the package hear of the failure too.
  if (package && s_.bus) s_.bus->sendMsg(MSG_GAME_UPDATE_PROGRESS, *package, UpdateController::kGameFailed);
}

void ItemGameIcon::getDownloadStatus(std::int64_t gameId) {
  // The question goes to all tiles; the one with this id replies with its status.
  if (gameId != gameKindType_ || !s_.bus) return;
  s_.bus->sendMsg(MSG_GET_DOWANLOADSTATE,
                  engine::Value::record({{"gameDownState", status_}, {"gameKindType", gameKindType_}}));
}

void ItemGameIcon::onShowOrHideLobby() {
  if (!layout_) return;
  // Stops a fade still running, together with its closing step, so a tile being shown again is not
  // hidden by the earlier fade-out.
  layout_->stopAllActions();
  if (!isFade_) {
    engine::Node* target = layout_.get();
    layout_->runAction(engine::Sequence::create(
        {engine::FadeOut::create(kFadeSeconds), engine::CallFunc::create([target] { target->setVisible(false); })}));
  } else {
    layout_->setVisible(true);
    layout_->runAction(engine::FadeIn::create(kFadeSeconds));
  }
  // True means hidden or on the way there, so each message turns the tile the other way.
  isFade_ = !isFade_;
}

// ---- the sub-tile ----------------------------------------------------------------------------

ItemGameIconTwo::ItemGameIconTwo(GameIconServices services, std::int64_t portalId)
    : ItemGameIcon(std::move(services), SubTile{}), portalId_(portalId) {
  setName("ItemGameIconTwo");
  if (!s_.fw) return;
  layout_ = s_.fw->adapter().createNode(kLayout);
  if (!layout_) return;
  addChild(layout_);
  setContentSize(layout_->getContentSize());
  name_ = dynamic_cast<engine::Text*>(node("label_name"));
  icon_ = dynamic_cast<engine::Button*>(node("btn_icon"));
  main_ = node("layout_main");
  // The callback reads the services through the tile's own member, so it may run only while the
  // tile exists.
  GameIconServices* s = &s_;
  s_.fw->adapter().adapter(layout_.get(), [s](engine::Widget&) {
    if (s->toast) s->toast(kNotReleased);
  }, false);
  // Looked up after the touch callback is in place: a tile with an unknown id keeps the layout's
  // picture and name but still answers a tap.
  const engine::Value* game = s_.nodeOf ? s_.nodeOf(portalId) : nullptr;
  if (!game) return;
  showFrame(s_.fw, icon_, textField(*game, "iconName"));
  if (name_) name_->setString(textField(*game, "name"));
}

// Registers a factory for each kind of tile. Every window gets its own set of services, built from
// the context when it is opened, so the context must outlive the registry's use of these
// factories.
void registerGameIconViews(ViewRegistry& registry, AppContext& ctx) {
  AppContext* c = &ctx;
  registry.registerWindow(ItemGameIcon::kModule, [c](const engine::Value& params) -> std::shared_ptr<engine::Node> {
    const engine::Value* record = params.isRecord() ? params.find("record") : nullptr;
    // A missing or unreadable type falls back to the small tile.
    const int type = static_cast<int>(intField(params, "type").value_or(ItemGameIcon::kSmall));
    return std::make_shared<ItemGameIcon>(GameIconServices::from(*c), record ? *record : engine::Value::record(), type);
  });
  registry.registerWindow(ItemGameIconTwo::kModule, [c](const engine::Value& params) -> std::shared_ptr<engine::Node> {
    // The parameters may be the bare id or a record with "portalId"; with neither, the id is 0.
    const auto id = params.isNumber() ? std::optional<std::int64_t>(params.asInt()) : intField(params, "portalId");
    return std::make_shared<ItemGameIconTwo>(GameIconServices::from(*c), id.value_or(0));
  });
}

}  // namespace hall
