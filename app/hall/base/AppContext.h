#pragma once
// The application context: the client's process-wide services and
// slots, owned in one place with explicit lifetimes and passed to whoever
// needs it. Created once by main, before the entry and the first scene,
// and destroyed after the last. Each member is made at one place, in the
// order the client starts (app/StartupServices.h lists the layers).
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
namespace bag {
class GoodsData;
}

class AliYunUtil;
class AppStarter;
class AppStateHandler;
class ClipboardTextController;
class ConfigUtil;
class ConsoleMirror;
class ErrorTipsBroadcast;
class GameController;
class GameControllerRegistry;
class GameControllerSlot;
class GameSwitchData;
class GameMusicUtil;
class GameSwitchUtil;
class HallActions;
class HttpUrl;
class LogUtil;
class LoginController;
class MsgEvent;
class MyApp;
class NetworkCore;
class OutsideIPUtil;
class Platform;
class Player;
class RechargeController;
class RollNoticeService;
class RoomCatalogue;
class RoomControllerRegistry;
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
class ZxrDialog;
class ZxrShareUtil;
class ZxrPhoneInfoUtil;
struct GlobalConf;
struct GlobalControllers;
struct WxUserInfor;

// Members of a feature's or the framework's type are held by reference to
// an object the context owns (made in app/AppContext.cpp), so that this
// header needs only their names and every folder it serves stays above it.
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
 private:
  std::unique_ptr<ZxrPhoneInfoUtil> phoneInfo_;

 public:
  // The device information table (model, network, device id, public IP).
  ZxrPhoneInfoUtil& phoneInfo;
  // Camera, photos, installed apps, storage and package calls; made with
  // the hall core (MyApp), last.
  std::unique_ptr<Platform> platform;
  // The desktop clipboard and the system browser; tests put fakes in.
  std::unique_ptr<native::Clipboard> clipboard;
  std::unique_ptr<native::UrlOpener> urlOpener;
 private:
  std::unique_ptr<GlobalConf> conf_;

 public:
  // The build and server configuration (MyAppConfig, then HallConfig).
  GlobalConf& conf;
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

 private:
  std::unique_ptr<MsgEvent> bus_;

 public:
  MsgEvent& bus;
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
  // (toolKitInit, set by the entry; tests put a recorder in after it).
  std::function<void()> toolKitInit;
  // Background and foreground go here (the network dispatcher).
  AppStateHandler* appState = nullptr;

 private:
  std::unique_ptr<HttpUrl> httpUrl_;

 public:
  // The web endpoints of this build; the hall configuration builds the
  // table again each time it runs.
  HttpUrl& httpUrl;
  // Shows a short notice; logged while no screen offers toasts.
  std::function<void(std::string_view text)> toast;
  void showToast(std::string_view text) const;

  // Caches, fonts and the text-input focus every drawing node uses; made by
  // the entry for windowed runs (absent when nothing is drawn).
  std::unique_ptr<engine::UiContext> ui;
  // The look (res/ui/theme.json), applied to ui by the entry once the
  // search paths are set; absent when nothing is drawn or it did not load.
  std::unique_ptr<Theme> theme;

  // The design tables, made with the context; the hall configuration gives
  // them the channel's product each time it runs.
  std::unique_ptr<ConfigUtil> design;
  // The error-tip broadcast; made with the hall core (MyApp).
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

  // The key-value store, made by the entry before the first start (the
  // update run reads it); the sound (MixerAudio) and the music switches on
  // both, made by MyApp::run before the utility init. Who makes what, in
  // which order: app/StartupServices.h.
  std::unique_ptr<engine::Preferences> userDefault;
  std::unique_ptr<engine::Audio> audio;
  std::unique_ptr<GameMusicUtil> gameMusicUtil;
  // g_GameSwitchUtil: the vibration and voice switches, made with the music
  // switches; read by the settings dialog.
  std::unique_ptr<GameSwitchUtil> gameSwitchUtil;
  // g_ClipboardTextController, made with the context on its clipboard.
  std::unique_ptr<ClipboardTextController> clipboardText;
  std::shared_ptr<LoginController> loginController;  // by the login scene
  // The user centre's phone form (PhoneRegisterLayer) by its open type
  // ("Reset" from the login screen); empty until the user centre fills it.
  std::function<std::shared_ptr<engine::Node>(std::string_view openType)> phoneRegisterLayer;
  // Made by MyApp::run before the first login scene, kept for the run.
  std::unique_ptr<SmsCoolTimeList> smsCoolTimeList;
  std::unique_ptr<WechatAuthorizeGate> wechatAuthorize;
  // The cloud object store (g_AliYunUtil), made with the two above; the
  // log upload goes through it from then on.
  std::unique_ptr<AliYunUtil> aliYun;
  // The share utility (ZxrShareUtil, its reply handlers registered), made
  // with the two above, before any screen that shares is built.
  std::unique_ptr<ZxrShareUtil> shareUtil;
 private:
  std::unique_ptr<GlobalControllers> globals_;

 public:
  GlobalControllers& globals;
  // The utility class's way to the login, user-centre and clipboard
  // controllers (app/ClientHallActions); made with the context.
  std::unique_ptr<HallActions> hallActions;
 private:
  std::unique_ptr<std::optional<WxUserInfor>> wxUserInfor_;

 public:
  // The WeChat identity (g_wxUserInfor); absent until an authorisation.
  std::optional<WxUserInfor>& wxUserInfor;

  // The application object, created once by the start function or by the
  // update scene when it is done; lives until the context goes.
  std::shared_ptr<MyApp> app;
  // Starts the application (MyApp::enterGame); made by the entry before
  // the first start.
  std::unique_ptr<AppStarter> enter_game;
  // Runs the whole start-up sequence again (the entry's start); set by the
  // entry for its lifetime. False when a step failed.
  std::function<bool()> startAgain;
  // The compiled-in sub-games' game and room controllers by their exact
  // module paths; the app's root registers them with the context.
 private:
  std::unique_ptr<GameControllerRegistry> gameControllers_;
  std::unique_ptr<RoomControllerRegistry> roomControllers_;

 public:
  GameControllerRegistry& gameControllers;
  RoomControllerRegistry& roomControllers;

 private:
  std::unique_ptr<GameControllerSlot> gameController_;

 public:
  // g_GameController: the sub-game being entered or played (its package's
  // files must not change under it); owned by the game's module, changed
  // only by replace(), which clears and releases the one held first.
  GameControllerSlot& gameController;
  // g_entry: set when a finished download has entered its game, cleared
  // by every download start; lets only one completion enter a game.
  bool g_entry = false;
  // Update runs under way; each leaves the list when it ends.
  std::vector<std::shared_ptr<UpdateController>> updateRuns;
  // The game catalogue (RoomData) and the room switch table; made when the
  // hall core loads (MyApp), after the design tables.
  std::unique_ptr<RoomData> roomData;
  std::unique_ptr<GameSwitchData> gameSwitch;
  // An installer finished downloading while nobody listened for
  // UPDATE_APK_FINISHED: the hall offers it on its next entry.
  bool showInstallDlg = false;
  // g_RollNoticeController: the marquee and the match-start notices; made
  // when the hall core loads (MyApp), started at its first need: a bulletin
  // notice, the hall's entry with notices waiting, a match-start notice.
  std::unique_ptr<RollNoticeService> rollNotices;
  // The scene-entry service (RoomTotalController) over the connections and
  // the catalogue; made when the hall core loads (MyApp), after the
  // network, and gone before it.
  std::unique_ptr<RoomLink> roomLink;
  std::unique_ptr<RoomCatalogue> roomCatalogue;
  std::unique_ptr<RoomTotalController> roomTotal;
  // g_RechargeController: made by the first opening of the recharge
  // screen, so that its pay lists follow the switches of that moment; kept
  // for the run and gone before the network it is registered on.
  std::shared_ptr<RechargeController> rechargeController;
  // GlobalItemInfoMgr: the goods by id with their icons, for the mail and
  // goods dialogs; made when the hall core loads (MyApp).
  std::unique_ptr<bag::GoodsData> itemInfo;
  // g_functionDlg: the function popup a bar button opened, until it has
  // slid out; one at a time.
  std::weak_ptr<ZxrDialog> g_functionDlg;
};

}  // namespace hall
