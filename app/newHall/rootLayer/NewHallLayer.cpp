/*
 * Builds the earlier hall screen from its layout and keeps the player panel in step with the
 * message bus. Creation makes the layer, then runs setupViews, which registers for the rank reply,
 * asks for the ranks, loads and places the layout, finds its widgets, registers for player
 * updates, adds the game list and fills in the player's values. After that, bus messages refresh
 * the labels and pictures, while taps go by button name through a table to the window helper.
 * Services are held by reference or raw pointer, so their owner must outlive the layer. The end of
 * the code registers the views by module path and the gallery states.
 */
#include "app/newHall/rootLayer/NewHallLayer.h"

#include <cstdio>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/toolkit/ToolKitStartup.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/base/ui/GoldBar.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/main/view/GameListLayer.h"
#include "app/hall/userinfo/view/UserHeadIcon.h"
#include "app/newHall/RankWindow.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/newHall/rootLayer/UserHeadLayer.h"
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

// One row ties a button's layout name to the arguments HallWindows::open takes: window module, z
// order, child tag and whether a shade goes behind it. Two rows may share a window, as the store
// and add buttons do.
struct Control {
  std::string_view name, window;
  int zOrder, tag;
  bool shade;
};

// The bar buttons and the window each opens (rank and portrait apart).
constexpr Control kControls[] = {
    {"Button_bank", NewHallLayer::kBankLayer, NewHallLayer::kWindowZ, NewHallLayer::kTagBank, true},
    {"Button_VIP", NewHallLayer::kVipShop, NewHallLayer::kWindowZ, NewHallLayer::kTagGift, true},
    {"Button_exchange", NewHallLayer::kExchangeLayer, NewHallLayer::kWindowZ, NewHallLayer::kTagGift, true},
    {"Button_register", NewHallLayer::kRegisterGoldLayer, NewHallLayer::kWindowZ, NewHallLayer::kTagSign, false},
    {"Button_store", NewHallLayer::kChargeLayer, NewHallLayer::kWindowZ, NewHallLayer::kTagCharge, true},
    {"Button_add", NewHallLayer::kChargeLayer, NewHallLayer::kWindowZ, NewHallLayer::kTagCharge, true},
    {"Button_songjin", NewHallLayer::kAgentLayer, NewHallLayer::kWindowZ, NewHallLayer::kTagSpread, true},
};

// Raised to kBarButtonZ in setupViews. The list is separate from kControls: Button_notice is
// raised but has no row there, and the store and add buttons have rows but keep the layout's
// order.
constexpr std::string_view kRaised[] = {"Button_bank",   "Button_VIP", "Button_exchange", "Button_register",
                                        "Button_notice", "Button_rank", "Button_songjin"};

}  // namespace

// Stands in for the application's bus and player, which Services holds only by reference. Members
// are destroyed in reverse order, so with look_ declared before busOwner_, the owner goes before
// the bus it registered on.
struct NewHallLayer::Look {
  MsgEvent bus;
  Player player;
};

// kRankShadeZ is 997, so 998 is passed and the shade ends up at 997, under windows at 999.
NewHallLayer::NewHallLayer(UiFramework& fw, Services services)
    : QXLayer(fw),
      services_(std::move(services)),
      // The shade goes one below the z it is given.
      windows_(fw, *this, "NewHallLayer", {kRankLayer, kWindowZ, kRankShadeZ + 1, kShadeOpacity, kFadeSeconds}) {
  setCascadeOpacityEnabled(true);
}

// Defined here, where Look and GameUserHead are complete: the header only declares Look, and
// unique_ptr needs the full type to delete it.
NewHallLayer::~NewHallLayer() = default;

std::shared_ptr<NewHallLayer> NewHallLayer::create(AppContext& ctx, GameListFactory gameList) {
  if (!ctx.uiFramework) {
    engine::log::error("NewHallLayer: the hall core is not loaded");
    return nullptr;
  }
  // The default list holds the context by pointer, and its touch switch holds the list by raw
  // pointer. The switch is therefore valid only while something keeps the node;
  // createGameListLayer stores the node before calling it.
  if (!gameList) {
    AppContext* c = &ctx;
    gameList = [c](engine::Node& panel) {
      auto list = std::make_shared<GameListLayer>(*c, &panel);
      return GameList{list, [raw = list.get()](bool on) { raw->setCanTouch(on); }};
    };
  }
  return create(*ctx.uiFramework, Services{ctx.bus, ctx.player, ctx.globals.GlobalRankController.get(),
                                           ctx.userDefault.get(), std::move(gameList)});
}

// Setup is kept out of the constructor so that a layout that fails to load can be answered with
// null; the half-built layer is then destroyed on return.
std::shared_ptr<NewHallLayer> NewHallLayer::create(UiFramework& fw, Services services) {
  auto layer = std::make_shared<NewHallLayer>(fw, std::move(services));
  if (!layer->setupViews()) return nullptr;
  return layer;
}

// Leaves the rank controller, preferences and game list unset, so this form sends no requests,
// plays no music and has an empty games area. Gold comes in whole coins and is stored in
// hundredths: 8888 becomes 888800.
std::shared_ptr<NewHallLayer> NewHallLayer::createForLook(UiFramework& fw, std::string nickName, std::int64_t accountId,
                                                          std::int64_t gold, int vip, int faceId, int frameId) {
  auto look = std::make_unique<Look>();
  look->player.setNickName(std::move(nickName));
  look->player.setAccountID(accountId);
  look->player.setGoldCoinHundredths(gold * 100);
  look->player.setVipLevel(vip);
  look->player.setFaceID(faceId);
  look->player.setFrameID(frameId);
  // Taken before the move below. Moving the unique_ptr does not move the Look itself, so the
  // references in Services stay valid once look_ owns it.
  Look& data = *look;
  auto layer = std::make_shared<NewHallLayer>(fw, Services{data.bus, data.player});
  layer->look_ = std::move(look);
  if (!layer->setupViews()) return nullptr;
  return layer;
}

// Searches the loaded layout only. The game list and the windows are children of the layer, not of
// root_, so they are not found here.
engine::Node* NewHallLayer::node(std::string_view name) const { return root_ ? root_->findDescendant(name) : nullptr; }

// The cap is applied before narrowing to int, so a very large id cannot wrap: 8 gives icon_5.png,
// while 3 gives icon_3.png.
std::string NewHallLayer::headPicture(std::int64_t faceId) {
  char name[64];
  std::snprintf(name, sizeof name, "platform/userData/res/head/icon_%d.png",
                static_cast<int>(faceId > kHeadCap ? kHeadCap : faceId));
  return name;
}

// Unlike heads, frames have no upper limit: each id names its own picture, so 1 gives frame_1.png.
std::string NewHallLayer::framePicture(std::int64_t frameId) {
  char name[64];
  std::snprintf(name, sizeof name, "platform/userData/res/frame/frame_%d.png", static_cast<int>(frameId));
  return name;
}

engine::Vec2 NewHallLayer::displayScale() const {
  return {winSize_.width / kDesignWidth, winSize_.height / kDesignHeight};
}

// Centres a window-wide child under the layer's squeeze. At 1600x720, sx is 1.25 and x is (1280 -
// 1600) / 2 = -160; the child's middle is then at 640, drawn at 640 * 1.25 = 800, half the screen.
engine::Vec2 NewHallLayer::windowPosition() const {
  if (!isWide()) return {0, 0};
  const float sx = displayScale().x;
  return {(winSize_.width / sx - winSize_.width) / 2, 0};
}

// False only when the layout does not load. Missing panels or labels leave null pointers, which
// the later steps check, so part of a layout still makes a working screen.
bool NewHallLayer::setupViews() {
  // Both replies find the listener: it is there before either request.
  services_.bus.addMsgCallBack(busOwner_, MSG_TODAY_RANK_ASK, [this](std::string_view, const MsgArgs& args) {
    // A reply without arguments is passed on as an empty value, so args[0] is not read past the
    // end.
    updateTodayRankInfo(args.empty() ? engine::Value() : args[0]);
  });
  if (services_.ranks) {
    const std::int64_t account = services_.player.getAccountID();
    services_.ranks->reqTdRankList(engine::Value::list({0, 2, 1}), account);
    services_.ranks->reqTdRankList(engine::Value::list({0, 1, 1}), account);
  }

  root_ = fw_.adapter().createNode(kLayout);
  if (!root_) return false;
  addChild(root_);
  auto* bg = root_->getChildByName("Panel_BG");
  top_ = bg ? bg->getChildByName("Panel_top") : nullptr;
  bottom_ = bg ? bg->getChildByName("Panel_bottom") : nullptr;
  games_ = bg ? bg->getChildByName("Panel_games") : nullptr;
  auto* lobby = bg ? bg->getChildByName("Panel_lobby") : nullptr;
  for (auto name : kRaised)
    if (auto* b = node(name)) b->setLocalZOrder(kBarButtonZ);

  // Routes the layout's touches to onTouchCallback. It also sizes the root, so it comes before
  // adaptToWindow, which places it.
  fw_.adapter().adapter(root_.get(), [this](engine::Widget& w) { onTouchCallback(w); });
  adaptToWindow();

  for (engine::Node* panel : {lobby, top_, bottom_})
    if (panel) panel->setLocalZOrder(1);
  if (lobby) lobby->setVisible(false);
  if (games_) games_->setVisible(true);

  setupPortrait();

  // The casts give null when a node is absent or of another type, and the matching value is then
  // skipped in onPlayerInfoUpdated.
  if (top_) {
    nickName_ = dynamic_cast<engine::Text*>(top_->findDescendant("Text_nickName"));
    idLabel_ = dynamic_cast<engine::Text*>(top_->findDescendant("Text_id"));
    vip_ = dynamic_cast<engine::Text*>(top_->getChildByName("Text_value_0"));
    if (auto* golds = top_->getChildByName("Sprite_golds")) {
      gold_ = dynamic_cast<engine::Text*>(golds->getChildByName("Text_value"));
      goldIcon_ = golds->getChildByName("icon");
    }
  }
  if (idLabel_) idLabel_->setVisible(true);
  if (auto* user = dynamic_cast<engine::Widget*>(top_ ? top_->getChildByName("Panel_user") : nullptr)) {
    user->setTouchEnabled(true);
    user->addTouchEventListener([this](engine::Widget& w, engine::TouchEventType t) {
      onUserPanelTouched(w, static_cast<int>(t));
    });
  }

  auto* more = bottom_ ? bottom_->getChildByName("Panel_more") : nullptr;
  auto* touch = dynamic_cast<engine::Widget*>(bottom_ ? bottom_->getChildByName("Panel_touch") : nullptr);
  if (more)
    for (const auto& c : more->getChildren())
      if (auto* b = dynamic_cast<engine::Widget*>(c.get()); b && b->getTag() >= 0 && b->getTag() <= 5)
        // These buttons have no action of their own, and their panel never shows.
        b->addTouchEventListener([](engine::Widget&, engine::TouchEventType) {});
  if (touch) {
    // Stretches the touch panel from the design size to the window's.
    touch->setScale(winSize_.width / kDesignWidth, winSize_.height / kDesignHeight);
    // Held weakly, as the listener belongs to another node and may outlast the panel. Any touch
    // phase closes both, not just the release.
    engine::NodeRef moreRef = more ? more->ref() : engine::NodeRef{};
    touch->addTouchEventListener([moreRef](engine::Widget& w, engine::TouchEventType) {
      if (auto m = moreRef.lock()) m->setVisible(false);
      w.setVisible(false);
    });
  }

  // An unset "music" preference reads as 0, so music starts only when a nonzero value was stored.
  if (services_.prefs && services_.prefs->getInteger("music", 0) != 0) fw_.sound().playBGMusic(kMusic, true);

  services_.bus.addMsgCallBack(busOwner_, MSG_PLAYER_UPDATE_SUCCESS,
                               [this](std::string_view, const MsgArgs&) { onPlayerInfoUpdated(); });
  services_.bus.addMsgCallBack(busOwner_, MSG_GAMELIST_UPDATE,
                               [this](std::string_view, const MsgArgs&) { onGameListUpdated(); });
  services_.bus.addMsgCallBack(busOwner_, MSG_BAG_UPDATE_SUCCESS,
                               [this](std::string_view, const MsgArgs&) { onPlayerInfoUpdated(); });

  createGameListLayer();
  ToolKitStartup::registDistructor(*this, [] { engine::log::print("NewHallLayer: gone"); });
  // Fills the panel at once; without this the layout's own texts would stay until the next update
  // message. It follows setupPortrait so that the portrait gets its picture too.
  onPlayerInfoUpdated();
  return true;
}

// Fits the 1280x720 design to the window in one of two ways. The design's own aspect, about 1.778,
// is just under kWideAspect and takes the second branch. At 1024x768 the scale is (0.8, 1.067):
// the background takes it, and the three panels take the inverse, (1.25, 0.9375), so their
// contents keep their shape.
void NewHallLayer::adaptToWindow() {
  const engine::Vec2 s = displayScale();
  auto* bg = root_->getChildByName("Panel_BG");
  if (isWide()) {
    // The whole screen (and every window it opens) is squeezed into the
    // window; the bars' own controls keep their shape.
    setAnchorPoint({0, 0});
    // At 1600x720 the layer is scaled by (1.25, 1), and each bar control's x scale is divided by
    // 1.25 to cancel it. The games panel is not compensated here and stretches with the layer.
    setScale(s.x, s.y);
    placeRoot({winSize_.width / s.x / 2, winSize_.height / s.y / 2});
    for (engine::Node* panel : {top_, bottom_})
      if (panel)
        for (const auto& c : panel->getChildren()) c->setScale(c->getScaleX() / s.x, c->getScaleY() / s.y);
  } else {
    placeRoot({winSize_.width / 2, winSize_.height / 2});
    for (engine::Node* panel : {top_, bottom_, games_})
      if (panel) panel->setScale(1 / s.x, 1 / s.y);
    if (bg) bg->setScale(s.x, s.y);
  }
}

void NewHallLayer::placeRoot(engine::Vec2 centre) {
  // The adapter sizes the root to the screen; the design's middle is what
  // goes to the centre.
  root_->setAnchorPoint({0, 0});
  // With the anchor at the bottom left, half the design is taken off the centre: (640, 360) gives
  // (0, 0), and (512, 384) gives (-128, 24).
  root_->setPosition(centre.x - kDesignWidth / 2, centre.y - kDesignHeight / 2);
}

// Without a UI context or the placeholder, portrait_ stays null and the screen goes on without a
// head.
void NewHallLayer::setupPortrait() {
  engine::UiContext* ui = fw_.ui();
  auto* placeholder = top_ ? top_->getChildByName("Image_tempHead") : nullptr;
  if (!ui || !placeholder) return;
  portrait_ = GameUserHead::create(*ui, placeholder, top_->getChildByName("Image_headFrame"));
  portrait_->show(kStencil);
  portrait_->setLocalZOrder(kPortraitZ);
  portrait_->setTouchEnabled(true);
  portrait_->addTouchEventListener([this](engine::Widget&, engine::TouchEventType t) {
    if (t == engine::TouchEventType::Ended) onPortraitTouched();
  });
}

// The bus callbacks capture this, so they are dropped before the base class cleans up. From here
// on the screen no longer follows player updates.
void NewHallLayer::onCleanup() {
  busOwner_.removeAll();
  QXLayer::onCleanup();
}

// Runs once from setupViews and again on each player or bag update, rereading everything from the
// player instead of the message. It must therefore be safe to repeat.
void NewHallLayer::onPlayerInfoUpdated() {
  const Player& p = services_.player;
  if (nickName_) nickName_->setString(p.getNickName());
  // The id label names the account: the nickname is already beside it.
  if (idLabel_) idLabel_->setString("ID:" + std::to_string(p.getAccountID()));
  if (vip_) vip_->setString(std::to_string(p.getVipLevel()));
  if (gold_) {
    gold_->setLocalZOrder(kGoldZ);
    gold_->setString(goldText(p.getGoldCoinHundredths()));
  }
  if (portrait_) {
    headShown_ = headPicture(p.getFaceID());
    portrait_->loadTexture(headShown_);
  }
  engine::UiContext* ui = fw_.ui();
  // The texts above need no UI context; only the frame picture does.
  if (!ui || !top_) return;
  const std::string frame = framePicture(p.getFrameID());
  // The sprite is made once and later updates just swap its texture, so frames do not pile up on
  // the top bar, which owns it.
  if (!frame_) {
    auto sprite = engine::Sprite::create(*ui, frame);
    if (auto* place = top_->getChildByName("Image_tempHead")) sprite->setPosition(place->getPosition());
    sprite->setScale(kFrameScale);
    frame_ = sprite.get();
    top_->addChild(sprite, kFrameZ);
  } else {
    frame_->setTexture(frame);
  }
}

void NewHallLayer::playButtonSound() const { fw_.sound().playSound(kButtonSound); }

// Buttons are told apart by their layout name alone, so renaming one in the layout cuts it off
// from its window. Rank has its own path because showRank takes just a position. A name in neither
// place, such as Button_notice, does nothing, without even a sound.
void NewHallLayer::onTouchCallback(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "Button_rank") {
    playButtonSound();
    windows_.showRank(windowPosition());
    return;
  }
  for (const auto& c : kControls) {
    if (name != c.name) continue;
    playButtonSound();
    windows_.open(c.window, windowPosition(), c.zOrder, c.tag, c.shade);
    return;
  }
}

void NewHallLayer::onPortraitTouched() {
  playButtonSound();
  // Windows are children of this layer, so the tag shows that user info is already open. A second
  // tap then makes the sound but does not stack another copy.
  if (getChildByTag(kTagUserInfo)) return;
  windows_.open(kUserInfoLayer, windowPosition(), kUserInfoZ, kTagUserInfo, true);
}

void NewHallLayer::updateTodayRankInfo(const engine::Value& reply) { windows_.updateRank(reply); }

// Scrolls an id too long for its panel to the left and back.
void NewHallLayer::onUserPanelTouched(engine::Widget& panel, int /*phase*/) {
  // A touch's later events find the scroll running.
  if (!idLabel_ || !panel.isTouchEnabled()) return;
  // The label's width less the room from its x to the panel's right edge, plus 5 pixels of margin.
  // A 200 wide label at x 20 in a 180 wide panel gives 200 - 160 + 5 = 45, so 0.45 seconds each
  // way.
  const float overflow =
      idLabel_->getContentSize().width - (panel.getContentSize().width - idLabel_->getPosition().x) + 5;
  if (overflow <= 0) return;
  // Doubles as the "scroll running" flag that the check at the top reads. The last action sets it
  // back, once the label is where it began; overlapping scrolls would start from a shifted place.
  panel.setTouchEnabled(false);
  const double seconds = overflow * kScrollSecondsPerPixel;
  // The panel may be gone by the time the scroll ends, so the action keeps only a weak reference.
  engine::NodeRef weak = panel.ref();
  idLabel_->runAction(engine::Sequence::create(
      {engine::MoveBy::create(seconds, {-overflow, 0}), engine::MoveBy::create(seconds, {overflow, 0}),
       engine::CallFunc::create([weak] {
         if (auto p = std::dynamic_pointer_cast<engine::Widget>(weak.lock())) p->setTouchEnabled(true);
       })}));
}

// The factory is given the games panel, but the node it returns becomes a child of the layer,
// starting one window width to the right. Without a factory, a games panel or a node, gameList_
// stays null.
void NewHallLayer::createGameListLayer() {
  if (!services_.gameList || !games_) return;
  GameList list = services_.gameList(*games_);
  if (!list.node) return;
  gameList_ = list.node;
  gameList_->setName("gamesLayer");
  gameList_->setPosition(winSize_.width, 0);
  addChild(gameList_, kWindowZ, kTagGames);
  // The switch is optional, and calling an empty std::function would throw.
  if (list.setCanTouch) list.setCanTouch(true);
}

// Puts the looping coin in the icon's parent at the icon's position, then hides the icon. The
// parent owns the coin; coin_ only points to it.
void NewHallLayer::addSpine() {
  engine::UiContext* ui = fw_.ui();
  if (!ui || !goldIcon_ || !goldIcon_->getParent()) return;
  auto coin = engine::Armature::create(*ui, std::string(kCoinAnimation));
  coin->setPosition(goldIcon_->getPosition());
  coin->setScale(1.5f);
  coin->playAnimation("jinbi", true);
  coin->setName("coin_animation");
  coin_ = coin.get();
  goldIcon_->getParent()->addChild(coin);
  goldIcon_->setVisible(false);
}

// The factories keep a pointer to the context and run later, so the context must outlive the
// registry's use of them. Options reach only the user-centre head.
void registerEarlierHallViews(ViewRegistry& registry, AppContext& ctx) {
  AppContext* c = &ctx;
  registry.registerWindow(NewHallLayer::kModule, [c](const engine::Value&) { return NewHallLayer::create(*c); });
  registry.registerWindow(UserCenterHeadIcon::kModule,
                          [c](const engine::Value& options) { return UserCenterHeadIcon::create(*c, options); });
  // Made without a placeholder: its creator places it as any image.
  registry.registerWindow(GameUserHead::kModule, [c](const engine::Value&) -> std::shared_ptr<engine::Node> {
    if (!c->ui) return nullptr;
    return GameUserHead::create(*c->ui, nullptr);
  });
}

}  // namespace hall::rootLayer

namespace hall::rootLayer {

// ---- Gallery ---------------------------------------------------------------

namespace {

// The heads' gallery player: the widgets read it while they are drawn.
struct HeadLook {
  // The head widgets are given references to both members, so both must outlive the widgets.
  MsgEvent bus;
  Player player;
};

// A function static lives until the program ends, so icons can go on reading it after the gallery
// state's function has returned. It is shared between showings, which is why the state sets its
// ids each time.
HeadLook& headLook() {
  static HeadLook look;
  return look;
}

}  // namespace

void addEarlierHallGallery(gallery::Registry& r) {
  r.fitsWindow(std::string(NewHallLayer::kLayout));
  r.add("NewHallLayer", "the earlier hall with 8888 gold", [](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
    return NewHallLayer::createForLook(s.fw, "欢乐玩家8866", 70001, 8888, 3, 4, 1);
  });
  r.add("UserHeadIcon", "plain, clipped, grey and tinted heads", [](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
    gallery::putHallBackground(s);
    HeadLook& look = headLook();
    // Set before the icons are made, as they are handed this player.
    look.player.setFaceID(3);
    look.player.setAccountID(70001);
    UserCenterHeadIcon::Services services{s.fw, look.bus, look.player};
    auto row = engine::Node::create();
    struct Head {
      engine::Value options;
      float x;
      bool grey;
      bool tint;
    };
    const Head heads[] = {
        {engine::Value(), 240, false, false},
        {engine::Value::record({{"_id", 6}, {"_size", engine::Value::list({140, 140})}, {"_clip", true}}), 480, false,
         false},
        {engine::Value::record({{"_id", 8}, {"_size", engine::Value::list({120, 120})}, {"_clip", true}}), 720, true,
         false},
        {engine::Value::record({{"_id", 12}, {"_size", engine::Value::list({120, 120})}}), 960, false, true},
    };
    // Each head has a fixed x, 240 apart, so one that cannot be made leaves a gap without shifting
    // the rest. Grey and tint are calls on the finished icon, not creation options.
    for (const auto& h : heads) {
      auto icon = UserCenterHeadIcon::create(services, h.options);
      if (!icon) continue;
      icon->setPosition(h.x, s.visible.height / 2);
      if (h.grey) icon->setHeadGray(true);
      if (h.tint) icon->setHeadColor(engine::Value::record({{"r", 255}, {"g", 200}, {"b", 160}}));
      row->addChild(icon);
    }
    return row;
  });
}

}  // namespace hall::rootLayer
