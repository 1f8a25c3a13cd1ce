/*
 * Builds the hall's services in the context, ties them together with callbacks and then shows the
 * login scene. `enterGame` creates the application object, whose constructor loads the hall core
 * before it listens for background and foreground events; `run` then does the remaining start-up
 * steps. The services live in the AppContext and refer to each other by plain pointers and
 * references, so the order in which they are created matters. Once running, the engine's events
 * pass through MyApp to `ctx.appState`, which the load points at the network's dispatcher.
 */
#include "app/MyApp.h"

#include <memory>
#include <utility>

#include "app/FrameworkConfig.h"
#include "app/LegacyGameEntry.h"
#include "app/StartupServices.h"
#include "app/assetmgr/UpdateController.h"
#include "app/assetmgr/main/view/UpdateScene.h"
#include "app/game/sample/SampleGame.h"
#include "app/hall/bag/model/GoodsData.h"
#include "app/hall/bag/view/GetGoodsLayer.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/mail/view/MailViews.h"
#include "app/hall/rebate/view/RebateViews.h"
#include "app/hall/main/view/FunctionViews.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/network/HttpUrl.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/third/AliYunUtil.h"
#include "app/hall/base/toolkit/ToolKitStartup.h"
#include "app/hall/base/ui/BaseViews.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UrlImage.h"
#include "app/hall/base/ui/ViewNavigator.h"
#include "app/hall/base/ui/WidgetViews.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/ErrorTipsBroadcast.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/Platform.h"
#include "app/hall/base/util/ToolKitChannel.h"
#include "app/hall/base/util/ToolKitServices.h"
#include "app/hall/base/util/ZxrPhoneInfoUtil.h"
#include "app/hall/horseLamp/control/RNoticeController.h"
#include "app/hall/login/view/LoginScene.h"
#include "app/hall/login/view/ProtectionViews.h"
#include "app/hall/login/view/SelectServerDlg.h"
#include "app/hall/main/control/ConnectManagerRoomLink.h"
#include "app/hall/main/control/RoomDataCatalogue.h"
#include "app/hall/main/control/RoomTotalController.h"
#include "app/hall/main/model/RoomData.h"
#include "app/hall/main/view/GameMenuViews.h"
#include "app/hall/main/view/HomeLayer.h"
#include "app/hall/main/view/MainScene.h"
#include "app/hall/notice/view/PopNoticeView.h"
#include "app/hall/set/view/SetViews.h"
#include "app/hall/share/view/ShareViews.h"
#include "app/hall/userinfo/view/UserProtoLayer.h"
#include "app/newHall/childLayer/ChargeLayer.h"
#include "app/newHall/childLayer/InfoWindowViews.h"
#include "app/newHall/childLayer/RankLayer.h"
#include "app/newHall/childLayer/UserCenterViews.h"
#include "app/newHall/childLayer/VipShopLayer.h"
#include "app/newHall/data/GameSwitchData.h"
#include "app/newHall/childLayer/WalletViews.h"
#include "app/newHall/rootLayer/NewHallLayer.h"
#include "app/newHall/rootLayer/QZHallLayer.h"
#include "app/newHall/rootLayer/RoomLayer.h"
#include "engine/audio/MixerAudio.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace hall {
namespace {

// The scene-entry service for the compiled-in sub-games, over the client's
// connections, the game catalogue and the screen framework.
void makeRoomTotalController(AppContext& ctx) {
  // The callbacks below copy these plain pointers. They own nothing, so the context and its
  // framework and catalogue must outlive any call made through them.
  UiFramework* fw = ctx.uiFramework.get();
  RoomData* rooms = ctx.roomData.get();
  AppContext* c = &ctx;
  RoomServices s;
  s.removeLoading = [fw] { ToolKitScreens::removeLoadingDialog(*fw); };
  s.showLoadingOnRoot = [fw](double seconds, std::string text) {
    // The dialog goes on the scene at the front of the stack, not on the one at its end. With an
    // empty stack a null parent is passed.
    auto stack = fw->adapter().sceneStack();
    ToolKitScreens::addLoadingDialog(*fw, seconds, std::move(text), stack.empty() ? nullptr : stack.front().get());
  };
  s.pop2RootScene = [fw] { fw->adapter().pop2RootScene(); };
  s.showErrorTip = [fw](std::int64_t id) { ToolKitScreens::showErrorTip(*fw, id); };
  // Not forced: the run reports nothing and commits the chain when done.
  s.startGameUpdate = [c](std::int64_t packageId) {
    // A false result is only logged; the caller of the callback is not told that no update
    // started.
    if (!UpdateController::create(*c)->updateGame(static_cast<int>(packageId), false))
      engine::log::print("RoomTotalController: nothing to fetch for package", packageId);
  };
  // Read at each call, so a login or a change of account after this set-up is seen.
  s.accountId = [c] { return static_cast<std::int64_t>(c->player.getAccountID()); };
  s.markerFound = [rooms](std::string_view path) { return rooms->hasModuleMarker(path); };
  // The link and the catalogue are created before the controller because its Deps are built from
  // references to both. They stay in the context so that those references remain valid.
  ctx.roomLink = std::make_unique<ConnectManagerRoomLink>(ctx.network->connections());
  ctx.roomCatalogue = std::make_unique<RoomDataCatalogue>(*rooms);
  ctx.roomTotal = std::make_unique<RoomTotalController>(
      RoomTotalController::Deps{ctx.bus, ctx.director->scheduler(), ctx.network->dispatcher(), *ctx.roomLink,
                                *ctx.roomCatalogue, ctx.roomControllers, std::move(s)});
}

}  // namespace

// Fills the context in order of dependency: framework, catalogue and switches, network, then the
// room controller and the views. Moving a block up can make it dereference a pointer that is still
// null.
void MyApp::loadModule(AppContext& ctx) {
  // The bus flag doubles as the mark that the load has run, so a second MyApp on the same context
  // leaves the existing services in place.
  if (ctx.busLoaded) return;
  FrameworkConfig::apply(*ctx.director);
  // Set before the services are built, so the guard above already holds while the rest of the load
  // runs.
  ctx.busLoaded = true;
  // The screen framework first: the network's navigation broadcasts reach
  // the screens through its navigator.
  ctx.uiFramework = std::make_unique<UiFramework>(*ctx.director, ctx.ui.get());
  ctx.uiFramework->setDesign(ctx.design.get());
  UiFramework* fw = ctx.uiFramework.get();
  ctx.errorTips = std::make_unique<ErrorTipsBroadcast>(ctx.bus);
  // The game catalogue and the room switches come with the hall core: the
  // dispatcher may ask for a game's controller before the hall screen exists.
  ctx.roomData = std::make_unique<RoomData>(ctx);
  ctx.gameSwitch = std::make_unique<GameSwitchData>(ctx.files, ctx.funcOpenList);
  ctx.rollNotices = std::make_unique<RollNoticeController>(*ctx.director, *ctx.uiFramework, ctx.bus, ctx.globals);
  DispatcherServices services;
  engine::Director* director = ctx.director;
  services.endMainLoop = [director] { director->end(); };
  // The address of the framework's own navigator, which is why the framework has to exist here and
  // must outlive the network that receives it.
  services.navigator = &ctx.uiFramework->navigator();
  services.toast = [fw](std::string_view text) { fw->showToast(text); };
  ConfigUtil* design = ctx.design.get();
  services.funcOpenStatus = [design](std::int64_t node) { return design->getFuncOpenStatus(node); };
  services.accountId = [&ctx] { return static_cast<std::int64_t>(ctx.player.getAccountID()); };
  services.uploadLogs = [&ctx](std::string_view datePrefix) {
    // An id of zero or less is sent as 0. Cast directly, -1 would become 18446744073709551615 in
    // the unsigned type.
    const std::int64_t account = ctx.player.getAccountID();
    (void)logUtilOf(ctx).updateLogsByDate(datePrefix, static_cast<std::uint64_t>(account > 0 ? account : 0));
  };
  // Takes the switch table's pointer now, so replacing `ctx.gameSwitch` later would leave this
  // callback with the old address.
  services.controllerPath = [switches = ctx.gameSwitch.get()](std::int64_t atomTypeId) {
    return switches->getControllerPath(atomTypeId);
  };
  services.gameControllers = &ctx.gameControllers;
  // Goes through the slot's `replace`, so the change of controller is left to the slot and not
  // done by the dispatcher.
  services.setGameController = [&ctx](GameController* c) { ctx.gameController.replace(c); };
  services.refreshCloudKey = [&ctx] {
    // Checked at each call and not at set-up: the helper may be absent now and present later, and
    // without it the request does nothing.
    if (ctx.aliYun) ctx.aliYun->updateAliyunExpireSecond();
  };
  // A toast function that the context already has is kept; the framework's own is only the
  // fallback.
  if (!ctx.toast) ctx.toast = [fw](std::string_view text) { fw->showToast(text); };
  // The hall server's version check: an in-app run without a screen.
  AppContext* c = &ctx;
  services.startPointUpdate = [c] { UpdateController::create(*c)->startPointUpdate(true); };
  services.enterGame = [c](std::int64_t portal, std::optional<std::int64_t> room) {
    (void)LegacyGameEntry::enter(*c, portal, room);
  };
  // The callbacks are moved into the network here, so every field of `services` has to be filled
  // before this line. The network is given the address of the context's web client and does not
  // make a second one.
  ctx.network =
      std::make_unique<NetworkCore>(*ctx.director, ctx.files, ctx.conf, ctx.bus, std::move(services), &ctx.http);
  // The environment hooks are set on the finished network because they belong to an object it
  // holds. They capture the context by reference and read it when called.
  ctx.network->env().getPhoneIP = [&ctx] { return ctx.phoneInfo.getPhoneIP(); };
  ctx.network->env().reportException = [&ctx](std::string_view title, std::string_view text) {
    ctx.bugly.reportException(title, text);
  };
  // From here the background and foreground events have a receiver; the handlers in MyApp skip
  // them while this pointer is null.
  ctx.appState = &ctx.network->dispatcher();
  // Has to follow the network, whose connections and dispatcher it dereferences, as well as the
  // framework and the catalogue.
  makeRoomTotalController(ctx);
  ctx.uiFramework->setConnection(&ctx.network->connectionState());
  // URL images fetch through the web client with the web settings' time-outs.
  ctx.uiFramework->netSprites().configure(&ctx.network->http(), ctx.files.writablePath(),
                                          HttpSettings::fromValue(HttpUrl::loadSettings(ctx.files)));
  // The native calls, the hall core's last service.
  ctx.platform = std::make_unique<Platform>(*ctx.bridge, *ctx.director);
  // Each folder's views, by module path.
  registerLoginViews(ctx.uiFramework->registry(), ctx);
  // The registrations all write to the framework's one registry. Most take the whole context,
  // while those given only the framework cannot reach the other services through their arguments.
  registerSelectServerViews(ctx.uiFramework->registry(), ctx);
  registerProtectionViews(ctx.uiFramework->registry(), ctx);
  registerMainViews(ctx.uiFramework->registry(), ctx);
  rootLayer::registerRoomLayerViews(ctx.uiFramework->registry(), ctx);
  registerBaseUiViews(ctx.uiFramework->registry(), *ctx.uiFramework);
  registerUserInfoViews(ctx.uiFramework->registry(), *ctx.uiFramework);
  registerWidgetViews(ctx.uiFramework->registry(), ctx);
  rootLayer::registerRootLayerViews(ctx.uiFramework->registry(), ctx);
  childLayer::registerRankViews(ctx.uiFramework->registry(), ctx);
  childLayer::registerInfoWindowViews(ctx.uiFramework->registry(), *ctx.uiFramework);
  childLayer::registerChargeViews(ctx.uiFramework->registry(), ctx);
  childLayer::registerVipShopViews(ctx.uiFramework->registry(), ctx);
  childLayer::registerWalletViews(ctx.uiFramework->registry(), ctx);
  registerUserCenterViews(ctx.uiFramework->registry(), ctx);
  registerNoticeViews(ctx.uiFramework->registry(), ctx);
  registerSetViews(ctx.uiFramework->registry(), ctx);
  registerShareViews(ctx.uiFramework->registry(), ctx);
  ctx.itemInfo = std::make_unique<bag::GoodsData>(ctx.files);
  bag::registerBagViews(ctx.uiFramework->registry(), ctx);
  mail::registerMailViews(ctx.uiFramework->registry(), ctx);
  registerFunctionViews(ctx.uiFramework->registry(), ctx);
  registerGameMenuViews(ctx.uiFramework->registry(), ctx);
  rootLayer::registerEarlierHallViews(ctx.uiFramework->registry(), ctx);
  rebate::registerRebateViews(ctx.uiFramework->registry(), ctx);
  registerHomeViews(ctx.uiFramework->registry(), ctx);
  // The compiled-in sub-games, under the catalogue's exact paths.
  registerSampleGame(ctx);
  // The host asks for the logged-in account id; nothing on a desktop.
  ctx.bridge->entries().g_GetUserId = [c] { g_GetUserId(*c->bridge, std::to_string(c->player.getAccountID())); };

}

// Loads the services first and subscribes afterwards, so no event can reach this object while the
// hall core is half built.
MyApp::MyApp(AppContext& ctx) : ctx_(ctx) {
  loadModule(ctx);
  auto& events = ctx.director->eventDispatcher();
  background_ = events.addCustomListener(std::string(engine::kEventEnterBackground),
                                         [this](const engine::CustomEvent&) { onEnterBackground(); });
  foreground_ = events.addCustomListener(std::string(engine::kEventEnterForeground),
                                         [this](const engine::CustomEvent&) { onEnterForeground(); });
}

// Both listeners capture `this`, so they are removed before the object is gone. The director is
// reached through the context and must therefore still be alive at this point.
MyApp::~MyApp() {
  auto& events = ctx_.director->eventDispatcher();
  events.removeListener(*background_);
  events.removeListener(*foreground_);
}

// The audio object is handed over before the utility init, and the login scene is created only
// after both start-up stages, so its code can count on their results.
void MyApp::run() {
  StartupServices::beforeUtilityInit(ctx_, std::make_unique<engine::MixerAudio>(ctx_.files));
  // An optional hook: with no function set, start-up goes straight on to the next stage.
  if (ctx_.toolKitInit) ctx_.toolKitInit();
  StartupServices::beforeLoginScene(ctx_);
  ctx_.director->runWithScene(LoginScene::create(ctx_));
}

void MyApp::onEnterBackground() {
  engine::log::print("---------------MyApp:onEnterBackground-------------");
  // The pointer is read for each event, so the receiver can be exchanged while the application
  // runs.
  if (ctx_.appState) ctx_.appState->onEnterBackground();
}

void MyApp::onEnterForeground() {
  engine::log::print("************MyApp:onEnterForeground*************");
  if (ctx_.appState) ctx_.appState->onEnterForeground();
}

void MyApp::enterGame(AppContext& ctx) {
  if (ctx.app) {
    engine::log::warn("[WARNING] MyApp already started; second start ignored");
    return;
  }
  // Stored before `run`, so a second start requested during `run` finds the object and is turned
  // away. The context shares ownership, and resetting `ctx.app` ends the object if no one else
  // holds it.
  ctx.app = std::make_shared<MyApp>(ctx);
  ctx.app->run();
}

// Only puts the update scene on the director. No MyApp is created here, so the hall core is not
// loaded by this step.
void EnterGame::showUpdateScene() { ctx_.director->runWithScene(UpdateScene::create(ctx_)); }

}  // namespace hall
