/*
 * Shows the cut nickname and the gold, to two decimals, as a single label and rewrites it on each
 * player-update message. The label is built once in create, and refresh only swaps its string.
 * Both take their text from the free playerLine, so the first text and later ones have the same
 * form.
 */
#include "app/hall/main/view/HallScreenStandIn.h"

#include <algorithm>
#include <cstdio>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "engine/base/Log.h"
#include "engine/nodes/Label.h"

namespace hall {
namespace {
// A nickname is at most USER_NICK_LEN.max wide, a character beyond ASCII
// counting two; whatever more the server sends is not shown.
std::string_view shownNickName(std::string_view name) {
  // Steps through UTF-8 by lead byte and stops before the character that would pass the limit.
  // With a max of 5, three Chinese characters would reach 2, 4 and 6, so two are kept.
  int width = 0;
  std::size_t end = 0;
  while (end < name.size()) {
    auto lead = static_cast<unsigned char>(name[end]);
    std::size_t bytes = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    width += lead < 0x80 ? 1 : 2;
    if (width > GlobalDefine::USER_NICK_LEN.max) break;
    // The clamp keeps end inside the name when its last sequence is cut short.
    end = std::min(name.size(), end + bytes);
  }
  return name.substr(0, end);
}
}  // namespace

HallScreenStandIn::HallScreenStandIn(AppContext& ctx, std::string_view why) : ctx_(ctx) {
  engine::log::print(std::string(kLogLine) + " (" + std::string(why) + "); showing the player line");
  ctx_.bus.addMsgCallBack(busOwner_, MSG_PLAYER_UPDATE_SUCCESS, [this](std::string_view, const MsgArgs&) { refresh(); });
}

std::shared_ptr<HallScreenStandIn> HallScreenStandIn::create(AppContext& ctx, std::string_view why) {
  auto layer = std::make_shared<HallScreenStandIn>(ctx, why);
  // Without a UI context line_ stays null and refresh does nothing.
  if (ctx.ui) {
    layer->line_ = engine::Label::create(*ctx.ui, layer->playerLine(), {}, 36);
    layer->line_->setPosition({640, 360});
    layer->addChild(layer->line_);
  }
  return layer;
}

std::string playerLine(const AppContext& ctx) {
  char gold[32];
  std::snprintf(gold, sizeof gold, "%.2f", ctx.player.getGoldCoin());
  return std::string(shownNickName(ctx.player.getNickName())) + "  金币 " + gold;
}

std::string HallScreenStandIn::playerLine() const { return hall::playerLine(ctx_); }

void HallScreenStandIn::refresh() {
  if (line_) line_->setString(playerLine());
}

}  // namespace hall
