/*
 * Builds the home page from its layout and keeps it current through bus messages. setupViews loads
 * the layout, caches the nodes that later methods use, fills the game list and the three function
 * bars, subscribes to the bus and then draws the player's data once. After that, messages rebuild
 * only the part they concern: player bar, game list, function bars or red dots. Taps on layout
 * widgets are matched by name and become a request on the bus to open a screen. Bus callbacks and
 * the crab timer capture the layer, so onCleanup drops them before the base class cleans up.
 */
#include "app/hall/main/view/HomeLayer.h"

#include <algorithm>
#include <cstdio>

#include "app/hall/bag/control/GlobalBagController.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/third/ZxrShareUtil.h"
#include "app/hall/base/toolkit/ToolKitProduct.h"
#include "app/hall/base/ui/ThemeLayer.h"
#include "app/hall/base/ui/ToolKitNodes.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/ToolKitText.h"
#include "app/hall/main/model/RoomData.h"
#include "app/hall/main/view/ItemMenu.h"
#include "app/hall/main/view/ItemGameIcon.h"
#include "app/hall/userinfo/view/UserHeadIcon.h"
#include "engine/base/Log.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

namespace hall {

namespace {

// Share shortcuts whose data onEnter asks for: function node, share id.
constexpr std::pair<int, int> kShareShortcuts[] = {
    {55, ZxrShareUtil::gameType::daily_share},
    {56, ZxrShareUtil::gameType::rise_up},
    {70, ZxrShareUtil::gameType::share_gift},
};

// A status of 1 means the function is not shown; barNodes applies the same test to the bar
// entries.
bool hidden(ConfigUtil& design, std::int64_t id) { return design.getFuncOpenStatus(id) == 1; }

}  // namespace

// The constructor dereferences uiFramework and setupViews dereferences design, so both are checked
// first. Building happens in a second step because a constructor could not return null when the
// layout fails to load.
std::shared_ptr<HomeLayer> HomeLayer::create(AppContext& ctx) {
  if (!ctx.uiFramework || !ctx.design) {
    engine::log::error("HomeLayer: the hall core is not loaded");
    return nullptr;
  }
  auto layer = std::make_shared<HomeLayer>(ctx);
  if (!layer->setupViews()) return nullptr;
  return layer;
}

HomeLayer::HomeLayer(AppContext& ctx)
    : StackLayer(*ctx.uiFramework), ctx_(ctx), carousel_(*ctx.uiFramework, ctx.bus, &ctx) {}

HomeLayer::~HomeLayer() { stopTimers(); }

engine::Node* HomeLayer::node(std::string_view name) const { return root_ ? root_->findDescendant(name) : nullptr; }

// Returns false only when the layout cannot be made. Other missing nodes are tolerated: their
// cached pointers stay null and each user checks them.
bool HomeLayer::setupViews() {
  win_ = getContentSize();
  // The sheets whose frames the buttons, dots and coin name.
  if (engine::UiContext* ui = fw_.ui())
    for (auto sheet : kSheets)
      if (!ui->frames.addSpriteFramesWithFile(sheet)) engine::log::warn("HomeLayer: no sheet", sheet);
  root_ = fw_.adapter().createNode(kLayout);
  if (!root_) return false;
  if (auto* logo = root_->findDescendant("Sprite_5")) logo->setVisible(false);
  addChild(root_);
  fw_.adapter().adapter(root_.get(), [this](engine::Widget& w) { onTouchCallback(w); });

  background_ = AutoSwitchBgLayer::create(fw_);
  addChild(background_, AutoSwitchBgLayer::kBgZOrder);

  // Binding comes first, as placeNodes and the bar and list setters work on the cached pointers.
  bindNodes();
  placeNodes();

  // Nothing else fills the catalogue's game list.
  if (ctx_.roomData) {
    // Portals without a scene to enter are left out and use up no sort number. If the second of
    // three portals has none, the first gets 1 and the third gets 2.
    std::vector<RoomData::GameZone> zones;
    std::int64_t sort = 0;
    for (const RoomData::Portal& p : ctx_.roomData->portals())
      if (p.enterScene && !p.enterScene->empty()) zones.push_back({p.portalId, ++sort});
    ctx_.roomData->initGameZoneList(zones);
  }
  onGameListUpdated();
  setMenuList();
  setBottomBar();
  setRightBar();
  if (auto* panel = node("noticeLayout")) carousel_.setLeftNotice(*panel, HomeNoticeCarousel::noticeRows(*ctx_.design));

  // The crab's timer first: its first tick comes a tenth of a second on.
  stopTimers();
  // The timer may run without a crab: playGrbEffect returns at once while crab_ is null, which is
  // also the case when the animation could not be made.
  crabTimer_ = fw_.director().scheduler().schedule([this](float) { playGrbEffect(); }, kCrabTick);
  crabTimerOn_ = true;

  if (auto* frame = node("layout_head_icon")) {
    const engine::Size s = frame->getContentSize();
    // The head is asked for at the frame's own size and then scaled to 0.88, so a frame 100 wide
    // gets a head about 88 wide with a margin around it.
    head_ = UserCenterHeadIcon::create(
        ctx_, engine::Value::record({{"_size", engine::Value::list({s.width, s.height})}, {"_clip", true}}));
    if (head_) {
      head_->setScale(0.88f);
      head_->setPosition(s.width / 2, s.height / 2);
      frame->addChild(head_);
    }
  }

  nickName_ = dynamic_cast<engine::Text*>(node("txt_userName"));
  id_ = dynamic_cast<engine::Text*>(node("text_Id"));
  gold_ = dynamic_cast<engine::Text*>(node("txt_goldcoin"));
  fangka_ = dynamic_cast<engine::Text*>(node("txt_user_fangka"));
  if (nickName_) nickName_->setString("");
  if (id_) id_->setString("");

  // The bag message shares this refresh because the room-card count on the player bar is read from
  // the bag.
  const auto refresh = [this](std::string_view, const MsgArgs&) { onPlayerInfoUpdated(); };
  ctx_.bus.addMsgCallBack(busOwner_, MSG_PLAYER_UPDATE_SUCCESS, refresh);
  ctx_.bus.addMsgCallBack(busOwner_, MSG_BAG_UPDATE_SUCCESS, refresh);
  ctx_.bus.addMsgCallBack(busOwner_, MSG_FUNCSWITCH_UPDATE,
                          [this](std::string_view, const MsgArgs&) { onReceiveFunctionUpdate(); });
  ctx_.bus.addMsgCallBack(busOwner_, MSG_GAMELIST_UPDATE,
                          [this](std::string_view, const MsgArgs&) { onGameListUpdated(); });
  ctx_.bus.addMsgCallBack(busOwner_, MSG_SHOW_HIDE_LOBBY,
                          [this](std::string_view, const MsgArgs&) { onShowOrHideLobby(); });
  ctx_.bus.addMsgCallBack(busOwner_, MSG_SHOW_MAIL_RED, [this](std::string_view, const MsgArgs& args) {
    onShowMailRed(args.empty() ? engine::Value() : args[0]);
  });
  ctx_.bus.addMsgCallBack(busOwner_, MSG_SHOW_SHARE_RED,
                          [this](std::string_view, const MsgArgs&) { onShowShareRed(); });

  addServerLabel();
  if (hidden(*ctx_.design, kGoldBarNode))
    if (auto* n = node("img_icon_bg")) n->setVisible(false);
  if (hidden(*ctx_.design, kRoomCardBarNode))
    if (auto* n = node("img_fangka_bg")) n->setVisible(false);
  addCrabAnimation();
  addCoinAnimation();
  // Fills the labels from the data already held, without waiting for the first update message.
  onPlayerInfoUpdated();
  return true;
}

void HomeLayer::bindNodes() {
  gameListView_ = dynamic_cast<engine::ListView*>(node("ListView_game_icon"));
  titleBar_ = node("layout_title_bar");
  bottomBar_ = node("layout_bar");
  rightBar_ = node("layout_right");
  left_ = node("layout_left");
  shop_ = node("btn_2");
}

// The left panel takes its x from the list's position, so the list is placed first. In a window of
// 1280 by 720 the list goes to (320, 324), and a left panel 200 wide to x 352.
void HomeLayer::placeNodes() {
  if (gameListView_) gameListView_->setPosition(0.25f * win_.width, 0.45f * win_.height);
  if (bottomBar_) bottomBar_->setPosition(0, 0);
  if (left_ && gameListView_)
    left_->setPosition(gameListView_->getPosition().x + 0.16f * left_->getContentSize().width, 0.5f * win_.height);
  if (shop_) {
    // Anchored at its bottom right corner, the shop button sits in the window's corner;
    // setBottomMenu leaves its width free there.
    shop_->setAnchorPoint({1, 0});
    shop_->setPosition(win_.width, 0);
  }
}

// Marks every server type but WW with a label at the left edge, 100 below the top: one text for
// NC, the other for all the rest.
void HomeLayer::addServerLabel() {
  const auto kind = ctx_.conf.CurServerType;
  if (kind == GlobalConf::WW || !fw_.ui()) return;
  auto label = engine::Label::create(*fw_.ui(), kind == GlobalConf::NC ? "内测" : "外测", "", 30);
  label->setName(std::string(kServerLabelName));
  label->setAnchorPoint({0, 0.5f});
  label->setPosition(0, win_.height - 100);
  addChild(label);
}

// Asks for share data only for shortcuts that are not hidden. onShowShareRed needs the daily share
// entry and returns early while it is absent.
void HomeLayer::onEnter() {
  StackLayer::onEnter();
  if (!ctx_.shareUtil) return;
  for (const auto& [nodeId, shareId] : kShareShortcuts)
    if (!hidden(*ctx_.design, nodeId)) ctx_.shareUtil->updateShareInfo(shareId);
}

// Callbacks and timers go before the base cleanup, so neither can reach the layer while it is
// being taken down.
void HomeLayer::onCleanup() {
  busOwner_.removeAll();
  stopTimers();
  StackLayer::onCleanup();
}

// Can be called repeatedly: the flag keeps the destructor from unscheduling the crab timer a
// second time after onCleanup.
void HomeLayer::stopTimers() {
  carousel_.stop();
  if (crabTimerOn_) fw_.director().scheduler().unschedule(crabTimer_);
  crabTimerOn_ = false;
}

// ---- Player bar ---------------------------------------------------------------

void HomeLayer::onPlayerInfoUpdated() {
  const Player& p = ctx_.player;
  if (nickName_) nickName_->setString(ToolKitText::shorterString(p.getNickName(), kNickLength));
  if (id_) {
    // Big enough for any 64-bit id: three characters of prefix, at most twenty for the number and
    // the terminating zero.
    char text[32];
    std::snprintf(text, sizeof text, "ID:%lld", static_cast<long long>(p.getAccountID()));
    id_->setString(text);
  }
  if (gold_) gold_->setString(ToolKitText::getNumberFormat(p.getGoldCoin()));
  if (head_) head_->updateTexture(p.getFaceID(), p.getAccountID());
  if (fangka_)
    fangka_->setString(ToolKitText::shorterNumber(static_cast<double>(GlobalBagController::getCountByItemID(kRoomCardItem))));
}

// ---- Game list ----------------------------------------------------------------

void HomeLayer::onGameListUpdated() {
  if (!gameListView_) return;
  gameListView_->removeAllItems();
  // Must be set before the loop, since getListCell picks the column's shape from it.
  showType_ = ToolKitProduct::getLobbyShowType(ctx_);
  const std::size_t games = ctx_.roomData ? ctx_.roomData->GameList().size() : 0;
  // i counts columns, not games. The number of games is just an upper bound, and the loop normally
  // ends earlier, when getListCell returns null past the last game.
  for (std::size_t i = 1; i <= games; ++i) {
    auto cell = getListCell(static_cast<int>(i));
    if (!cell) break;
    gameListView_->pushBackCustomItem(cell);
  }
  if (showType_ == 3) {
    gameListView_->setInertiaScrollEnabled(false);
    gameListView_->setBounceEnabled(false);
    gameListView_->setItemsMargin(25);
  }
  gameListView_->refreshView();
  // Type 3 keeps its cells where they stand: the inner area is the list's.
  if (showType_ == 3) gameListView_->setInnerContainerSize(gameListView_->getContentSize());
}

// The game number starts at 1. A number outside the list, or an empty entry, gives null, which
// lets the last column hold a single tile. The caller must have checked roomData.
std::shared_ptr<engine::Node> HomeLayer::makeTile(int game, int type, engine::Vec2 at, bool narrow) {
  const auto& list = ctx_.roomData->GameList();
  if (game < 1 || game > static_cast<int>(list.size()) || !list[game - 1]) return nullptr;
  auto tile = std::make_shared<ItemGameIcon>(GameIconServices::from(ctx_), *list[game - 1], type);
  if (narrow)
    for (auto name : {"layout_main", "btn_icon"})
      if (auto* n = tile->node(name)) n->setContentSize({205, 205});
  tile->setPosition(at);
  return tile;
}

// Returns column number index, counted from 1, or null when no game is left for it or the show
// type is unknown. Types 1, 3 and 5 open with one big tile for game 1 and continue with pairs;
// types 2 and 4 use pairs from the start.
std::shared_ptr<engine::Widget> HomeLayer::getListCell(int index) {
  if (!ctx_.roomData || !fw_.ui()) return nullptr;
  const std::size_t games = ctx_.roomData->GameList().size();
  // Describes a column of two small tiles: its width, which game goes above and below, where each
  // tile stands, and whether the tiles are narrowed to 205.
  struct Shape {
    float width;
    int upper, lower;  // game numbers
    engine::Vec2 upperAt, lowerAt;
    bool narrow;
  };
  Shape shape{};
  const int i = index;
  switch (showType_) {
    case 1:
    case 3:
    case 5:
      if (i == 1) {
        if (games < 1) return nullptr;
        auto cell = engine::Layout::create(*fw_.ui());
        cell->setContentSize({307, 410});
        if (auto tile = makeTile(1, ItemGameIcon::kBig, {0, 0}, false)) cell->addChild(tile);
        if (showType_ == 5) gameListView_->setBounceEnabled(false);
        return cell;
      }
      // Column 2 holds game 3 above game 2 for type 5, with the upper tile shifted 110 to the
      // right. For types 1 and 3 it holds game 2 above game 3, both at the left.
      if (showType_ == 5) {
        gameListView_->setBounceEnabled(false);
        shape = {205, 2 * i - 1, 2 * i - 2, {110, 221}, {0, 0}, true};
      } else {
        shape = {310, 2 * i - 2, 2 * i - 1, {0, 221}, {0, 0}, false};
      }
      break;
    case 2:
      shape = {310, 2 * i - 1, 2 * i, {0, 221}, {0, 0}, false};
      break;
    case 4:
      shape = {205, 2 * i - 1, 2 * i, {0, 220}, {0, 0}, true};
      break;
    default:
      return nullptr;
  }
  // The cell's first game: the upper one, but for type 5 the lower one.
  const int first = std::min(shape.upper, shape.lower);
  // With five games in type 2, column 3 starts at game 5 and is made with its lower place empty;
  // column 4 would start at game 7, so the list ends.
  if (first < 1 || first > static_cast<int>(games)) return nullptr;
  auto cell = engine::Layout::create(*fw_.ui());
  cell->setContentSize({shape.width, 410});
  if (auto tile = makeTile(shape.upper, ItemGameIcon::kSmall, shape.upperAt, shape.narrow)) cell->addChild(tile);
  if (auto tile = makeTile(shape.lower, ItemGameIcon::kSmall, shape.lowerAt, shape.narrow)) cell->addChild(tile);
  return cell;
}

// ---- Function bars --------------------------------------------------------------

namespace {

// Collects the shown entries of one bar, ordered by setSort: the callers pass 2 for the title bar,
// 3 for the bottom and 4 for the right. The sort is stable, so entries with equal setSort keep
// their table order.
std::vector<engine::Value*> barNodes(ConfigUtil& design, std::int64_t entryType) {
  std::vector<engine::Value*> out;
  auto children = design.getChildrenById(0, entryType);
  if (!children) return out;
  for (engine::Value* row : *children)
    if (row && design.getFuncOpenStatus(row->getInt("id")) != 1) out.push_back(row);
  std::stable_sort(out.begin(), out.end(),
                   [](const engine::Value* a, const engine::Value* b) { return a->getDouble("setSort") < b->getDouble("setSort"); });
  return out;
}

}  // namespace

// The menus are gathered first and removed afterwards, because removing a child while walking the
// child list would upset the loop. Children that are not ItemMenu stay.
void HomeLayer::clearMenus(engine::Node& bar) {
  std::vector<engine::Node*> menus;
  for (const auto& c : bar.getChildren())
    if (dynamic_cast<ItemMenu*>(c.get())) menus.push_back(c.get());
  for (auto* m : menus) m->removeFromParent();
}

void HomeLayer::onReceiveFunctionUpdate() {
  setMenuList();
  setBottomBar();
  setRightBar();
}

// Lays the menus from right to left, starting at 95 percent of the window's width. Each step is
// the width of the menu placed before plus 20: in a window 1280 wide, with a first menu 100 wide,
// they stand at 1216 and 1096.
void HomeLayer::setMenuList() {
  if (!titleBar_) return;
  clearMenus(*titleBar_);
  const float y = titleBar_->getContentSize().height / 2;
  float x = win_.width - 0.05f * win_.width;
  float previous = 0;
  bool first = true;
  for (engine::Value* row : barNodes(*ctx_.design, 2)) {
    auto menu = std::make_shared<ItemMenu>(ctx_, row->getInt("id"));

    const engine::Size s = menu->getMenuSize();
    if (!first) x -= previous + 20;
    first = false;
    menu->setPosition(x, y);
    titleBar_->addChild(menu);
    previous = s.width;
  }
}

void HomeLayer::setBottomBar() {
  for (int id : kButtonFunIds) {
    auto* button = dynamic_cast<engine::Button*>(node("btn_" + std::to_string(id)));
    if (!button) continue;
    // The icon is swapped only if its frame is among the loaded sheets; otherwise the button keeps
    // the images from the layout. The status is applied either way.
    if (const engine::Value* row = ctx_.design->fromFunction(id)) {
      const std::string icon = row->getString("iconName");
      if (!icon.empty() && fw_.ui() && fw_.ui()->frames.contains(icon))
        button->loadTextures(icon, icon, icon, engine::ImageSource::Frame);
    }
    ToolKitProduct::setBtnStatusByFuncStatus(*ctx_.design, *button, id);
  }
  setBottomMenu();
}

void HomeLayer::setBottomMenu() {
  if (!bottomBar_) return;
  clearMenus(*bottomBar_);
  const float y = 0.35f * bottomBar_->getContentSize().height;
  // The right end of the free space, moved left as menus are added. With a window of 1280 and a
  // shop button of 200 it starts at 1070; a menu 100 wide is put at 1020 and the next one ends at
  // 960.
  float right = win_.width - (shop_ ? shop_->getContentSize().width : 0) - 10;
  for (engine::Value* row : barNodes(*ctx_.design, 3)) {
    const std::int64_t id = row->getInt("id");
    auto menu = std::make_shared<ItemMenu>(ctx_, id);

    const engine::Size s = menu->getMenuSize();
    // The tag is how onShowShareRed finds its button in the bar.
    menu->setTag(static_cast<int>(id));
    // A button taller than the bar stands on the window's edge, not below it.
    menu->setPosition(right - s.width / 2, std::max(y, s.height / 2));
    bottomBar_->addChild(menu);
    right -= s.width + 10;
  }
}

void HomeLayer::setRightBar() {
  if (!rightBar_) return;
  clearMenus(*rightBar_);
  // Menus go downwards from here, each lowered by the height of the one above plus 20. A bar 500
  // high in a window 1280 wide starts at 311.6.
  float y = 0.7f * rightBar_->getContentSize().height - 0.03f * win_.width;
  float previous = 0;
  bool first = true;
  for (engine::Value* row : barNodes(*ctx_.design, 4)) {
    const std::int64_t id = row->getInt("id");
    auto menu = std::make_shared<ItemMenu>(ctx_, id);

    const engine::Size s = menu->getMenuSize();
    if (!first) y -= previous + 20;
    first = false;
    // onShowMailRed looks its button up by this tag.
    menu->setTag(static_cast<int>(id));
    menu->setPosition(44, y);
    rightBar_->addChild(menu);
    previous = s.height;
  }
}

// ---- Clicks -----------------------------------------------------------------------

void HomeLayer::onTouchCallback(engine::Widget& sender) {
  const std::string& name = sender.getName();
  for (int id : kButtonFunIds) {
    const std::string suffix = std::to_string(id);
    if (name == "btn_" + suffix) return openFunction(id, true);
    if (name == "layout_" + suffix) return openFunction(id, false);
  }
}

// Does nothing for an unknown function or for id 7. An entry without a screen name answers with a
// toast, and this is tested before the rule for id 5, so that button can still show the toast.
// Otherwise the screen is requested over the bus.
void HomeLayer::openFunction(int id, bool fromButton) {
  const engine::Value* row = ctx_.design->fromFunction(id);
  if (!row || id == 7) return;
  const std::string screen = row->getString("mobileFunction");
  if (screen.empty()) {
    fw_.showToast(fw_.STR(62, 1, "暂未开放！"));
    return;
  }
  // The user centre opens from its touch area only.
  if (fromButton && id == 5) return;
  ctx_.bus.sendMsg(MSG_GOTO_STACK_LAYER,
                   engine::Value::record({{"layer", screen}, {"name", row->getString("name")}, {"funcId", id}}));
}

// A toggle: the message carries no wanted state, so sending it twice brings the bar back as it
// was.
void HomeLayer::onShowOrHideLobby() {
  if (bottomBar_) bottomBar_->setVisible(!bottomBar_->isVisible());
}

// ---- Red dots -----------------------------------------------------------------------

void HomeLayer::createReaIcon(engine::Node& button, engine::Vec2 offset) {
  if (!fw_.ui()) return;
  auto dot = engine::Sprite::createWithFrame(*fw_.ui(), kRedDot);
  dot->setName(std::string(kRedDotName));
  dot->setPosition(offset);
  button.addChild(dot);
}

// Shows the dot while the undone number is above zero and hides it otherwise. A dot is created
// only when first needed.
void HomeLayer::onShowMailRed(const engine::Value& notice) {
  engine::Node* button = rightBar_ ? rightBar_->getChildByTag(kMailNode) : nullptr;
  if (!button) return;
  engine::Node* dot = button->getChildByName(kRedDotName);
  if (notice.getInt("m_unDoneNum") > 0) {
    if (dot) dot->setVisible(true);
    else createReaIcon(*button, kMailDotOffset);
  } else if (dot) {
    dot->setVisible(false);
  }
}

void HomeLayer::onShowShareRed() {
  if (!ctx_.shareUtil) return;
  const auto& info = ctx_.shareUtil->shareInfo();
  const auto daily = info.find(ZxrShareUtil::gameType::daily_share);
  if (daily == info.end()) return;
  engine::Node* button = bottomBar_ ? bottomBar_->getChildByTag(kDailyShareNode) : nullptr;
  if (!button) return;
  // Two shares are the goal unless row 1 of the design table gives another receiveNum. With 2, the
  // dot shows at counts 0 and 1 and goes at 2.
  std::int64_t receive = 2;
  if (auto table = ctx_.design->designTable("VjoShareCfg"); table && *table)
    receive = (**table)["1"].getInt("receiveNum", receive);
  engine::Node* dot = button->getChildByName(kRedDotName);
  if (daily->second.getInt("m_completeCount") < receive) {
    if (dot) dot->setVisible(true);
    else createReaIcon(*button, kShareDotOffset);
  } else if (dot) {
    dot->setVisible(false);
  }
}

// ---- Crab -----------------------------------------------------------------------------

void HomeLayer::addCrabAnimation() {
  engine::Sprite* bg = background_ ? background_->lobbyBg() : nullptr;
  if (!bg || !fw_.ui()) return;
  auto made = ToolKitNodes::createArmatureAnimation(*fw_.ui(), kCrabPath, kCrab);
  if (!made.armature) return;
  made.armature->setPosition(0, 0.3f * win_.height);
  made.armature->setScale(0.3f);
  made.armature->setRotation(90);
  made.armature->playAnimation(kCrab, true);
  // A plain pointer: the background, as parent, holds the armature.
  crab_ = made.armature.get();
  bg->addChild(made.armature);
  heightIndex_ = 1;
}

// Moves the crab one step per tick. State 1 goes right at 0.3 of the window's height, state 2 goes
// left at 0.4. The turn comes only once the crab is past the edge by more than kCrabMargin, where
// height, rotation and state change together.
void HomeLayer::playGrbEffect() {
  if (!crab_) return;
  engine::Vec2 p = crab_->getPosition();
  if (heightIndex_ == 1) {
    p.x += kCrabStep;
    if (p.x > win_.width + kCrabMargin) {
      heightIndex_ = 2;
      p.y = 0.4f * win_.height;
      crab_->setRotation(-90);
    }
  } else {
    p.x -= kCrabStep;
    if (p.x < -kCrabMargin) {
      heightIndex_ = 1;
      p.y = 0.3f * win_.height;
      crab_->setRotation(90);
    }
  }
  crab_->setPosition(p);
}

void HomeLayer::addCoinAnimation() {
  engine::Node* icon = node("coin_icon");
  if (!icon || !fw_.ui()) return;
  std::vector<std::string> frames;
  // Frame names are numbered from 00 with two digits, up to kCoinFrames minus one.
  for (int i = 0; i < kCoinFrames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "lobby_coin_%02d.png", i);
    frames.emplace_back(name);
  }
  auto coin = engine::FrameAnimation::create(*fw_.ui(), frames, kCoinDelay, true);
  coin->setName("coin_animation");
  coin->setPosition(icon->getPosition());
  coin->setScale(0.7f);
  // The still icon is hidden, not removed, as its position and parent place the animation, which
  // shares the same coordinates as its sibling.
  icon->setVisible(false);
  if (icon->getParent()) icon->getParent()->addChild(coin);
}

void registerHomeViews(ViewRegistry& registry, AppContext& ctx) {
  // The maker keeps this pointer, so the context must outlive any use of the registered view.
  AppContext* c = &ctx;
  registry.registerView(HomeLayer::kModule,
                        [c](const engine::Value&) -> std::shared_ptr<ViewBase> { return HomeLayer::create(*c); });
}

}  // namespace hall
