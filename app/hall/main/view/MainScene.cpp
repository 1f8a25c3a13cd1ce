#include "app/hall/main/view/MainScene.h"

#include <cstdio>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/base/Log.h"
#include "engine/nodes/Label.h"

namespace hall {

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
  return ctx_.player.getNickName() + "  金币 " + gold;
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
