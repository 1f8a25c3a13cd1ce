/*
 * Runs the main hall screen: it shows the player's name, gold and portrait, turns banners,
 * animates the game tiles and opens windows, and it enters a game or first fetches its package.
 * setupViews builds everything, and the bus then drives the screen: player messages refresh the
 * texts, rank replies go to windows_, and progress messages move a tile's bar and may enter its
 * game. A tap on a tile sets selected_, which the download and entry methods read, so it must come
 * first. Timers and bus callbacks hold the layer's raw pointer, so onCleanup ends them.
 */
#include "app/newHall/rootLayer/QZHallLayer.h"

#include <cmath>
#include <cstdio>

#include "app/assetmgr/UpdateController.h"
#include "app/assetmgr/main/view/PackageProgressView.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/toolkit/ToolKitDevice.h"
#include "app/hall/base/toolkit/ToolKitProduct.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/base/ui/GoldBar.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/ui/ZxrPageView.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/main/control/GameEntry.h"
#include "app/hall/main/model/RoomData.h"
#include "app/newHall/RankWindow.h"
#include "app/newHall/data/GameSwitchData.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Director.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

namespace hall::rootLayer {

namespace {

using engine::FiniteActionPtr;
using engine::MoveBy;
using engine::RotateBy;
using engine::ScaleTo;
using engine::Sequence;
using engine::Spawn;

// Relative, like turn: the moves and turns of an idle row must add up to zero, or the part drifts
// a little further with each loop.
FiniteActionPtr move(double s, float x, float y) { return MoveBy::create(s, {x, y}); }
FiniteActionPtr turn(double s, float degrees) { return RotateBy::create(s, degrees); }
// The target is absolute, so repeated loops cannot add up as moves and turns can.
FiniteActionPtr scale(double s, float x, float y) { return ScaleTo::create(s, x, y); }
// Both actions start together, and the step ends with the longer one.
FiniteActionPtr with(FiniteActionPtr a, FiniteActionPtr b) { return Spawn::create({std::move(a), std::move(b)}); }

struct IdleRow {
  // An index into kTileNodes; a row applies only to parts of that tile.
  int tile;
  std::string_view part;
  // True for parts whose anchor createAnimation moves to the bottom centre, so that they stretch
  // from their foot.
  bool aboutBottom;
  // A factory and not a finished action, so each part runs a sequence of its own.
  std::function<std::shared_ptr<Sequence>()> steps;
};

// Each row loops forever and returns its part to where it started.
const std::vector<IdleRow>& idleRows() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid.
  static const std::vector<IdleRow> rows = {
      {0, "hlby_4_104", false,
       [] {
         // Up 30, up another 30 while fading out, then 60 down unseen and back into view: 30 + 30
         // - 60 = 0.
         return Sequence::create({move(0.5, 0, 30), with(move(0.5, 0, 30), engine::FadeOut::create(0.5)),
                                  move(0.05, 0, -60), engine::FadeIn::create(0.05)});
       }},
      {0, "hlby_5_105", true,
       [] { return Sequence::create({with(turn(0.85, -12), scale(0.85, 1.0f, 1.0f)), scale(1.0, 1.05f, 0.92f),
                                     with(scale(1.1, 0.98f, 1.02f), turn(1.1, 12))}); }},
      {0, "hlby_6_106", false,
       [] { return Sequence::create({with(turn(0.8, -20), move(0.8, -15, 12)), turn(1.0, 20), move(1.1, 15, -12)}); }},
      {0, "hlby_7_107", false, [] { return Sequence::create({move(1.2, 28, 10), move(1.5, -28, -10)}); }},
      {1, "brnn_5_5", false, [] { return Sequence::create({turn(1.2, 20), turn(1.3, -20)}); }},
      {1, "brnn_3_3", false, [] { return Sequence::create({move(0.5, 25, 10), move(0.8, -25, -10)}); }},
      {1, "brnn_3_3_0", false, [] { return Sequence::create({move(0.5, 25, 10), move(0.8, -25, -10)}); }},
      {1, "brnn_2_2", true,
       [] { return Sequence::create({scale(0.8, 1.02f, 1.1f), scale(0.9, 1.06f, 1.05f), scale(0.8, 1.0f, 1.0f)}); }},
      {1, "brnn_4_4", false, [] { return Sequence::create({move(1.2, 25, 0), move(1.5, -25, 0)}); }},
      {4, "lhd_4_4", false,
       [] { return Sequence::create({with(turn(1.0, -6), scale(1.0, 0.92f, 1.03f)), with(turn(1.2, 6), scale(1.2, 1.0f, 1.0f))}); }},
      {4, "lhd_3_3", false,
       [] { return Sequence::create({turn(0.9, 10), move(0.8, 10, 0), with(turn(1.0, -10), move(1.0, -10, 0))}); }},
      {4, "lhd_2_2", true, [] { return Sequence::create({scale(1.0, 1.04f, 1.08f), scale(1.9, 1.0f, 1.0f)}); }},
      {6, "bjl_4_4", false, [] { return Sequence::create({move(0.8, -5, 15), move(0.9, 10, 15), move(1.2, -5, -30)}); }},
      {6, "bjl_5_5", false, [] { return Sequence::create({move(0.9, 10, 15), move(1.0, -5, -5), move(1.4, -5, -10)}); }},
      {6, "bjl_6_6", false, [] { return Sequence::create({move(1.0, -20, 10), move(1.6, 5, -5), move(1.3, 15, -5)}); }},
      {6, "bjl_7_7", false, [] { return Sequence::create({move(1.1, -30, 0), move(1.3, 20, 0), move(1.8, 10, 0)}); }},
      {6, "bjl_2_2", true,
       [] { return Sequence::create({scale(1.2, 1.0f, 1.08f), scale(1.2, 1.04f, 1.08f), scale(1.8, 1.0f, 1.0f)}); }},
      {7, "zjh_3_3", false, [] { return Sequence::create({turn(1.5, 10), turn(1.0, -5), turn(2.0, -5)}); }},
      {7, "zjh_2_2", false, [] { return Sequence::create({scale(1.8, 0.96f, 1.06f), scale(1.8, 1.02f, 1.0f)}); }},
  };
  return rows;
}

// The index is the tile number used everywhere here: setupTiles adds it to kFirstKind to get the
// kind ID, and the idle rows name their tile by it. Changing the order means changing both.
constexpr std::string_view kTileNodes[] = {"fileNode_fishBtn", "fileNode_brnnBtn",       "fileNode_shzBtn",
                                           "fileNode_tbnnBtn", "fileNode_lhdBtn",        "fileNode_superFruitBtn",
                                           "fileNode_baijialeBtn", "fileNode_zjhBtn"};
// Nodes of the layout that setupTiles hides; a name that the layout lacks is passed over.
constexpr std::string_view kHiddenNodes[] = {"fileNode_hhdzBtn", "fileNode_candyBtn", "fileNode_lhdbBtn", "dt_020_18"};

// One row ties a widget's name to the path, tag and shade with which its window opens.
struct Control {
  std::string_view name, window;
  int tag;
  bool shade;
};

// The controls and the window each opens (the rank button is apart).
constexpr Control kControls[] = {
    {"button_safeBtn", QZHallLayer::kBankLayer, QZHallLayer::kTagBank, true},
    {"button_safeBox", QZHallLayer::kBankLayer, QZHallLayer::kTagBank, true},
    {"Button_VIP", QZHallLayer::kVipShop, QZHallLayer::kTagVipExchange, true},
    {"button_exchangeBtn", QZHallLayer::kExchangeLayer, QZHallLayer::kTagVipExchange, true},
    {"Button_register", QZHallLayer::kRegisterGoldLayer, QZHallLayer::kTagRegisterGold, false},
    {"button_shopBtn", QZHallLayer::kChargeLayer, QZHallLayer::kTagCharge, true},
    {"button_buyCoin", QZHallLayer::kChargeLayer, QZHallLayer::kTagCharge, true},
    // The add-gold button beside the gold, as the hall's other gold buttons.
    {"Button_add", QZHallLayer::kChargeLayer, QZHallLayer::kTagCharge, true},
    {"button_downloadEWMnew", QZHallLayer::kAgentLayer, QZHallLayer::kTagInfoWindow, true},
    {"button_mailBtn", QZHallLayer::kMailLayer, QZHallLayer::kTagInfoWindow, true},
    {"button_downloadEWM", QZHallLayer::kShareLayer, QZHallLayer::kTagInfoWindow, true},
    {"button_activtyNoticeBtn", QZHallLayer::kNoticeLayer, QZHallLayer::kTagInfoWindow, true},
};

}  // namespace

// The bus and player for a layer made without an AppContext. The layer owns them through look_,
// since its services point at them.
struct QZHallLayer::Look {
  MsgEvent bus;
  Player player;
};

// windows_ gets the rank window's path, depths, shade opacity and fade time once, here; the other
// windows bring theirs with each open call.
QZHallLayer::QZHallLayer(UiFramework& fw, Services services)
    : QXLayer(fw),
      services_(services),
      windows_(fw, *this, "QZHallLayer", {kRankLayer, kRankZ, kRankShadeZ, kShadeOpacity, kFadeSeconds}) {
  setCascadeOpacityEnabled(true);
}

// A layer can be destroyed without onCleanup, for example when setupViews fails, and the timers'
// callbacks hold its raw pointer.
QZHallLayer::~QZHallLayer() { stopTimers(); }

void QZHallLayer::stopTimers() {
  // One flag covers both timers, and clearing it makes a second call harmless: onCleanup and the
  // destructor both come here.
  if (!timersOn_) return;
  fw_.director().scheduler().unschedule(gonggaoTimer_);
  fw_.director().scheduler().unschedule(particleTimer_);
  timersOn_ = false;
}

// Needs the UI framework and returns null without it. The layer keeps pointers into ctx, so ctx
// must outlive it.
std::shared_ptr<QZHallLayer> QZHallLayer::create(AppContext& ctx) {
  if (!ctx.uiFramework) {
    engine::log::error("QZHallLayer: the hall core is not loaded");
    return nullptr;
  }
  return create(*ctx.uiFramework,
                Services{ctx.bus, ctx.player, ctx.globals.GlobalRankController.get(), ctx.userDefault.get(), &ctx});
}

std::shared_ptr<QZHallLayer> QZHallLayer::create(UiFramework& fw, Services services) {
  // The set-up runs after make_shared and not in the constructor, so it can report failure; the
  // half-built layer is then dropped and the caller gets null.
  auto layer = std::make_shared<QZHallLayer>(fw, services);
  if (!layer->setupViews()) return nullptr;
  return layer;
}

// Without ranks, preferences or a context, the layer asks for no rank lists, starts no music, and
// a tap on a tile ends after its sound. Gold is in hundredths: 12345 shows as 123.45.
std::shared_ptr<QZHallLayer> QZHallLayer::createForLook(UiFramework& fw, std::string nickName,
                                                        std::int64_t goldHundredths, std::int64_t boxGoldHundredths,
                                                        int faceId) {
  auto look = std::make_unique<Look>();
  look->player.setNickName(std::move(nickName));
  look->player.setGoldCoinHundredths(goldHundredths);
  look->player.setBankGoldCoinHundredths(boxGoldHundredths);
  look->player.setFaceID(faceId);
  // Refers to the object itself, so it stays valid when the owning pointer moves into look_ below.
  Look& data = *look;
  auto layer = std::make_shared<QZHallLayer>(fw, Services{data.bus, data.player});
  // Handed over before setupViews, which already reads the player and registers on the bus.
  layer->look_ = std::move(look);
  if (!layer->setupViews()) return nullptr;
  return layer;
}

// Null when the layout is not loaded or has no such node, so callers test the result.
engine::Node* QZHallLayer::node(std::string_view name) const { return root_ ? root_->findDescendant(name) : nullptr; }

// Returns false without a UI context or a layout; other missing nodes only leave out their own
// part of the screen.
bool QZHallLayer::setupViews() {
  engine::UiContext* ui = fw_.ui();
  if (!ui) return false;
  // Before the layout: the portrait names frames of the sheet.
  if (!ui->frames.addSpriteFramesWithFile(kHeadSheet)) engine::log::warn("QZHallLayer: no head sheet", kHeadSheet);

  // Registered under busOwner_, through which onCleanup removes them all. Arguments that are not
  // two numbers are ignored.
  services_.bus.addMsgCallBack(busOwner_, MSG_GAME_UPDATE_PROGRESS, [this](std::string_view, const MsgArgs& args) {
    if (args.size() >= 2 && args[0].isNumber() && args[1].isNumber()) onGameUpdateProgress(args[0].asInt(), args[1].asDouble());
  });
  services_.bus.addMsgCallBack(busOwner_, MSG_UPDATE_OR_DOWNLOAD_GAME, [this](std::string_view, const MsgArgs& args) {
    // Without an argument the handler gets an empty value, finds no nodeId in it and stops.
    onUpdateOrDownLoadGame(args.empty() ? engine::Value() : args[0]);
  });
  services_.bus.addMsgCallBack(busOwner_, MSG_TODAY_RANK_ASK, [this](std::string_view, const MsgArgs& args) {
    updateTodayRankInfo(args.empty() ? engine::Value() : args[0]);
  });
  // Both replies find the listener: it is there before either request.
  if (services_.ranks) {
    const std::int64_t account = services_.player.getAccountID();
    // The two requests differ only in the middle number, 2 and then 1, and both replies arrive as
    // MSG_TODAY_RANK_ASK.
    services_.ranks->reqTdRankList(engine::Value::list({0, 2, 1}), account);
    services_.ranks->reqTdRankList(engine::Value::list({0, 1, 1}), account);
  }

  root_ = fw_.adapter().createNode(kLayout);
  if (!root_) return false;
  addChild(root_);
  // One callback serves the layout's widgets; onTouchCallback tells them apart by name.
  fw_.adapter().adapter(root_.get(), [this](engine::Widget& w) { onTouchCallback(w); });
  if (auto* frame = node("image_portraitFrame"))
    fw_.adapter().registClickCallBack(frame, [this](engine::Widget&) { onPortraitTouched(); });

  // The design's 720 high layout is squeezed into the window from its
  // bottom-left corner, so it fills the window exactly.
  if (isWide()) {
    setAnchorPoint({0, 0});
    setScale(winSize_.width / kDesignWidth, winSize_.height / kDesignHeight);
  }

  if (auto* vip = node("sprite_vipSpr")) vip->setVisible(false);
  // The casts give null for a missing node or one of another type, and onPlayerInfoUpdated skips
  // each null.
  userName_ = dynamic_cast<engine::Text*>(node("text_userName"));
  coins_ = dynamic_cast<engine::Text*>(node("bmfont_userCoinsText"));
  boxGold_ = dynamic_cast<engine::Text*>(node("bmfont_userBoxGoldText"));
  portrait_ = node("image_portrait");

  // The default of 0 means that a player with no stored value hears no music.
  if (services_.prefs && services_.prefs->getInteger("music", 0) != 0) fw_.sound().playBGMusic(kMusic, true);

  services_.bus.addMsgCallBack(busOwner_, MSG_PLAYER_UPDATE_SUCCESS,
                               [this](std::string_view, const MsgArgs&) { onPlayerInfoUpdated(); });
  services_.bus.addMsgCallBack(busOwner_, MSG_BAG_UPDATE_SUCCESS,
                               [this](std::string_view, const MsgArgs&) { onPlayerInfoUpdated(); });

  // The parts look up their nodes in root_, so this comes after the layout.
  createGonggaoLan();
  setupTiles();
  startIdleAnimations();
  createXYDB();
  // The first fill takes the same path as later updates, and it needs the text pointers found
  // above.
  onPlayerInfoUpdated();
  return true;
}

// The callbacks go before the base cleans up, so neither a timer nor a message can reach a layer
// that is being taken down.
void QZHallLayer::onCleanup() {
  stopTimers();
  busOwner_.removeAll();
  QXLayer::onCleanup();
}

// Meant for 1 to 20, which the caller checks. IDs above 10 use the second set, counted from 1
// again: 12 gives head_mman_02.png, 7 gives head_mwoman_07.png. The format writes the leading zero
// itself, so 10 in each set needs its own name.
std::string QZHallLayer::getHead(int faceId) {
  char name[32];
  if (faceId > 10) {
    const int i = faceId - 10;
    if (i == 10) return "head_mman_10.png";
    std::snprintf(name, sizeof name, "head_mman_0%d.png", i);
  } else {
    if (faceId == 10) return "head_mwoman_10.png";
    std::snprintf(name, sizeof name, "head_mwoman_0%d.png", faceId);
  }
  return name;
}

// The x at which a window is centred on the wide, scaled screen. Dividing the window's width by sx
// gives the design width back, so a 1600 wide design in a 1500 wide window gives (1600 - 1500) / 2
// = 50.
engine::Vec2 QZHallLayer::windowPosition() const {
  if (!isWide()) return {0, 0};
  const float sx = winSize_.width / kDesignWidth;
  return {(winSize_.width / sx - winSize_.width) / 2, 0};
}

// Reads everything afresh from the player, so it can be called at any time and any number of times
// after the layout is loaded.
void QZHallLayer::onPlayerInfoUpdated() {
  const Player& p = services_.player;
  if (userName_) userName_->setString(p.getNickName());
  if (coins_) coins_->setString(goldText(p.getGoldCoinHundredths()));
  if (boxGold_) boxGold_->setString(goldText(p.getBankGoldCoinHundredths()));
  if (auto* image = dynamic_cast<engine::ImageView*>(portrait_)) {
    const int face = static_cast<int>(p.getFaceID());
    // IDs outside 1 to 20 have no picture name, and a valid name may still be missing from the
    // loaded frames; both cases end at kDefaultHead.
    std::string head = face >= 1 && face <= 20 ? getHead(face) : std::string(kDefaultHead);
    if (!fw_.ui() || !fw_.ui()->frames.contains(head)) head = kDefaultHead;
    // headFrame_ changes only after a successful load, so it names the picture that is really
    // shown.
    if (image->loadTexture(head, engine::ImageSource::Frame)) headFrame_ = head;
    image->setScale(kHeadScale);
  }
}

void QZHallLayer::playButtonSound() const { fw_.sound().playSound(kButtonSound); }

// A name found neither here nor in kControls does nothing and makes no sound.
void QZHallLayer::onTouchCallback(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "button_rankBtn") {
    playButtonSound();
    // Shows the window that rank replies have filled, instead of opening one from a path like the
    // rows below.
    windows_.showRank(windowPosition());
    return;
  }
  for (const auto& c : kControls) {
    // Whole names are compared, so button_downloadEWM is not taken for button_downloadEWMnew.
    if (name != c.name) continue;
    playButtonSound();
    windows_.open(c.window, windowPosition(), kWindowZ, c.tag, c.shade);
    return;
  }
}

void QZHallLayer::onPortraitTouched() {
  playButtonSound();
  // The open window is found by its tag, so a second touch gives only the sound.
  if (getChildByTag(kTagUserInfo)) return;
  windows_.open(kUserInfoLayer, windowPosition(), kUserInfoZ, kTagUserInfo, true);
}

void QZHallLayer::updateTodayRankInfo(const engine::Value& reply) { windows_.updateRank(reply); }

// Builds the banner pager in the middle of its panel and starts the timer that turns it. Without
// the panel there is no pager and no timer.
void QZHallLayer::createGonggaoLan() {
  engine::UiContext* ui = fw_.ui();
  auto* panel = node("panel_adPanel");
  if (!ui || !panel) return;
  const engine::Size ps = panel->getContentSize();
  ZxrPageView::Params p;
  // Half of the space left over goes on each side, which centres the page in the panel.
  p.viewRect = engine::Rect{{(ps.width - kPageWidth) / 2, (ps.height - kPageHeight) / 2}, {kPageWidth, kPageHeight}};
  p.normal = kDotUnselected;
  p.selected = kDotSelected;
  pageView_ = ZxrPageView::create(*ui, ps, p);
  pageView_->setSpace(kDotSpace);
  // The height is meant from the panel's bottom but counted from the page area, so the area's
  // offset is taken off: a 240 high panel with an offset of 20 gives 240 / 12 - 20 = 0.
  pageView_->setPageIndexPosY(ps.height / 12 - p.viewRect->origin.y);
  auto& pages = pageView_->getSuper();
  pages.setTurnThreshold(kTurnDrag);
  // The second banner comes first.
  for (auto banner : {kBanner2, kBanner1}) {
    auto page = engine::Node::create();
    // The sprite is placed by these same measures, so its centre falls on the page's centre.
    page->setContentSize({kPageWidth, kPageHeight});
    auto image = engine::Sprite::create(*ui, banner);
    image->setPosition(kPageWidth / 2, kPageHeight / 2);
    page->addChild(image);
    pages.addItem(page);
  }
  pageView_->onTouch([this](engine::PagedItemView& view, const engine::PagedItemEvent& e) {
    // The view counts pages from 1 and selectedDot_ from 0.
    if (e.name == "pageChange") selectDot(view.getCurrentPage() - 1);
  });
  // Comes after both pages have been added, so that the view lays them out together.
  pages.reload();
  panel->addChild(pageView_);
  // Cuts off what lies outside the panel, such as a page that is sliding in or out.
  if (auto* l = dynamic_cast<engine::Layout*>(panel)) l->setClippingEnabled(true);
  selectDot(0);
  gonggaoTimer_ = fw_.director().scheduler().schedule([this](float) { updateGonggao(); }, kCarouselSeconds);
  timersOn_ = true;
}

// The counter alone picks the page: 0 leads to page 1, 1 to page 2, 2 to page 1 again. A drag by
// the player does not change it, so the next tick may go to the page already shown.
void QZHallLayer::updateGonggao() {
  if (!pageView_) return;
  const int page = gonggaoCounter_ % 2;
  pageView_->getSuper().gotoPage(page + 1);
  ++gonggaoCounter_;
  selectDot(page);
}

// Only records the index; the dot pictures were given to the page view when it was made.
void QZHallLayer::selectDot(int page) { selectedDot_ = page; }

// Stacks the badge's pictures on its node and starts the timer for its bursts. Without the node
// neither happens.
void QZHallLayer::createXYDB() {
  engine::UiContext* ui = fw_.ui();
  badge_ = node("node_activity1");
  if (!ui || !badge_) return;
  struct Piece {
    std::string_view file;
    float dx, dy;
  };
  // Offsets from the badge's centre. The order is the drawing order, so later pieces lie over
  // earlier ones.
  const Piece pieces[] = {{"dt/image/xydb/3.png", 0, 10}, {"dt/image/xydb/2.png", 0, 10},
                          {"dt/image/xydb/1.png", 0, -20}, {"dt/image/xydb/4.png", -5, 35}};
  const engine::Size s = badge_->getContentSize();
  for (std::size_t i = 0; i < std::size(pieces); ++i) {
    auto image = engine::Sprite::create(*ui, pieces[i].file);
    image->setPosition(s.width / 2 + pieces[i].dx, s.height / 2 + pieces[i].dy);
    // Only the second piece, 2.png, blinks, in a loop of 1.8 + 2.1 = 3.9 seconds.
    if (i == 1)
      image->runAction(engine::RepeatForever::create(
          Sequence::create({engine::FadeOut::create(1.8), engine::FadeIn::create(2.1)})));
    badge_->addChild(image);
  }
  // createParticle takes its frames from this sheet by name, so it is loaded before the timer
  // starts.
  if (!ui->frames.addSpriteFramesWithFile(kBadgeEffect)) engine::log::warn("QZHallLayer: no badge effect", kBadgeEffect);
  particleTimer_ = fw_.director().scheduler().schedule([this](float) { createParticle(); }, kBadgeSeconds);
  timersOn_ = true;
}

void QZHallLayer::createParticle() {
  engine::UiContext* ui = fw_.ui();
  // Under a sub-game's scene a burst would wait, paused, for the hall's
  // return; none is started there, so none piles up.
  if (!ui || !badge_ || !badge_->isRunning()) return;
  std::vector<std::string> frames;
  for (int i = 0; i < kBadgeEffectFrames; ++i) {
    char name[32];
    // Two digits with a leading zero, counted from 0: the first name is ssc_effect_00.png.
    std::snprintf(name, sizeof name, "ssc_effect_%02d.png", i);
    frames.emplace_back(name);
  }
  auto effect = engine::FrameAnimation::create(*ui, frames, kBadgeEffectDelay, false);
  const engine::Size s = badge_->getContentSize();
  effect->setPosition(s.width / 2, s.height / 2);
  effect->setName("badge_effect");
  // One burst every few seconds for the screen's life: each goes when it ends.
  std::weak_ptr<engine::Node> weak = effect;
  // The wait is the length of the whole burst: 20 frames of 0.05 seconds would give 1 second.
  effect->runAction(Sequence::create({engine::DelayTime::create(kBadgeEffectDelay * kBadgeEffectFrames),
                                      engine::CallFunc::create([weak] {
                                        // The effect holds this action, so a strong pointer inside
                                        // it would make the effect keep itself alive.
                                        if (auto e = weak.lock()) e->removeFromParent();
                                      })}));
  badge_->addChild(effect, kBadgeEffectZ);
}

// Looks only at the direct children of each tile's button; a tile missing from the layout is
// skipped, and the others keep their numbers.
void QZHallLayer::startIdleAnimations() {
  for (std::size_t tile = 0; tile < std::size(kTileNodes); ++tile) {
    auto* holder = node(kTileNodes[tile]);
    auto* button = holder ? holder->findDescendant("button_gameBtn") : nullptr;
    if (!button) continue;
    for (const auto& child : button->getChildren()) createAnimation(*child, static_cast<int>(tile));
  }
}

// A part without a row for its tile stays still.
void QZHallLayer::createAnimation(engine::Node& part, int tile) {
  for (const auto& row : idleRows()) {
    if (row.tile != tile || part.getName() != row.part) continue;
    if (row.aboutBottom) {
      // Scaled and turned about its bottom centre.
      const engine::Vec2 a = part.getAnchorPoint();
      const engine::Size s = part.getContentSize();
      part.setAnchorPoint({0.5f, 0});
      // Moving the anchor alone would shift the picture, so the position moves by the same amount.
      // With the anchor at the centre of a 100 by 80 part, x stays and y drops by 40.
      part.setPosition(part.getPosition().x + (0.5f - a.x) * s.width, part.getPosition().y - a.y * s.height);
    }
    // steps() builds a new sequence here, and RepeatForever runs it until the part is gone or its
    // actions are stopped.
    part.runAction(engine::RepeatForever::create(row.steps()));
  }
}

// Registers three samples, each for a 2160 by 1080 window, which need neither an account nor a
// real download.
void addHallLayerGallery(gallery::Registry& r) {
  r.fitsWindow(std::string(QZHallLayer::kLayout));
  r.add(
      "QZHallLayer", "the hall with 123.45 gold",
      [](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
        // The face ID 12 leads to head_mman_02.png, and 500000 hundredths is 5000 in the box.
        return QZHallLayer::createForLook(s.fw, "欢乐玩家8866", 12345, 500000, 12);
      },
      {{2160, 1080}});
  r.add(
      "QZHallLayer", "the dragon-tiger tile downloading at 37.6 %",
      [](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
        auto layer = QZHallLayer::createForLook(s.fw, "欢乐玩家8866", 12345, 500000, 12);
        // Tile 4 is fileNode_lhdBtn. This only draws the state; nothing is fetched.
        if (layer) layer->showTileDownload(4, 37.6);
        return layer;
      },
      {{2160, 1080}});
  r.add(
      "QZHallLayer", "a first download over mobile data asks first",
      [](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
        gallery::putHallBackground(s);
        return QZHallLayer::showMobileDownloadConfirm(s.fw, "龙虎斗", [] {});
      },
      {{2160, 1080}});
}

// ---- Game tiles ------------------------------------------------------------

void QZHallLayer::setupTiles() {
  // The list lets touches through, and so do the buttons below, so one drag can start on a tile
  // and still scroll the list.
  if (auto* scroll = dynamic_cast<engine::Widget*>(node("scrollView_littlegamescroll"))) scroll->setSwallowTouches(false);
  for (auto name : kHiddenNodes)
    if (auto* n = node(name)) n->setVisible(false);
  for (int i = 0; i < kTileCount; ++i) {
    auto* holder = node(kTileNodes[i]);
    auto* button = holder ? dynamic_cast<engine::Widget*>(holder->findDescendant("button_gameBtn")) : nullptr;
    if (!button) continue;
    button->setTouchEnabled(true);
    button->setSwallowTouches(false);
    // The listener keeps the tile's number, because the buttons all share the name button_gameBtn.
    button->addTouchEventListener([this, i](engine::Widget& w, engine::TouchEventType t) {
      enterRoomEventCallBack(i, w, static_cast<int>(t));
    });
    // Set only for tiles found in the layout; createProgress relies on a null button for the
    // others.
    tiles_[i].button = button;
    tiles_[i].kindId = kFirstKind + i;
  }
}

void QZHallLayer::toast(std::string_view text) const { fw_.showToast(text); }

// False when another scene is on top, or one that is not a SceneBase. A finished download asks
// this before it enters a game.
bool QZHallLayer::hallSceneRunning() const {
  auto* scene = dynamic_cast<SceneBase*>(fw_.director().getRunningScene());
  return scene && scene->getSceneName() == kHallSceneName;
}

// Handles only press and release. A release counts as a tap if the button itself has hardly moved
// since the press; then the game is entered or its package fetched.
void QZHallLayer::enterRoomEventCallBack(int tile, engine::Widget& sender, int phase) {
  const auto type = static_cast<engine::TouchEventType>(phase);
  if (type != engine::TouchEventType::Began && type != engine::TouchEventType::Ended) return;
  // The button's place in the world, not the finger's: it changes when the list scrolls under the
  // touch. From 400 at the press to 340 at the release is a shift of 60, which is compared with
  // kTapSlack.
  const float x = sender.getParent() ? sender.getParent()->convertToWorldSpace(sender.getPosition()).x : 0;
  if (type == engine::TouchEventType::Began) {
    touchBeganX_ = x;
    return;
  }
  if (std::abs(x - touchBeganX_) > kTapSlack) return;  // the list was scrolled
  // Set before the checks below, so even a tap that goes no further changes which tile the later
  // methods use.
  selected_ = tile;
  playButtonSound();
  AppContext* ctx = services_.ctx;
  if (!ctx || !ctx->gameSwitch || !ctx->roomData) return;
  const std::int64_t kind = tiles_[tile].kindId;
  if (!ctx->gameSwitch->isOpenGame(kind)) return;
  // A tap on a tile that is still loading must not start a second download.
  if (tiles_[tile].downloading) return;
  const std::int64_t game = ctx->roomData->getGameByBtnId(kind);
  // Only a game that is both installed and current is entered at once; an old version goes through
  // the download first.
  if (ctx->roomData->isGameExist(game) && ctx->roomData->isGameUp2Date(game)) enterGame();
  else doDownLoad();
}

// Starts the selected tile's download. When the game has no package ID or updateGame returns
// false, it goes straight on to entry.
void QZHallLayer::doDownLoad() {
  AppContext* ctx = services_.ctx;
  if (!ctx || !selected_) return;
  const std::int64_t game = ctx->roomData->getGameByBtnId(tiles_[*selected_].kindId);
  const auto package = ctx->roomData->getPackageIdByPortalId(game);
  if (!package || !UpdateController::create(*ctx)->updateGame(static_cast<int>(*package), true)) {
    enterGame();
    return;
  }
  onStartUpdate(*selected_);
}

void QZHallLayer::createProgress(int tile) {
  Tile& t = tiles_[tile];
  // The bar is made once and then kept hidden between downloads, so repeated calls change nothing.
  if (t.bar || !t.button || !fw_.ui()) return;
  t.bar = PackageProgressView::create(*fw_.ui());
  // At the bottom of the tile's art, just above its name.
  t.bar->setPosition(t.button->getContentSize().width / 2, kTileBarY);
  t.button->addChild(t.bar, 20);
}

// Puts a tile into its loading state, with the bar at 0 even if an earlier download left it
// elsewhere.
void QZHallLayer::onStartUpdate(int tile) {
  createProgress(tile);
  Tile& t = tiles_[tile];
  if (t.bar) {
    t.bar->setVisible(true);
    t.bar->setPercent(0);
  }
  t.downloading = true;
  // Cleared for each new download, so that its completion may enter the game once.
  if (services_.ctx) services_.ctx->g_entry = false;
}

void QZHallLayer::showTileDownload(int tile, double percent) {
  // The number comes from outside the class and indexes tiles_, so it is checked first.
  if (tile < 0 || tile >= kTileCount) return;
  onStartUpdate(tile);
  if (tiles_[tile].bar) tiles_[tile].bar->setPercent(percent);
}

// -1 means failure, a value above 0 and up to 100 is a percentage, and 1000 means completion.
// Other values, such as 0, match no branch.
void QZHallLayer::onGameUpdateProgress(std::int64_t packageId, double value) {
  AppContext* ctx = services_.ctx;
  if (!ctx || !ctx->roomData) return;
  // The reverse of setupTiles: a button ID of kFirstKind + 4 gives tile 4.
  const std::int64_t tile = ctx->roomData->getBtnIdByGameId(packageId) - kFirstKind;
  if (tile < 0 || tile >= kTileCount) return;  // a package without a tile
  Tile& t = tiles_[tile];
  // Progress may come for a tile whose bar has not been made here; it then gets one and counts as
  // downloading until -1 or 1000 arrives.
  if (!t.bar) {
    createProgress(static_cast<int>(tile));
    if (t.bar) t.bar->setVisible(true);
    t.downloading = true;
  }
  if (value == -1) {
    toast(fw_.STR(63, 1, kUpdateFailed));
    if (t.bar) {
      t.bar->setVisible(false);
      t.bar->setPercent(0);
    }
    t.downloading = false;
    // The flag belongs to the whole layer, so a later completion no longer enters on behalf of the
    // failed request.
    updateAndEntryRoom_ = false;
  } else if (value > 0 && value <= 100) {
    if (t.bar) t.bar->setPercent(value);
  } else if (value == 1000) {
    if (t.bar) t.bar->setVisible(false);
    t.downloading = false;
    // Only the selected tile's own package enters: another tile's game may
    // not be installed yet.
    const bool selectedOne = selected_ && *selected_ == tile;
    // Two ways to enter. After downloadAndEnter the flag is used up whether or not entry follows,
    // and the hall must also be the only view; after a plain tap g_entry limits it to one entry.
    if (updateAndEntryRoom_) {
      updateAndEntryRoom_ = false;
      if (selectedOne && hallSceneRunning() && fw_.viewCount() == 1) enterGame();
    } else if (selectedOne && hallSceneRunning() && !ctx->g_entry) {
      // Set before enterGame, so another completion message finds it taken.
      ctx->g_entry = true;
      enterGame();
    }
  }
}

// Answers a request for a game node: it enters the game, starts its download, asks about mobile
// data, or explains by a toast why it cannot go on.
void QZHallLayer::onUpdateOrDownLoadGame(const engine::Value& request) {
  AppContext* ctx = services_.ctx;
  if (!ctx || !ctx->roomData || !ctx->design) return;
  bool busy = updateAndEntryRoom_;
  // One loading tile, or an entry still waited for, is enough to refuse the request.
  for (const auto& t : tiles_) busy = busy || t.downloading;
  if (busy) {
    toast(kDownloading);
    return;
  }
  const engine::Value* id = request.find("nodeId");
  if (!selected_ || !id || !id->isNumber()) return;
  const std::int64_t game = ctx->roomData->getGameByBtnId(tiles_[*selected_].kindId);
  // The requested node must belong to the game of the tile tapped last; otherwise the request is
  // dropped without a message.
  if (ToolKitProduct::getRootFuncid(*ctx->design, id->asInt()) != game) return;
  if (!ctx->roomData->getEnterScenePath(game)) {
    toast(fw_.STR(64, 1, kComingSoonNode));
    return;
  }
  const bool installed = ctx->roomData->isGameExist(game);
  // Comes before the network check, so a current game can be entered offline.
  if (installed && ctx->roomData->isGameUp2Date(game)) {
    enterGame();
    return;
  }
  const auto reach = ToolKitDevice::getNetworkStatus(*ctx);
  if (reach == ToolKitDevice::kNoNetwork) {
    toast(kNoNetwork);
    return;
  }
  // An update to an installed game goes ahead on any network, a first download only on Wi-Fi.
  if (installed || reach == ToolKitDevice::kWifi) {
    downloadAndEnter();
    return;
  }
  // A first download over mobile data asks first.
  const engine::Value* node = ctx->design->fromFunction(game);
  const engine::Value* name = node ? node->find("name") : nullptr;
  if (!name || !name->isString()) {
    toast(kNoGameInfo);
    return;
  }
  // The box may outlive the layer, so its callback holds a weak pointer and does nothing once the
  // layer is gone.
  std::weak_ptr<QZHallLayer> self = std::static_pointer_cast<QZHallLayer>(shared_from_this());
  showMobileDownloadConfirm(fw_, name->asString(), [self] {
    if (auto layer = self.lock()) layer->downloadAndEnter();
  });
}

// Like doDownLoad, but it also asks for entry when the package is complete.
void QZHallLayer::downloadAndEnter() {
  AppContext* ctx = services_.ctx;
  if (!ctx || !selected_) return;
  const std::int64_t game = ctx->roomData->getGameByBtnId(tiles_[*selected_].kindId);
  const auto package = ctx->roomData->getPackageIdByPortalId(game);
  if (!package || !UpdateController::create(*ctx)->updateGame(static_cast<int>(*package), true)) {
    enterGame();
    return;
  }
  // Set only once updateGame has accepted the job; the direct entry above leaves it clear, as
  // there is no completion to wait for.
  updateAndEntryRoom_ = true;
  onStartUpdate(*selected_);
}

// Needs no layer, so the gallery can show it alone. Its first button, cancel, has an empty
// callback; the second runs download.
std::shared_ptr<DlgAlert> QZHallLayer::showMobileDownloadConfirm(UiFramework& fw, std::string_view gameName,
                                                                 std::function<void()> download) {
  auto box = DlgAlert::create(fw);
  box->TowSubmitAlert({"提示", std::string(gameName) + std::string(kNotInstalled), "取消", "下载"}, {},
                      std::move(download));
  box->enableTouch(false);
  box->showDialog();
  return box;
}

// Uses the tile tapped last. A quick game starts at once, any other opens its room list first.
void QZHallLayer::enterGame() {
  AppContext* ctx = services_.ctx;
  if (!ctx || !selected_ || !ctx->gameSwitch) return;
  const std::int64_t kind = tiles_[*selected_].kindId;
  if (!ctx->gameSwitch->isQuickGame(kind)) {
    auto rooms = windows_.make(kRoomLayer, engine::Value(kind));
    // The list goes into the layer's parent, beside the layer and not inside it, so a layer
    // without a parent shows none.
    if (rooms && getParent()) {
      rooms->setPosition(windowPosition().x, 0);
      getParent()->addChild(rooms, kRoomLayerZ);
    }
    return;
  }
  (void)GameEntry::enter(*ctx, kind, std::nullopt, {&fw_, [this](std::string_view text) { toast(text); }});
}

void registerRootLayerViews(ViewRegistry& registry, AppContext& ctx) {
  // The registered factory keeps this pointer, so ctx must live as long as the registry can still
  // make the window.
  AppContext* c = &ctx;
  registry.registerWindow(QZHallLayer::kModule, [c](const engine::Value&) { return QZHallLayer::create(*c); });
}

}  // namespace hall::rootLayer
