/*
 * Formats gold amounts and keeps a top-bar counter's text in step with the player record.
 * CounterBar does the work: its constructor loads the layout, writes the first value and
 * subscribes to player updates, and each update runs refreshViews again. The gold and diamond bars
 * supply only a Kind, which names the layout, text node and switch and turns a player into text.
 */
#include "app/hall/base/ui/GoldBar.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Log.h"
#include "engine/ui/Text.h"

namespace hall {

std::string goldText(std::int64_t hundredths) {
  const bool negative = hundredths < 0;
  // Negating as unsigned keeps the smallest int64 defined, where a plain minus would overflow.
  const std::uint64_t v = negative ? 0 - std::uint64_t(hundredths) : std::uint64_t(hundredths);
  std::string out = (negative ? "-" : "") + std::to_string(v / 100);
  // 1205 becomes "12.05" and -1240 becomes "-12.4"; the tens digit is written even when it is 0.
  if (unsigned cents = unsigned(v % 100); cents) {
    out += '.';
    out += char('0' + cents / 10);
    if (cents % 10) out += char('0' + cents % 10);
  }
  return out;
}

CounterBar::CounterBar(UiFramework& fw, MsgEvent& bus, const Player& player, ConfigUtil& config, Kind kind)
    : bus_(bus), player_(player), kind_(std::move(kind)) {
  root_ = fw.adapter().createNode(kind_.layout);
  if (root_) {
    fw.adapter().adapter(root_.get(), {}, false);
    setContentSize(root_->getContentSize());
    addChild(root_);
  }
  refreshViews();
  if (config.getFuncOpenStatus(kind_.switchNode) == 1) setVisible(false);
  // The callback captures this, so the subscription must not outlive the bar; owner_ ties the two
  // together.
  bus_.addMsgCallBack(owner_, MSG_PLAYER_UPDATE_SUCCESS, [this](std::string_view, const MsgArgs&) { refreshViews(); });
}

void CounterBar::onCleanup() {
  owner_.removeAll();
  engine::Node::onCleanup();
}

engine::Text* CounterBar::text() const {
  return root_ ? dynamic_cast<engine::Text*>(root_->findDescendant(kind_.textNode)) : nullptr;
}

void CounterBar::refreshViews() {
  if (!root_) {
    // With no layout there is nothing to write. The constructor's own call comes before it
    // subscribes, so the first update message is what drops the subscription.
    owner_.removeAll();
    return;
  }
  if (auto* t = text()) t->setString(kind_.value(player_));
}

GoldBar::GoldBar(UiFramework& fw, MsgEvent& bus, const Player& player, ConfigUtil& config)
    : CounterBar(fw, bus, player, config,
                 {kLayout, "gold_txt", GlobalDefine::FUNC_ID::HALL_GOLD_BAR,
                  [](const Player& p) { return goldText(p.getGoldCoinHundredths()); }}) {}

std::shared_ptr<GoldBar> GoldBar::create(AppContext& ctx) {
  return std::make_shared<GoldBar>(*ctx.uiFramework, ctx.bus, ctx.player, *ctx.design);
}

DiamondBar::DiamondBar(UiFramework& fw, MsgEvent& bus, const Player& player, ConfigUtil& config)
    : CounterBar(fw, bus, player, config,
                 {kLayout, "diamond_txt", GlobalDefine::FUNC_ID::HALL_DIAMOND_BAR, [](const Player&) { return std::string("0"); }}) {}

std::shared_ptr<DiamondBar> DiamondBar::create(AppContext& ctx) {
  return std::make_shared<DiamondBar>(*ctx.uiFramework, ctx.bus, ctx.player, *ctx.design);
}

}  // namespace hall
