#include "app/hall/main/view/MainScene.h"

#include <algorithm>
#include <cstdio>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/base/Log.h"
#include "engine/nodes/Label.h"

namespace hall {
namespace {
// A nickname is at most USER_NICK_LEN.max wide, a character beyond ASCII
// counting two; whatever more the server sends is not shown.
std::string_view shownNickName(std::string_view name) {
  int width = 0;
  std::size_t end = 0;
  while (end < name.size()) {
    auto lead = static_cast<unsigned char>(name[end]);
    std::size_t bytes = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    width += lead < 0x80 ? 1 : 2;
    if (width > GlobalDefine::USER_NICK_LEN.max) break;
    end = std::min(name.size(), end + bytes);
  }
  return name.substr(0, end);
}
}  // namespace

TotalScene::TotalScene(AppContext& ctx) : SceneBase(*ctx.uiFramework), ctx_(ctx) {
  ctx_.bus.addMsgCallBack(busOwner_, MSG_PLAYER_UPDATE_SUCCESS, [this](std::string_view, const MsgArgs&) { refresh(); });
  // A login of the hall's own (a reconnect) may ask for verification too.
  ctx_.bus.addMsgCallBack(busOwner_, MSG_ACCOUNT_UNNORMAL, [this](std::string_view name, const MsgArgs& args) {
    if (!args.empty()) accountUnnormalCallback(name, args[0]);
  });
  // The binding reminder after a passed verification shows nothing here.
  ctx_.bus.addMsgCallBack(busOwner_, MSG_PHONE_BINGDING_TPIS, [](std::string_view, const MsgArgs&) {});
}

std::string TotalScene::playerLine() const {
  char gold[32];
  std::snprintf(gold, sizeof gold, "%.2f", ctx_.player.getGoldCoin());
  return std::string(shownNickName(ctx_.player.getNickName())) + "  金币 " + gold;
}

void TotalScene::onEnter() {
  SceneBase::onEnter();
  if (!built_ && ctx_.ui) {
    line_ = engine::Label::create(*ctx_.ui, playerLine(), {}, 36);
    line_->setPosition({640, 360});
    addChild(line_);
  }
  built_ = true;
  // Back in the hall, the protection dialogs are the default ones again.
  if (ctx_.globals.GlobalVerifyController) ctx_.globals.GlobalVerifyController->setFreezeVerifyPath();
  engine::log::print("TotalScene:onEnter", playerLine());
}

void TotalScene::refresh() {
  if (line_) line_->setString(playerLine());
}

void registerMainViews(ViewRegistry& registry, AppContext& ctx) {
  AppContext* c = &ctx;
  registry.registerScene(TotalScene::kModule,
                         [c](const engine::Value&) { return SceneBase::create<TotalScene>(*c); });
}

}  // namespace hall
