/*
 * Turns one function row into a tappable button and decides what a tap does. The constructor reads
 * the icon, hooks the click to onTouchCallback and then applies the function's status. A tap is
 * checked against two special ids first; for other ids the row is read again and its screen is
 * requested over the bus.
 */
#include "app/hall/main/view/ItemMenu.h"

#include <string>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/toolkit/ToolKitProduct.h"
#include "app/hall/base/ui/FunctionLayer.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/MsgNames.h"
#include "engine/nodes/UiContext.h"
#include "engine/ui/Button.h"

namespace hall {

namespace {
constexpr engine::Color3B kGrey{110, 110, 110};
}  // namespace

ItemMenu::ItemMenu(AppContext& ctx, std::int64_t funcId) : ViewBase(*ctx.uiFramework), ctx_(ctx), funcId_(funcId) {
  engine::UiContext* ui = fw_.ui();
  // Without a UI context button_ stays null, and getMenuSize() then returns a default Size.
  if (!ui) return;
  const engine::Value* row = ctx_.design ? ctx_.design->fromFunction(funcId_) : nullptr;
  const std::string icon = row ? row->getString("iconName") : std::string();
  auto button = engine::Button::create(*ui);
  if (!icon.empty()) button->loadTextures(icon, icon, icon, engine::ImageSource::Frame);
  button->setName(std::string(kButtonName));
  button_ = button.get();
  addChild(button);
  fw_.adapter().registClickCallBack(button_, [this](engine::Widget& sender) { onTouchCallback(sender); });
  if (ctx_.design) {
    ToolKitProduct::setBtnStatusByFuncStatus(*ctx_.design, *button_, funcId_);
    // The grey tint is set after setBtnStatusByFuncStatus, so it has the last word on the colour.
    if (ctx_.design->getFuncOpenStatus(funcId_) == 2) button_->setColor(kGrey);
  }
}

engine::Size ItemMenu::getMenuSize() const { return button_ ? button_->getContentSize() : engine::Size{}; }

void ItemMenu::onTouchCallback(engine::Widget& sender) {
  if (sender.getName() != kButtonName) return;
  // The two special ids are matched before the row lookup, so they work even when ctx_.design is
  // null.
  if (funcId_ == GlobalDefine::FUNC_ID::SWITCH_PLATFORM) {
    askSwitchPlatform();
    return;
  }
  if (funcId_ == GlobalDefine::FUNC_ID::MORE_FUNC) {
    openMoreFunctions();
    return;
  }
  const engine::Value* row = ctx_.design ? ctx_.design->fromFunction(funcId_) : nullptr;
  if (!row) return;
  const std::string screen = row->getString("mobileFunction");
  if (screen.empty()) {
    fw_.showToast(row->getString("name") + std::string(kNoScreen));
    return;
  }
  ctx_.bus.sendMsg(MSG_GOTO_STACK_LAYER, engine::Value::record({{"layer", screen},
                                                                {"name", row->getString("name")},
                                                                {"direction", DIRECTION::HORIZONTAL},
                                                                {"funcId", funcId_}}));
}

void ItemMenu::askSwitchPlatform() {
  // The callback captures the context, not this, so it does not depend on the button still
  // existing when the player confirms.
  AppContext* ctx = &ctx_;
  auto box = DlgAlert::create(fw_);
  box->TowSubmitAlert({fw_.STR(74, 1, "提示"), fw_.STR(73, 1, "要返回到原平台吗？"), fw_.STR(71, 1, "确认"),
                       fw_.STR(72, 1, "取消")},
                      [ctx] { ToolKitProduct::exitGame(*ctx); });
  box->showDialog();
}

void ItemMenu::openMoreFunctions() {
  if (ctx_.g_functionDlg.lock()) return;
  auto popup = std::make_shared<FunctionLayer>(fw_, &ctx_.bus, ctx_.design.get(), GlobalDefine::FUNC_ID::MORE_FUNC,
                                               &ctx_.g_functionDlg);
  // The context keeps only a weak reference, which expires with the popup and lets a later tap
  // open a new one.
  ctx_.g_functionDlg = popup;
  popup->showDialog();
}

}  // namespace hall
