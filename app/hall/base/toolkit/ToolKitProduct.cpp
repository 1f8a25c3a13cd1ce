/*
 * Answers questions about function nodes and the product from the design tables, and carries out
 * the ways of leaving the hall. The queries fall back to a neutral answer when a table, row or
 * value is missing. On the way out, ShowExitGame picks a prompt by channel type, and its exit
 * button reaches exitGame either directly or after the store SDK has confirmed. The button and
 * bridge callbacks keep a plain pointer to the AppContext, so the context must outlive them.
 */
#include "app/hall/base/toolkit/ToolKitProduct.h"

#include <set>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/HallActions.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/hall/base/util/ToolKitChannel.h"
#include "engine/base/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Widget.h"
#include "native/HostApi.h"
#include "native/NativeBridge.h"

namespace hall {

// A root's parent is 0, which is a real answer. Nullopt is kept for an absent id or a missing row,
// and getRootFuncid relies on that difference.
std::optional<std::int64_t> ToolKitProduct::getParentFuncid(ConfigUtil& design, std::optional<std::int64_t> nodeId) {
  if (!nodeId) {
    engine::log::error(kInvalidId);
    return std::nullopt;
  }
  const engine::Value* row = design.fromFunction(*nodeId);
  if (!row) {
    engine::log::print(kNoRow);
    return std::nullopt;
  }
  return row->getInt("father");
}

// Climbs one parent at a time. With 3 under 2, 2 under 1 and 1 having father 0, it asks for 3, 2
// and 1 and returns 1. A node whose father is 0 is its own root.
std::optional<std::int64_t> ToolKitProduct::getRootFuncid(ConfigUtil& design, std::optional<std::int64_t> nodeId) {
  std::set<std::int64_t> seen;
  std::optional<std::int64_t> id = nodeId;
  while (true) {
    // An absent id skips this check and goes on to getParentFuncid, which logs it as invalid. For
    // two nodes that are each other's parent, 7 and 8, the third step meets 7 again and stops,
    // where the loop would otherwise run forever.
    if (id && !seen.insert(*id).second) break;  // a cycle in an updated table
    auto parent = getParentFuncid(design, id);
    if (!parent) break;
    if (*parent == 0) return id;
    id = parent;
  }
  engine::log::print(kNoParent);
  return std::nullopt;
}

namespace {

// Rows are keyed by the product id as decimal text, so 107 is looked up as "107". Null covers a
// missing store, an unset product id, a table that is no record and a product without a row.
const engine::Value* productRow(AppContext& ctx) {
  if (!ctx.design || !ctx.conf.PRODUCT_ID) return nullptr;
  auto table = ctx.design->fromDesign("VjoAppShowNodeCfg");
  if (!table || !table->isRecord()) return nullptr;
  // The table stays cached by the design store, so the row outlives this.
  return table->find(std::to_string(*ctx.conf.PRODUCT_ID));
}

}  // namespace

std::pair<bool, std::int64_t> ToolKitProduct::isSinglePack(AppContext& ctx) {
  const engine::Value* row = productRow(ctx);
  if (!row) return {false, 0};
  // The game id serves as the flag too: 0 means the product is not a single-game pack.
  std::int64_t game = row->getInt("functionGwPhoneId");
  return {game != 0, game};
}

std::int64_t ToolKitProduct::getLobbyShowType(AppContext& ctx) {
  // Only a found row is stored, so a miss is looked up again at the next call. Once stored, the
  // copy keeps answering even if PRODUCT_ID changes, until g_ProdAndEntry is reset.
  if (!ctx.g_ProdAndEntry) {
    if (const engine::Value* row = productRow(ctx)) ctx.g_ProdAndEntry = *row;
  }
  const engine::Value* face = ctx.g_ProdAndEntry ? ctx.g_ProdAndEntry->find("facetype") : nullptr;
  if (!face || !face->isNumber()) {
    engine::log::error(kNoProduct);
    return 2;
  }
  return face->asInt();
}

bool ToolKitProduct::showBigCion(AppContext& ctx) {
  // Reads the table directly and not the copy in g_ProdAndEntry, so after a change of product this
  // can answer for another row than getLobbyShowType does. A row without "fileName" counts as no
  // product, even if it has a "facetype".
  const engine::Value* row = productRow(ctx);
  if (!row || !row->contains("fileName")) {
    engine::log::error(kNoProduct);
    return false;
  }
  return row->getInt("facetype") == 1;
}

std::optional<std::pair<std::int64_t, std::int64_t>> ToolKitProduct::getRoomCardGiveRate(ConfigUtil& design) {
  auto info = design.publicInfo("rebateRoomCard");
  // The public value is JSON text, so both the lookup and the parsing can fail. A failed lookup
  // hands its error on, which lets one check log either. A failure without error text returns
  // nothing silently.
  auto rate = info ? jsonValue(info->value) : DesignResult<engine::Value>::broken(info.error());
  if (!rate.error().empty()) engine::log::error("ToolKit: the room-card rebate:", rate.error());
  if (!rate || !rate->isRecord()) return std::nullopt;
  return std::make_pair(rate->getInt("roomCard"), rate->getInt("rebate"));
}

int ToolKitProduct::checkRoomType(AppContext& ctx) {
  if (!ctx.design) return 0;
  auto info = ctx.design->publicInfo("mjCoinChannelNum");
  auto list = info ? jsonValue(info->value) : DesignResult<engine::Value>::broken(info.error());
  if (!list.error().empty()) engine::log::error("ToolKit: the coin-room channels:", list.error());
  if (!list || !list->isList()) return 0;
  for (const auto& v : list->asList()) {
    // The list may hold channels as text or as numbers. Both are compared as text, so 1020001401
    // and "1020001401" match the same channel.
    std::string text = v.isString() ? v.asString() : v.isNumber() ? std::to_string(v.asInt()) : std::string();
    if (text == ctx.conf.CHANNEL_ID) return 1;
  }
  return 0;
}

void ToolKitProduct::setBtnStatusByFuncStatus(ConfigUtil& design, engine::Node& node, std::int64_t nodeId) {
  auto status = design.getFuncOpenStatus(nodeId);
  if (!status) return;
  // Status 0 gives visible and usable, 1 neither, 2 visible only. Any other status would act like
  // 2.
  const bool visible = *status != 1;
  const bool usable = *status == 0;
  node.setVisible(visible);
  // Button is tried before Widget so that a button gets setEnabled and not merely the touch
  // switch. A node that is neither only has its visibility changed.
  if (auto* button = dynamic_cast<engine::Button*>(&node))
    button->setEnabled(usable);
  else if (auto* widget = dynamic_cast<engine::Widget*>(&node))
    widget->setTouchEnabled(usable);
}

// Fills the caller's dialog or a new one. With show false the dialog is returned filled but not
// displayed, which leaves that step to the caller.
std::shared_ptr<DlgAlert> ToolKitProduct::toPhoneBunding(AppContext& ctx, std::shared_ptr<DlgAlert> dialog,
                                                         std::optional<std::int64_t> nodeId, std::optional<bool> show) {
  UiFramework& fw = *ctx.uiFramework;
  if (!dialog) dialog = DlgAlert::create(fw);
  const std::int64_t id = nodeId.value_or(GlobalDefine::FUNC_ID::USER_PHONE_PWD);
  AppContext* c = &ctx;
  dialog->TowSubmitAlert({"温馨提示", "你的账号还没绑定手机，无法使用此功能，是否前往手机绑定?", "确定", "取消"},
                         [c, id] {
                           // The row is looked up at the tap, not when the dialog is built. An
                           // unknown node therefore still gives a dialog, but its confirm button
                           // sends no message.
                           const engine::Value* row = c->design ? c->design->fromFunction(id) : nullptr;
                           if (!row) return;
                           c->bus.sendMsg(MSG_GOTO_STACK_LAYER,
                                          engine::Value::record({{"layer", row->getString("mobileFunction")},
                                                                 {"name", row->getString("name")},
                                                                 {"direction", DIRECTION::HORIZONTAL},
                                                                 {"funcId", id}}));
                         });
  if (show.value_or(true)) dialog->showDialog();
  return dialog;
}

// A channel that is neither of the two types gets no prompt and does not exit.
void ToolKitProduct::ShowExitGame(AppContext& ctx) {
  int type = ToolKitChannel::getChannelType(ctx.conf);
  if (type == GlobalDefine::ChannelType::zxr)
    ZxrExitGame(ctx);
  else if (type == GlobalDefine::ChannelType::third)
    ThirdpartyExitGame(ctx);
}

std::shared_ptr<DlgAlert> ToolKitProduct::ZxrExitGame(AppContext& ctx) {
  UiFramework& fw = *ctx.uiFramework;
  auto box = DlgAlert::create(fw);
  AppContext* c = &ctx;
  std::string left = "取消";
  DlgAlert::Callback leftAction;
  const bool regular = ctx.player.getIsRegularAccount() != 0;
  // getFuncOpenStatus may return nothing, and an empty optional never equals 0. A node without a
  // status therefore keeps the plain cancel button, like a hidden or greyed one.
  if (regular && ctx.design && ctx.design->getFuncOpenStatus(GlobalDefine::FUNC_ID::USER_SWITCH_ACC) == 0) {
    left = fw.STR(75, 1, "切换账号");
    leftAction = [c] {
      // The row is only tested for existence when the button is tapped. The layer to open is the
      // fixed kSwitchAccountLayer, not the row's "mobileFunction".
      if (!c->design || !c->design->fromFunction(GlobalDefine::FUNC_ID::USER_SWITCH_ACC)) return;
      c->bus.sendMsg(MSG_GOTO_STACK_LAYER,
                     engine::Value::record({{"layer", std::string(kSwitchAccountLayer)},
                                            {"dataTable", engine::Value::record({{"name", "切换账号"}})}}));
    };
  }
  box->TowSubmitAlert({"提示", fw.STR(56, 4, "要退出游戏吗？"), left, fw.STR(76, 1, "退出")}, std::move(leftAction),
                      [c] { exitGame(*c); });
  box->showDialog();
  return box;
}

// Returns a box only when the hall shows its own prompt. Null means that the request went straight
// on, or that the exit type is neither of the two and nothing was done.
std::shared_ptr<DlgAlert> ToolKitProduct::ThirdpartyExitGame(AppContext& ctx) {
  int kind = ToolKitChannel::getThirdExitType(*ctx.bridge);
  if (kind == GlobalDefine::ThirdExitType::zxr) {
    auto box = DlgAlert::create(*ctx.uiFramework);
    AppContext* c = &ctx;
    box->TowSubmitAlert({"提示", "您要退出游戏吗？", "取消", "退出"}, {}, [c] { reqThirdExitGame(*c); });
    box->showDialog();
    return box;
  }
  if (kind == GlobalDefine::ThirdExitType::third) reqThirdExitGame(ctx);
  return nullptr;
}

void ToolKitProduct::reqThirdExitGame(AppContext& ctx) {
  if (ctx.bridge->targetPlatform() != native::TargetPlatform::Android) {
    // No store SDK confirms on this platform; the exit button must still exit.
    exitGame(ctx);
    return;
  }
  AppContext* c = &ctx;
  // The callback has to be registered before the call because its handle is the call's argument.
  // The application ends only when the host answers through it.
  int handle = ctx.bridge->addCallback([c](const engine::Value&) { exitGame(*c); });
  auto result = ctx.bridge->callAndroidStatic(native::host::android::AppActivity, native::host::method::ExitGame,
                                             {handle}, native::host::sig::Callback);
  // After a failed call no answer is expected, so the handle is given back instead of staying
  // registered.
  if (!result.ok) ctx.bridge->dropCallback(handle);
}

void ToolKitProduct::exitGame(AppContext& ctx) {
  engine::log::print("TotalScene:exitGame()");
  if (ctx.network) ctx.network->dispatcher().onExitApp();
}

void ToolKitProduct::returnToLoginScene(AppContext& ctx) {
  if (ctx.network) {
    // The ping stops first, so that none is sent while the connections are being closed.
    ctx.network->dispatcher().stopToSendHallPing();
    // Closed and forgotten: a service's later send on a connection that is
    // only broken would reconnect and log the player in again.
    ctx.network->connections().closeConnect("LOGIN_SERVER");
    ctx.network->connections().closeConnect("LOBBY_SERVER");
  }
  // The login is ended even without a screen framework; only the change of scene needs one.
  ctx.hallActions->endLogin();
  if (!ctx.uiFramework) return;
  // The stacked scenes are popped before the remaining one is replaced, so none of them stays
  // beneath the login scene.
  ctx.uiFramework->adapter().pop2RootScene();
  ctx.uiFramework->adapter().replaceScene(kLoginScene);
}

// A weak_ptr cannot be made from nullptr, so a literal null needs this overload.
bool ToolKitProduct::checkUserData(std::nullptr_t) {
  engine::log::print("错误，传入的对象是空！！！");
  return false;
}

// An empty weak_ptr counts as expired too, so it gives false just like a destroyed node, without a
// log line.
bool ToolKitProduct::checkUserData(const std::weak_ptr<engine::Node>& object) { return !object.expired(); }

}  // namespace hall
