/*
 * Connects the user centre's windows to the running client. Registration stores factories, and a
 * window is made when its factory is called, with a fresh set of services drawn from the context.
 * Those services mix plain pointers taken at that moment with callbacks that look into the context
 * on each call. The context must therefore outlive the registry entries, the phone form hook and
 * the windows.
 */
#include "app/newHall/childLayer/UserCenterViews.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/GameMusicUtil.h"
#include "app/hall/base/util/HallActions.h"
#include "app/hall/main/model/MsgBurialData.h"
#include "app/newHall/childLayer/PhoneRegisterLayer.h"
#include "app/newHall/childLayer/RegisterGoldLayer.h"
#include "app/newHall/childLayer/SetLayer.h"
#include "app/newHall/childLayer/UserInfoLayer.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/newHall/message/LoginController.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

constexpr std::string_view kLobby = "LOBBY_SERVER", kLogin = "LOGIN_SERVER";
constexpr std::string_view kLoginScene = "app.hall.login.view.LoginScene";

// Report first, so the hall hears it while the connection is still up and
// no send on a closed connection starts a reconnect.
void logout(AppContext& ctx) {
  engine::log::print("UserInfoLayer: logout");
  ctx.isLogout = true;
  if (ctx.network) {
    ConnectManager& cm = ctx.network->connections();
    cm.send2Server(kLobby, "CS_C2H_LogoutRep");
    cm.disConnectSvr(kLobby);
    ctx.network->dispatcher().stopToSendHallPing();
    cm.closeConnect(kLobby);
    cm.closeConnect(kLogin);
  }
  if (ctx.loginController) ctx.loginController->onDestory();
  // This comes last because it takes down the hall scene and the window that asked for the logout.
  // Everything used here hangs on the context, not on that window.
  if (ctx.uiFramework) ctx.uiFramework->adapter().replaceScene(kLoginScene);
}

// The player and bus are held by reference, and the preferences, controller and countdowns as
// unowned pointers, so replacing one of them while a window is open would leave that window with a
// stale pointer. The lambdas check their target when called and so cope with one that appears or
// goes later.
UserCenterServices servicesOf(AppContext& ctx) {
  AppContext* c = &ctx;
  UserCenterServices s{ctx.player, ctx.bus};
  s.prefs = ctx.userDefault.get();
  s.center = ctx.globals.g_UserCenterController.get();
  s.cool = ctx.smsCoolTimeList.get();
  s.setSoundsVolume = [c](float v) {
    if (c->gameMusicUtil) c->gameMusicUtil->setSoundsVolume(v);
  };
  s.sendLobby = [c](std::string_view name, const engine::Value::List& values) {
    // A missing network and any result other than Ok both count as not sent.
    return c->network && c->network->connections().send2Server(kLobby, name, values) == SendResult::Ok;
  };
  s.copyText = [c](std::string_view text) { return c->hallActions && c->hallActions->setClipboardText(text); };
  s.logout = [c] { logout(*c); };
  s.saveResetAccount = [c](const std::string& account, const std::string& password) {
    if (c->loginController) c->loginController->saveAccountForResetPwd(account, password);
  };
  return s;
}

}  // namespace

void registerUserCenterViews(ViewRegistry& registry, AppContext& ctx) {
  AppContext* c = &ctx;
  registry.registerWindow(UserInfoLayer::kModule, [c](const engine::Value&) -> std::shared_ptr<engine::Node> {
    if (!c->uiFramework) return nullptr;
    return UserInfoLayer::create(*c->uiFramework, servicesOf(*c));
  });
  registry.registerWindow(RegisterGoldLayer::kModule, [c](const engine::Value&) -> std::shared_ptr<engine::Node> {
    if (!c->uiFramework) return nullptr;
    return RegisterGoldLayer::create(*c->uiFramework, servicesOf(*c));
  });
  registry.registerWindow(GameSetLayer::kModule, [c](const engine::Value&) -> std::shared_ptr<engine::Node> {
    if (!c->uiFramework) return nullptr;
    return GameSetLayer::create(*c->uiFramework, servicesOf(*c));
  });
  ctx.phoneRegisterLayer = [c](std::string_view openType) -> std::shared_ptr<engine::Node> {
    if (!c->uiFramework) return nullptr;
    // A name other than the two below leaves the type empty, and the form is then created without
    // a mode rather than refused.
    std::optional<PhoneRegisterLayer::OpenType> type;
    if (openType == "Reset") type = PhoneRegisterLayer::OpenType::Reset;
    else if (openType == "Register") type = PhoneRegisterLayer::OpenType::Register;
    return PhoneRegisterLayer::create(*c->uiFramework, servicesOf(*c), type);
  };
}

}  // namespace hall
