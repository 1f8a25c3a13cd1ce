/*
 * Builds a window listing one kind's rooms and turns a released tap on a room into a scene
 * request. The static create functions gather rows and services, construct the layer and run
 * setupViews, which loads the layouts and then fills the page through createRoomPage and
 * createRoomItem. Each built button is recorded in buttons_ with its row, and that table is how a
 * touch finds its room again. Named buttons of the list and help layouts go through onTouch
 * instead. The services are held by reference, so whatever owns them must outlive the layer.
 */
#include "app/newHall/rootLayer/RoomLayer.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/GameControllerRegistry.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GoldBar.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/main/control/RoomTotalController.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"

namespace hall::rootLayer {

namespace {

constexpr std::string_view kRoomArt = "platform/lobbyUi/res/rooms/";

// Equal channels darken without shifting the hue; 255 gives the art its full colours back.
void tint(engine::Node& n, std::uint8_t v) { n.setColor({v, v, v}); }

}  // namespace

// A look's own player and empty controller tables (gallery states).
struct RoomLayer::Look {
  // The layer's Services refer to these members, so the layer takes ownership of the Look to keep
  // them alive as long as itself.
  Player player;
  GameControllerRegistry controllers;
  GameControllerSlot slot;
};

// Only stores its arguments. Nodes are built in setupViews, which can fail and report it, as a
// constructor here could not.
RoomLayer::RoomLayer(UiFramework& fw, std::optional<std::int64_t> kindId, std::vector<SwitchRow> rooms,
                     Services services)
    : QXLayer(fw), kindId_(kindId), rooms_(std::move(rooms)), services_(std::move(services)) {}

// Defined here because unique_ptr<Look> needs the complete Look to delete it, and the header only
// declares that type.
RoomLayer::~RoomLayer() = default;

std::shared_ptr<RoomLayer> RoomLayer::create(AppContext& ctx, std::optional<std::int64_t> kindId) {
  if (!ctx.uiFramework) {
    engine::log::error("RoomLayer: the hall core is not loaded");
    return nullptr;
  }
  std::vector<SwitchRow> rooms;
  // Without a kind or a switch table the list stays empty, and the window is still created.
  if (kindId && ctx.gameSwitch) rooms = ctx.gameSwitch->getRoomList(*kindId);
  AppContext* c = &ctx;
  // The references and the captured pointer lead into ctx, so ctx must outlive the layer.
  // roomTotal is tested at each request, not now, so it may be set or cleared in between.
  Services services{ctx.player, ctx.gameControllers, ctx.gameController, [c](std::int64_t atomTypeId) {
                      if (c->roomTotal) c->roomTotal->reqEnterScene(atomTypeId);
                    }};
  return create(*ctx.uiFramework, kindId, std::move(rooms), std::move(services));
}

std::shared_ptr<RoomLayer> RoomLayer::create(UiFramework& fw, std::optional<std::int64_t> kindId,
                                             std::vector<SwitchRow> rooms, Services services) {
  auto layer = std::make_shared<RoomLayer>(fw, kindId, std::move(rooms), std::move(services));
  // A failed setup drops the half-built layer here, so callers get either a usable window or null.
  if (!layer->setupViews()) return nullptr;
  return layer;
}

std::optional<std::int64_t> RoomLayer::kindOf(const engine::Value& params) {
  // Parameters of another shape, or a "kindId" that is not an integer, give no kind, which
  // setupViews accepts as an empty window.
  if (params.isInt()) return params.asInt();
  if (params.isRecord())
    if (const engine::Value* kind = params.find("kindId"); kind && kind->isInt()) return kind->asInt();
  return std::nullopt;
}

std::string RoomLayer::bgArt(const SwitchRow& row) {
  // Game 106001 with limit 1000 gives "platform/lobbyUi/res/rooms/106001_bg1000.png".
  return std::string(kRoomArt) + std::to_string(row.gameId) + "_bg" + std::to_string(row.limitMoney) + ".png";
}

std::string RoomLayer::passArt(const SwitchRow& row) {
  return std::string(kRoomArt) + std::to_string(row.gameId) + "_pass" + std::to_string(row.limitMoney) + ".png";
}

// Searches the list layout only, and gives null while that is not loaded, so callers test the
// result.
engine::Node* RoomLayer::node(std::string_view name) const { return root_ ? root_->findDescendant(name) : nullptr; }

// The help layout may have failed to load while the window still works; every lookup in it can be
// null.
engine::Node* RoomLayer::helpNode(std::string_view name) const {
  return help_ ? help_->findDescendant(name) : nullptr;
}

std::vector<engine::Widget*> RoomLayer::roomButtons() const {
  std::vector<engine::Widget*> out;
  // Rooms whose button could not be built are absent, so an index here need not match one in
  // rooms_.
  for (const auto& [button, row] : buttons_) out.push_back(button);
  return out;
}

// Fails only when the UI context or the list layout is missing. A missing help layout or page view
// just leaves that part out.
bool RoomLayer::setupViews() {
  if (!kindId_) return true;
  engine::UiContext* ui = fw_.ui();
  if (!ui) return false;
  root_ = fw_.adapter().createNode(kLayout);
  if (!root_) return false;
  addChild(root_);
  // Both layouts send their touches to onTouch, which tells the buttons apart by name alone.
  fw_.adapter().adapter(root_.get(), [this](engine::Widget& w) { onTouch(w); }, false);
  place(*root_);

  // The text must be written before the width is measured below. A label 252 wide is then scaled
  // by 189 / 252 = 0.75, and one of 189 or less keeps its scale.
  writeGold("AtlasLabel_value");
  if (auto* value = node("AtlasLabel_value")) {
    const float width = value->getContentSize().width;
    if (width > kGoldMaxWidth) value->setScale(kGoldMaxWidth / width);
  }

  auto* pages = dynamic_cast<engine::PageView*>(node("PageView_rooms"));
  if (pages) {
    pages->setUsingCustomScrollThreshold(true);
    pages->setCustomScrollThreshold(kScrollThreshold);
    pages->scrollToPage(0, 0);
    // Clears the pages that came with the layout, leaving the one createRoomPage adds.
    pages->removeAllPages();
  }

  help_ = fw_.adapter().createNode(kHelpLayout);
  if (help_) {
    fw_.adapter().adapter(help_.get(), [this](engine::Widget& w) { onTouch(w); }, false);
    place(*help_);
    // The help starts hidden, with its rule list preselected below, until "Button_help" shows it.
    if (auto* panel = helpNode("Panel_help")) panel->setVisible(false);
    addChild(help_, 1);
    showRule(true);
  }
  writeGold("AtlasLabel_money");
  // Every kind the hall lists is a row of plates; the baccarat panel stays
  // hidden, also for a kind without rooms, which shows its empty page.
  if (auto* bjl = node("Panel_Bjl")) bjl->setVisible(false);

  if (pages) createRoomPage();
  return true;
}

// At the window's centre. A window wider than 16:9 shows fewer than 720
// design units in height (fixed width): the layout is squeezed to fit it,
// as the hall screen is.
void RoomLayer::place(engine::Node& layout) const {
  layout.setAnchorPoint({0.5f, 0.5f});
  layout.setPosition(winSize_.width / 2, winSize_.height / 2);
  // Only the height is squeezed. In a 1280 x 640 window the ratio is 2.0, so a 720 high layout
  // gets a vertical scale of 640 / 720, about 0.89. The height checks keep both divisions from
  // dividing by zero.
  const engine::Size design = layout.getContentSize();
  if (winSize_.height > 0 && winSize_.width / winSize_.height > 1.78f && design.height > 0)
    layout.setScale(1.0f, winSize_.height / design.height);
}

void RoomLayer::writeGold(std::string_view name) {
  // A name that is missing or is not a Text is passed over silently.
  if (auto* label = dynamic_cast<engine::Text*>(node(name)))
    label->setString(goldText(services_.player.getGoldCoinHundredths()));
}

void RoomLayer::createRoomPage() {
  auto* pages = dynamic_cast<engine::PageView*>(node("PageView_rooms"));
  engine::UiContext* ui = fw_.ui();
  if (!pages || !ui) return;
  auto page = engine::Layout::create(*ui);
  page->setName("page");
  page->setContentSize(pages->getContentSize());
  const engine::Size size = pages->getContentSize();
  // Positions are fractions of the page width, counted from 1. Up to three rooms stand at 0.23,
  // 0.51 and 0.79; four stand closer, at 0.155, 0.385, 0.615 and 0.845.
  const bool four = rooms_.size() > 3;
  int i = 0;
  for (const SwitchRow& row : rooms_) {
    // Counted before the button is built, so a room that fails leaves a gap and the others keep
    // their places.
    ++i;
    auto button = createRoomItem(row);
    if (!button) continue;
    const float x = four ? size.width * (0.23f * float(i) - 0.075f) : size.width * (0.28f * float(i) - 0.05f);
    button->setPosition(x, 0.544f * size.height);
    page->addChild(button, kButtonZ);
  }
  // Added even when there are no rooms, which gives the empty page.
  pages->addPage(page);
}

std::shared_ptr<engine::Widget> RoomLayer::createRoomItem(const SwitchRow& row) {
  engine::UiContext* ui = fw_.ui();
  auto item = fw_.adapter().createNode(kItemLayout);
  if (!item || !ui) return nullptr;
  engine::Node* found = item->findDescendant("Button_room");
  // Shares ownership of the button, so it outlives the item layout, which is released when this
  // method returns.
  auto button = found ? std::dynamic_pointer_cast<engine::Widget>(found->shared_from_this()) : nullptr;
  if (!button) {
    engine::log::error("RoomLayer: no Button_room in", kItemLayout);
    return nullptr;
  }
  // The button must leave the item layout before createRoomPage can give it a new parent.
  button->removeFromParent(false);

  if (auto* gold = node("Image_gold")) gold->setVisible(true);
  if (auto* bjl = node("Panel_Bjl")) bjl->setVisible(false);

  // The raw pointer serves as an identity key and owns nothing; the row is stored as a copy beside
  // it.
  buttons_.emplace_back(button.get(), row);
  button->addTouchEventListener(
      [this](engine::Widget& sender, engine::TouchEventType type) { enterRoomEventCallBack(sender, type); });

  // Each picture where its placeholder is; a missing one leaves the place empty.
  auto place = [&](std::string_view placeholder, const std::string& file, int z) {
    engine::Node* spot = button->findDescendant(placeholder);
    if (spot) spot->setVisible(false);
    if (!ui->files.exists(file)) {
      engine::log::warn("RoomLayer: no room art", file);
      return;
    }
    auto art = engine::Sprite::create(*ui, file);
    if (!art) return;
    art->setName(std::string(placeholder) + "_art");
    if (spot) art->setPosition(spot->getPosition());
    button->addChild(art, z);
  };
  // The z-orders put the type picture over the background.
  place("Image_bg", bgArt(row), 1);
  place("Image_type", passArt(row), 2);
  return button;
}

// Began records the selection and darkens the button; Canceled and Ended restore its colour. A
// cancelled touch keeps the recorded selection.
void RoomLayer::enterRoomEventCallBack(engine::Widget& button, engine::TouchEventType type) {
  const SwitchRow* row = nullptr;
  for (const auto& [b, r] : buttons_)
    if (b == &button) row = &r;
  // A widget that is not in buttons_ is ignored.
  if (!row) return;
  switch (type) {
    case engine::TouchEventType::Began:
      currentSelectedRoom_ = *row;
      tint(button, kPressedTint);
      break;
    case engine::TouchEventType::Canceled:
      tint(button, 255);
      break;
    case engine::TouchEventType::Ended: {
      // A copy, so the row stays valid whatever the calls below do to buttons_.
      const SwitchRow entered = *row;
      // Shown before enterRoom, which takes it down again if the room's game is not registered.
      ToolKitScreens::addLoadingDialog(fw_, kLoadingSeconds, std::string(kLoadingText));
      tint(button, 255);
      fw_.sound().playSound(GAME_SOUND_BUTTON);
      enterRoom(entered);
      break;
    }
    case engine::TouchEventType::Moved:
      break;
  }
}

void RoomLayer::enterRoom(const SwitchRow& row) {
  // An unregistered game has nothing to take the scene's answer: say so
  // now rather than leave the loading dialog to time out.
  if (row.controllerPath.empty() || !services_.controllers.contains(row.controllerPath)) {
    engine::log::print("RoomLayer: no game controller for room", row.gameId, row.controllerPath);
    ToolKitScreens::removeLoadingDialog(fw_);
    ToolKitScreens::TOAST(fw_, kComingSoon);
    return;
  }
  // The earlier game lets go before the new one is loaded.
  services_.gameController.replace(nullptr);
  services_.gameController.replace(services_.controllers.load(row.controllerPath));
  // Sent last, so the room's controller is already in the slot when the answer comes. An empty
  // function, as in the gallery, sends nothing.
  if (services_.enterScene) services_.enterScene(row.gameId);
}

// The two lists work as tabs: the shown one's button is disabled and the other's enabled, so a tap
// can only switch.
void RoomLayer::showRule(bool rules) {
  if (auto* list = helpNode("ListView_rule")) list->setVisible(rules);
  if (auto* list = helpNode("ListView_ludan")) list->setVisible(!rules);
  if (auto* b = dynamic_cast<engine::Widget*>(helpNode("Button_rule0"))) b->setEnabled(!rules);
  if (auto* b = dynamic_cast<engine::Widget*>(helpNode("Button_rule1"))) b->setEnabled(rules);
}

void RoomLayer::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "Button_return") {
    // Further taps after the first are dropped, so close() runs once from here.
    if (closing_) return;
    closing_ = true;
    close();
  } else if (name == "Button_help") {
    if (auto* panel = helpNode("Panel_help")) panel->setVisible(true);
  } else if (name == "Button_back") {
    if (auto* bjl = node("Panel_Bjl")) bjl->setVisible(false);
  } else if (name == "Button_rule0") {
    showRule(true);
  } else if (name == "Button_rule1") {
    showRule(false);
  } else if (name == "Button_close") {
    if (auto* panel = helpNode("Panel_help")) panel->setVisible(false);
  } else if (name == "Button_add") {
    openRecharge();
  }
}

// As the hall's own gold buttons do.
void RoomLayer::openRecharge() {
  // A null window and one that is not a QXLayer both end in the warning, since open() is called
  // through that type.
  auto window = std::dynamic_pointer_cast<QXLayer>(fw_.registry().createWindow(kChargeLayer));
  if (!window) {
    engine::log::warn("RoomLayer: no window registered for", kChargeLayer);
    return;
  }
  window->open(ACTION_TYPE_LAYER::FADE, *this, {}, kChargeZ, kChargeTag, true);
}

void registerRoomLayerViews(ViewRegistry& registry, AppContext& ctx) {
  // The factory keeps this pointer, so ctx must live as long as the registry may create the
  // window.
  AppContext* c = &ctx;
  registry.registerWindow(RoomLayer::kModule, [c](const engine::Value& params) -> std::shared_ptr<engine::Node> {
    return RoomLayer::create(*c, RoomLayer::kindOf(params));
  });
}

}  // namespace hall::rootLayer

namespace hall::rootLayer {

// The fishing rooms of the shipped table (three) and the golden-flower room
// (one), over the hall's background, as the hall scene shows them.
void addRoomLayerGallery(gallery::Registry& r) {
  auto look = [](gallery::Stage& s, std::int64_t kind, std::vector<SwitchRow> rows,
                 std::int64_t gold) -> std::shared_ptr<engine::Node> {
    auto data = std::make_unique<RoomLayer::Look>();
    data->player.setGoldCoinHundredths(gold);
    RoomLayer::Services services{data->player, data->controllers, data->slot, {}};
    auto layer = RoomLayer::create(s.fw, kind, std::move(rows), std::move(services));
    if (!layer) return nullptr;
    // Moving the unique_ptr leaves the Look at its address, so the references in the layer's
    // services stay valid.
    layer->look_ = std::move(data);
    return layer;
  };
  auto row = [](std::int64_t id, std::string name, std::int64_t kind, std::int64_t limit) {
    SwitchRow out;
    out.gameId = id;
    out.name = std::move(name);
    out.kindId = kind;
    out.limitMoney = limit;
    return out;
  };
  r.fitsWindow(std::string(RoomLayer::kLayout));
  r.fitsWindow(std::string(RoomLayer::kHelpLayout));
  // At 2:1 this is wider than the 1.78 limit in place(), so the squeezed layout is covered too.
  const std::vector<engine::Size> wide = {{2160, 1080}};
  r.add(
      "RoomLayer", "three rooms",
      [=](gallery::Stage& s) {
        return look(s, 10,
                    {row(106001, "Lumora捕鱼中级房（炮台倍数100-1000倍）", 10, 1000),
                     row(106002, "Lumora捕鱼高级房（炮台倍数1000-10000倍）", 10, 5000),
                     row(106003, "Lumora捕鱼专家房（炮台倍数10000倍及以上）", 10, 10000)},
                    12345);
      },
      wide);
  // A single room uses the three-room spacing and stands at 0.23 of the width, not in the middle.
  r.add(
      "RoomLayer", "one room",
      [=](gallery::Stage& s) { return look(s, 17, {row(171001, "炸金花", 17, 1)}, 987654321); }, wide);
  // A room whose game is not in this build: the toast over the list.
  r.add("RoomLayer", "a room not yet in the build", [=](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
    auto layer = look(s, 15,
                      {row(101101, "斗地主新手房（0.05元底分）", 15, 100), row(101102, "斗地主中级房（0.5元底分）", 15, 1000),
                       row(101103, "斗地主高级房（1元底分）", 15, 2000)},
                      505);
    auto* rooms = dynamic_cast<RoomLayer*>(layer.get());
    engine::Scene* scene = s.fw.getCurrentScene();
    if (!rooms || !scene) return nullptr;
    // Added to the scene before the simulated tap, so the toast appears with the list already in
    // place.
    scene->addChild(layer, RoomLayer::kZOrder);
    auto buttons = rooms->roomButtons();
    // Ended alone is enough to enter, as it takes the row from buttons_ and not from the recorded
    // selection. The look's registry is empty, so enterRoom takes the toast branch.
    if (!buttons.empty()) rooms->enterRoomEventCallBack(*buttons[0], engine::TouchEventType::Ended);
    return layer;
  });
}

}  // namespace hall::rootLayer
