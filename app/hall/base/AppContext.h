#pragma once
// The application context: the client's process-wide services and
// slots, owned in one place with explicit lifetimes and passed to whoever
// needs it. Created once by the entry, before the first scene, and
// destroyed after the last.
//
// Members are destroyed in reverse order: the services and slots at the
// bottom (which may hold bus registrations and refer to files) go first,
// then the bus, the start-up library, the bridge and the files.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/network/GameControllerRegistry.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/network/HttpUrl.h"
#include "app/hall/base/network/RoomControllerRegistry.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/ZxrPhoneInfoUtil.h"
#include "engine/base/Value.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "native/BuglyUtil.h"

namespace engine {
class Audio;
class Director;
class Node;
class Preferences;
class UiContext;
}  // namespace engine

namespace native {
class Clipboard;
class NativeBridge;
class UrlOpener;
}  // namespace native

namespace hall {

class AliYunUtil;
class AppStarter;
class AppStateHandler;
class ClipboardTextController;
class ConfigUtil;
class ConsoleMirror;
class ErrorTipsBroadcast;
class GameSwitchData;
class GameMusicUtil;
class HallActions;
class LogUtil;
class LoginController;
class MyApp;
class NetworkCore;
class OutsideIPUtil;
class Platform;
class Player;
class RoomCatalogue;
class RoomData;
class RoomLink;
class RoomTotalController;
class SmsCoolTimeList;
class Theme;
class UiFramework;
class UpdateController;
class UpdateFolder;
class UpdateFunctions;
class WechatAuthorizeGate;
struct GlobalControllers;

// Members of a feature's type are held by reference to an object the
// context owns (made in app/AppContext.cpp), so that this header needs only
// their names and the features it serves stay above it.
struct AppContext {
  // On the desktop bridge unless a test passes its own.
  explicit AppContext(engine::FileUtils fileUtils);
  AppContext(engine::FileUtils fileUtils, std::unique_ptr<native::NativeBridge> nativeBridge);
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  engine::FileUtils files;
  std::unique_ptr<native::NativeBridge> bridge;
 private:
  std::unique_ptr<UpdateFunctions> updateFunctions_;

 public:
  // The start-up library; its load() adds the writable path to the search
  // paths, so call it after "res/" and "src/" are set.
  UpdateFunctions& updateFunctions;
 private:
  std::unique_ptr<UpdateFolder> updateFolder_;

 public:
  // The update folder "upd/" under the writable path; the entry finishes an
  // interrupted commit there before the first data file is read.
  UpdateFolder& updateFolder;
  // The crash reporter (a local stand-in on desktop); started by the entry.
  native::BuglyUtil bugly;
  // The program's one HTTP client: the update run at start-up, then the
  // network core and everything on it. Polled every frame from the entry.
  engine::HttpClient http;

  // The public-IP lookup's whole reply, unset until a good one came; and
  // whether someone asked for the address before that (the lookup then
  // reports it to the hall server).
  std::optional<std::string> g_PhoneIP;
  bool g_aready_login_ip = false;
  // The device information table (model, network, device id, public IP).
  ZxrPhoneInfoUtil phoneInfo;
  // Camera, photos, installed apps, storage and package calls; made by the
  // entry once the director is known.
  std::unique_ptr<Platform> platform;
  // The desktop clipboard and the system browser; tests put fakes in.
  std::unique_ptr<native::Clipboard> clipboard;
  std::unique_ptr<native::UrlOpener> urlOpener;

  // The build and server configuration (MyAppConfig, then HallConfig).
  GlobalConf conf;
  // The entry's frame loop and scene stack; set before start-up, and the
  // entry ends it before the context goes.
  engine::Director* director = nullptr;
  // The local log file writer: iPhone and iPad builds with LOCAL_LOG only.
  std::unique_ptr<LogUtil> logUtil;
 private:
  std::unique_ptr<ConsoleMirror> consoleMirror_;

 public:
  // Installed by the hall configuration; feeds logUtil once attached.
  ConsoleMirror& consoleMirror;

  MsgEvent bus;
  // Set when the hall core loads; until then run-time errors are only
  // printed, not broadcast.
  bool busLoaded = false;

  // Whether the player logged out: the login scene then offers the login
  // choices instead of logging in by itself. Nothing sets it until the
  // user screen with its logout is built.
  bool isLogout = false;

  // Function nodes the hall server opened (absent before the first switch
  // notice; replaced whole by each one).
  std::optional<std::set<int>> funcOpenList;
 private:
  std::unique_ptr<Player> player_;

 public:
  // The logged-in player's record.
  Player& player;
  // The product's row of VjoAppShowNodeCfg once the hall layout asked for
  // it (g_ProdAndEntry); never cleared.
  std::optional<engine::Value> g_ProdAndEntry;

  // Run by MyApp::run before the login scene: the utility class's init
  // (toolKitInit, set by the entry unless something set it before).
  std::function<void()> toolKitInit;
  // Background and foreground go here (the network dispatcher).
  AppStateHandler* appState = nullptr;

  // The web endpoints of this build; the hall configuration builds the
  // table again each time it runs.
  HttpUrl httpUrl;
  // Shows a short notice; logged while no screen offers toasts.
  std::function<void(std::string_view text)> toast;
  void showToast(std::string_view text) const;

  // Caches, fonts and the text-input focus every drawing node uses; made by
  // the entry for windowed runs (absent when nothing is drawn).
  std::unique_ptr<engine::UiContext> ui;
  // The look (res/ui/theme.json), applied to ui by the entry once the
  // search paths are set; absent when nothing is drawn or it did not load.
  std::unique_ptr<Theme> theme;

  // The design tables, made when the hall core loads (MyApp).
  std::unique_ptr<ConfigUtil> design;
  // The error-tip broadcast; made when the hall core loads (MyApp).
  std::unique_ptr<ErrorTipsBroadcast> errorTips;

  // The screen framework: view stack, counters, blocker and loading slots,
  // layout adapter with the scene stack, view registry and navigator.
  // Created when the hall core loads (MyApp); every view refers to it, so
  // it goes after the scenes (the entry ends the Director first).
  std::unique_ptr<UiFramework> uiFramework;

  // Registry, connections, dispatcher and web client; created when the
  // hall core loads (MyApp), gone before the bus it broadcasts on.
  std::unique_ptr<NetworkCore> network;
  // The public-IP lookup, started by the entry; kept until it ends.
  std::unique_ptr<OutsideIPUtil> outsideIp;

  // The key-value store and the sound (MixerAudio); made by toolKitInit
  // when absent.
  std::unique_ptr<engine::Preferences> userDefault;
  std::unique_ptr<engine::Audio> audio;

  // Services created at fixed points of start-up and login.
  std::unique_ptr<GameMusicUtil> gameMusicUtil;  // by toolKitInit
  // g_ClipboardTextController: made on first use.
  std::unique_ptr<ClipboardTextController> clipboardText;
  std::shared_ptr<LoginController> loginController;  // by the login scene
  // The user centre's phone form (PhoneRegisterLayer) by its open type
  // ("Reset" from the login screen); empty until the user centre fills it.
  std::function<std::shared_ptr<engine::Node>(std::string_view openType)> phoneRegisterLayer;
  // Created with the first login controller, kept for the run.
  std::unique_ptr<SmsCoolTimeList> smsCoolTimeList;
  std::unique_ptr<WechatAuthorizeGate> wechatAuthorize;
  // The cloud object store (g_AliYunUtil), made with the first login
  // controller; the log upload goes through it from then on.
  std::unique_ptr<AliYunUtil> aliYun;
 private:
  std::unique_ptr<GlobalControllers> globals_;

 public:
  GlobalControllers& globals;
  // The utility class's way to the login, user-centre and clipboard
  // controllers (app/ClientHallActions); made with the context.
  std::unique_ptr<HallActions> hallActions;
  // The WeChat identity (g_wxUserInfor); absent until an authorisation.
  std::optional<WxUserInfor> wxUserInfor;

  // The application object, created once by the start function or by the
  // update scene when it is done; lives until the context goes.
  std::shared_ptr<MyApp> app;
  // Starts the application (MyApp::enterGame; set by the entry unless
  // something set it before).
  std::unique_ptr<AppStarter> enter_game;
  // Runs the whole start-up sequence again (the entry's start); set by the
  // entry for its lifetime. False when a step failed.
  std::function<bool()> startAgain;
  // The compiled-in sub-games' game and room controllers by their exact
  // module paths; the app's root registers them with the context.
  GameControllerRegistry gameControllers;
  RoomControllerRegistry roomControllers;
  // g_GameController: the sub-game being entered or played (its package's
  // files must not change under it); owned by the game's module, changed
  // only by replace(), which clears and releases the one held first.
  GameControllerSlot gameController;
  // g_entry: set when a finished download has entered its game, cleared
  // by every download start; lets only one completion enter a game.
  bool g_entry = false;
  // Update runs under way; each leaves the list when it ends.
  std::vector<std::shared_ptr<UpdateController>> updateRuns;
  // The game catalogue (RoomData) and the room switch table; made when the
  // hall core loads (MyApp), after the design tables.
  std::unique_ptr<RoomData> roomData;
  std::unique_ptr<GameSwitchData> gameSwitch;
  // The scene-entry service (RoomTotalController) over the connections and
  // the catalogue; made when the hall core loads (MyApp), after the
  // network, and gone before it.
  std::unique_ptr<RoomLink> roomLink;
  std::unique_ptr<RoomCatalogue> roomCatalogue;
  std::unique_ptr<RoomTotalController> roomTotal;
};

}  // namespace hall
