/*
 * Turns a VIP level and a recharged total into texts and a bar percent, writes them into the
 * layout once, and then answers button taps. Both factories run setupViews, which must load root_
 * before fill can find nodes under it, and they return null when it fails. Taps arrive in
 * onTouchCallback, which turns a page, opens the recharge window or closes this one. The player is
 * held by reference, so it must outlive the window.
 */
#include "app/newHall/childLayer/VipShopLayer.h"

#include <algorithm>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/newHall/childLayer/ChargeLayer.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"

namespace hall::childLayer {

// Works from the two numbers alone, so it can be checked without a window. Level 2 with 700 reads
// the threshold 3000 and gives "2", "3", a remainder of 2300 and 23.33 percent. Level 1 with 600
// is past its threshold of 500: the remainder is -100, while the bar's 120 percent is cut to 100.
GameVipShop::Display GameVipShop::displayOf(std::int64_t level, std::int64_t money) {
  if (level < 0 || level > kTopLevel) {
    engine::log::warn("GameVipShop: VIP level", level, "outside 0-6; shown clamped");
    level = std::clamp<std::int64_t>(level, 0, kTopLevel);
  }
  // Must come before the table lookup: VipRank has six entries, indexes 0 to 5, so index 6 would
  // read past its end. The real total is not shown at this level; the money fields are "0" and the
  // bar is full.
  if (level == kTopLevel) return {"6", "6", "0", "0", "0", 100};
  // The table starts with level 1, so the current level is also the index of the next level's
  // threshold: level 0 reads VipRank[0], 30.
  const std::int64_t next = VipRank[static_cast<std::size_t>(level)];
  const double percent = double(money) / double(next) * 100;
  return {std::to_string(level), std::to_string(level + 1), std::to_string(next - money), std::to_string(money),
          std::to_string(next), static_cast<float>(std::clamp(percent, 0.0, 100.0))};
}

GameVipShop::GameVipShop(UiFramework& fw, const Player& player, std::shared_ptr<const Player> own)
    : QXLayer(fw), own_(std::move(own)), player_(player) {}

std::shared_ptr<GameVipShop> GameVipShop::create(UiFramework& fw, const Player& player) {
  auto layer = std::make_shared<GameVipShop>(fw, player);
  if (!layer->setupViews()) return nullptr;
  return layer;
}

// Builds the window on a player made up for the occasion. The same object is passed twice: as the
// reference the window reads and as the shared pointer in own_ that keeps it alive after this
// function returns.
std::shared_ptr<GameVipShop> GameVipShop::createForLook(UiFramework& fw, std::int64_t level, std::int64_t money) {
  auto p = std::make_shared<Player>();
  p->setVipLevel(static_cast<int>(level));
  p->setVipMoney(static_cast<int>(money));
  auto layer = std::make_shared<GameVipShop>(fw, *p, p);
  if (!layer->setupViews()) return nullptr;
  return layer;
}

engine::Node* GameVipShop::node(std::string_view name) const {
  return root_ ? root_->findDescendant(name) : nullptr;
}

engine::PageView* GameVipShop::pages() const { return dynamic_cast<engine::PageView*>(node("PageView_1")); }

// Returns false when there is no UI or the layout does not load, before anything is added to this
// layer. The left arrow is hidden at the end because the window starts on the first page.
bool GameVipShop::setupViews() {
  if (!fw_.ui()) return false;
  root_ = fw_.adapter().createNode(kLayout);
  if (!root_) return false;
  addChild(root_, kLayoutZ);
  fw_.adapter().adapter(root_.get(), [this](engine::Widget& w) { onTouchCallback(w); }, false);
  placeAtCentre(*root_, winSize_);
  fill();
  if (auto* left = node("Button_left")) left->setVisible(false);
  return true;
}

void GameVipShop::fill() {
  const Display d = displayOf(player_.getVipLevel(), player_.getVipMoney());
  // Writes only when the node exists and is a Text; otherwise the value is skipped and the other
  // fields are still filled.
  auto write = [this](std::string_view name, const std::string& text) {
    if (auto* t = dynamic_cast<engine::Text*>(node(name))) t->setString(text);
  };
  write("AtlasLabel_curVip", d.cur);
  write("AtlasLabel_aimVip", d.aim);
  write("AtlasLabel_money", d.remaining);
  write("Text_money", d.money);
  write("Text_allMoney", d.allMoney);
  if (auto* bar = dynamic_cast<engine::LoadingBar*>(node("LoadingBar_vip"))) bar->setPercent(d.percent);
}

// Counts from the page view's own current page, not from the last _index, so pages changed by
// other means are taken into account. The arrow pointing back is shown on every turn, and the one
// pointing onward is hidden at its end. From page 4, a step of 1 gives 5 and hides the right
// arrow.
void GameVipShop::turn(int delta) {
  engine::PageView* view = pages();
  if (!view) return;
  _index = static_cast<int>(view->getCurrentPageIndex()) + delta;
  if (delta > 0) {
    if (auto* left = node("Button_left")) left->setVisible(true);
    if (auto* right = node("Button_right"); right && _index > 4) right->setVisible(false);
  } else {
    if (auto* right = node("Button_right")) right->setVisible(true);
    if (auto* left = node("Button_left"); left && _index < 1) left->setVisible(false);
  }
  // A step past either end, to -1 or 6, leaves _index out of range but does not scroll; the next
  // turn sets _index afresh from the page view.
  if (_index >= 0 && _index < static_cast<int>(kPages)) view->scrollToPage(static_cast<std::size_t>(_index));
}

void GameVipShop::onTouchCallback(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "Button_close") {
    // The flag is set before close() and never reset, so a second tap on the button does not start
    // another close.
    if (closing_) return;
    closing_ = true;
    close();
  } else if (name == "Button_nowchongzhi") {
    // The window is made by its registered name, and the cast also rejects a node that is not a
    // QXLayer. Either failure is logged and leaves this window as it was.
    auto window = std::dynamic_pointer_cast<QXLayer>(fw_.registry().createWindow(ChargeLayer::kModule));
    if (!window) {
      engine::log::warn("GameVipShop: no window registered for", ChargeLayer::kModule);
      return;
    }
    window->open(ACTION_TYPE_LAYER::FADE, *this, {0, 0}, kChargeZ, engine::kInvalidTag, true);
  } else if (name == "Button_right") {
    turn(1);
  } else if (name == "Button_left") {
    turn(-1);
  }
}

void registerVipShopViews(ViewRegistry& registry, AppContext& ctx) {
  AppContext* c = &ctx;
  // The framework is looked up when a window is made, not at registration, so views can be
  // registered before it exists. The context is kept as a plain pointer and must outlive the
  // registered function.
  registry.registerWindow(GameVipShop::kModule, [c](const engine::Value&) -> std::shared_ptr<engine::Node> {
    if (!c->uiFramework) return nullptr;
    return GameVipShop::create(*c->uiFramework, c->player);
  });
}

void addVipShopGallery(gallery::Registry& r) {
  r.fitsWindow(std::string(GameVipShop::kLayout));
  struct Row {
    const char* state;
    std::int64_t level, money;
  };
  for (const Row& row : {Row{"level 0, nothing recharged", 0, 0}, Row{"level 2 with 700 recharged", 2, 700},
                         Row{"level 6", 6, 123456}, Row{"level 1 with 600, not yet raised", 1, 600},
                         Row{"a level past the table", 9, 80000}})
    r.add("GameVipShop", row.state, [row](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
      return GameVipShop::createForLook(s.fw, row.level, row.money);
    });
  // Puts the window into the current scene first and then calls the touch handler directly, so the
  // taps go through the same code as a player's. A name that is absent or not a widget is skipped.
  auto tapped = [](gallery::Stage& s, std::initializer_list<std::string_view> buttons) -> std::shared_ptr<engine::Node> {
    auto layer = GameVipShop::createForLook(s.fw, 3, 4200);
    engine::Scene* scene = s.fw.getCurrentScene();
    if (!layer || !scene) return nullptr;
    scene->addChild(layer);
    for (std::string_view name : buttons)
      if (auto* b = dynamic_cast<engine::Widget*>(layer->node(name))) layer->onTouchCallback(*b);
    return layer;
  };
  r.add("GameVipShop", "the last page, the right arrow hidden", [=](gallery::Stage& s) {
    return tapped(s, {"Button_right", "Button_right", "Button_right", "Button_right", "Button_right"});
  });
}

}  // namespace hall::childLayer
