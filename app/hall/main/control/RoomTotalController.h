#pragma once
// RoomTotalController ("app.hall.main.control.RoomTotalController"): what
// the hall offers a compiled-in sub-game for entering a game.
//
// Scene side: the enter, sign-up and cancel requests go to the game's scene
// server through the hall's scene relay; the relayed replies come back
// through the dispatcher under "SCENE_SERVER". An enter reply checks the
// game's package (a stale one starts its update and ends the entering),
// ends the room controllers of earlier games and takes the room's own from
// RoomControllerRegistry, by the room controller table's exact path only.
// A game start notice opens the game connection.
//
// Game side: one game connection, keyed by the atom type id of the game
// start. Once it is up the game's messages are registered, the ping runs
// on the scheduler (every 20 s; past 3 unanswered pings the connection is
// closed and MSG_PUBLIC_PING_TIME_OUT goes out), and CS_C2G_EnterGame_Req
// carries the start's key. The key is never logged.
//
// Made once in the app's root and held by the context. onBaseDestory drops
// its registrations and state; getInstance() gives the service again,
// registered afresh, as a new instance would be.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/hall/base/network/NetMsgCallbacks.h"
#include "app/hall/base/network/SocketUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Value.h"

namespace hall {

class RoomController;
class RoomControllerRegistry;
class TotalController;

// What the service sends through: the scene relay and the game connection
// (the connection manager in the program, a recorder in tests).
class RoomLink {
 public:
  virtual ~RoomLink() = default;
  virtual void send2SceneServer(std::uint32_t atomTypeId, std::string_view name, const engine::Value::List& values,
                                std::uint32_t serviceType) = 0;
  // False when that connection is up already.
  virtual bool connect2GameServer(std::int64_t id, std::string host, std::uint16_t port) = 0;
  virtual std::optional<SendResult> send2GameServer(std::int64_t id, std::string_view name,
                                                    const engine::Value::List& values) = 0;
  virtual void closeGameConnect(std::int64_t id) = 0;
  // True while the hall has not closed the connection itself; nothing
  // without a record.
  virtual std::optional<bool> getGameClosePassiveness(std::int64_t id) const = 0;
};

// What the service asks of the game catalogue.
class RoomCatalogue {
 public:
  virtual ~RoomCatalogue() = default;
  // The portal id of the game of a room; nothing when there is none.
  virtual std::optional<std::int64_t> portalOfRoom(std::int64_t atomTypeId) = 0;
  virtual bool isGameUp2Date(std::int64_t portalId) = 0;
  virtual std::optional<std::int64_t> packageIdOf(std::int64_t portalId) = 0;
  // The scene tip of a CS_M2C_ShowMessage_Nty; nothing without its row.
  virtual std::optional<engine::Value> sceneTip(const engine::Value& notice) = 0;
};

// Screens and services the entering touches. An empty function is skipped.
struct RoomServices {
  std::function<void()> removeLoading;
  // A loading dialog on the scene stack's root scene.
  std::function<void(double seconds, std::string text)> showLoadingOnRoot;
  std::function<void()> pop2RootScene;
  std::function<void(std::int64_t tipId)> showErrorTip;
  // A game package update, not forced (no progress broadcasts).
  std::function<void(std::int64_t packageId)> startGameUpdate;
  std::function<std::int64_t()> accountId;
  // The module's data marker is installed (ModuleMarker::found).
  std::function<bool(std::string_view modulePath)> markerFound;
};

class RoomTotalController {
 public:
  static constexpr std::string_view kModulePath = "app.hall.main.control.RoomTotalController";
  static constexpr std::int64_t kMaintenance = -747;
  static constexpr double kDefaultPingCD = 20;
  static constexpr int kDefaultOfflineMax = 3;
  static constexpr double kJumpLoadingSeconds = 10;
  static constexpr std::string_view kJumpText = "正在跳转...";
  static constexpr std::int64_t kUpdateGameTip = 505;

  // A sign-up or cancel reply's fields.
  using SignUpCallback = std::function<void(const engine::Value& reply)>;
  // A game message: its name and fields.
  using GameMsgHandler = std::function<void(const std::string& name, const engine::Value& msgs)>;
  using ReplyHandler = std::function<void(const engine::Value& reply)>;

  struct Deps {
    MsgEvent& bus;
    engine::Scheduler& scheduler;
    TotalController& dispatcher;
    RoomLink& net;
    RoomCatalogue& catalogue;
    const RoomControllerRegistry& rooms;
    RoomServices services;
  };

  // Registers the relay handler and the connection listener.
  explicit RoomTotalController(Deps deps);
  ~RoomTotalController();
  RoomTotalController(const RoomTotalController&) = delete;
  RoomTotalController& operator=(const RoomTotalController&) = delete;

  // The service, registered again after an onBaseDestory.
  RoomTotalController& getInstance();
  void onBaseDestory();

  // --- scene side: requests ---------------------------------------------
  void reqEnterScene(std::int64_t atomTypeId);
  // The callback takes the one sign-up slot and hears every later sign-up
  // and cancel reply while its owner lives; a gone owner hears nothing.
  void matchSignUp(std::int64_t atomTypeId, int option, std::weak_ptr<const void> owner, SignUpCallback callback,
                   std::string params = {});
  void cancelMatchSignUp(std::int64_t atomTypeId, std::weak_ptr<const void> owner, SignUpCallback callback,
                         std::string params = {});
  // Enters a room of any game from wherever the player is.
  void forceEnterGame(std::int64_t currentPortalId, std::int64_t roomAtomTypeId);

  // --- scene side: state -------------------------------------------------
  // The room controller table's path of a portal; nothing without one.
  static std::optional<std::string_view> getRoomControllerByPortalId(std::int64_t portalId);
  std::int64_t getGameAtomTypeId() const { return state_.atomTypeId; }
  void clearAllRoomControllers();
  // Forgets the portal's room controller without ending it.
  void clearRoomContorllerByPortId(std::int64_t portalId);
  // The room controller held under a path; null when none.
  RoomController* roomController(std::string_view path) const;
  std::size_t roomControllerCount() const { return state_.roomControllers.size(); }
  // Registered and its marker installed.
  bool isLuaExist(std::string_view path) const;

  // --- game side -----------------------------------------------------------
  // An empty list is refused and changes nothing. Registered when the game
  // connection next comes up.
  void setNetMsgCallbackByProtocolList(std::vector<std::string> names, GameMsgHandler handler,
                                       bool lifeCycleWithScene = false);
  void setEnterGameAckHandler(ReplyHandler handler) { state_.enterHandler = std::move(handler); }
  void setUserLeftGameAckHandler(ReplyHandler handler) { state_.userLeftHandler = std::move(handler); }
  void setGamePingTime(double seconds, int offlineMax);
  std::optional<SendResult> send2GameServer(std::string_view name, const engine::Value::List& values = {});
  void reqUserLeftGameServer();
  // A missing host or port keeps the stored one.
  void reconnectGameServer(std::int64_t id, std::optional<std::string> host = std::nullopt,
                           std::optional<std::uint16_t> port = std::nullopt);
  void onContinueGame();
  void atuoClearGameNetData();
  void operClearGameNetData();
  void registerNetMsgCallback();
  void removeNetMsgCallback();
  std::optional<std::int64_t> getProtocolId() const { return state_.gameProtocolId; }

  // For tests and the sub-games' own checks.
  const std::vector<std::string>& gameMsgList() const { return state_.gameMsgList; }
  bool isGameProtocolLifeCycleWithScene() const { return state_.lifeCycleWithScene; }
  bool isPinging() const { return static_cast<bool>(pingTimer_); }
  int unansweredPings() const { return state_.unanswered; }
  bool hasGameMsgHandler() const { return static_cast<bool>(state_.gameHandler); }

  // Steps, public for the tests that drive them alone.
  void onSceneRelay(const engine::Value& relay);
  void onSocketEvent(const engine::Value& id, std::string_view event);
  void onGameMsg(const std::string& name, const engine::Value& msgs);

 private:
  struct SignUpSlot {
    std::weak_ptr<const void> owner;
    SignUpCallback callback;
  };
  struct State {
    std::int64_t atomTypeId = 0;
    std::map<std::string, RoomController*, std::less<>> roomControllers;
    std::optional<SignUpSlot> signUp;
    // The game connection.
    std::string key, domainName;
    std::uint16_t port = 0;
    std::optional<std::int64_t> gameProtocolId;
    std::vector<std::string> gameMsgList;
    GameMsgHandler gameHandler;
    ReplyHandler enterHandler, userLeftHandler;
    bool lifeCycleWithScene = false;
    double pingCD = kDefaultPingCD;
    int offlineMax = kDefaultOfflineMax;
    int unanswered = 0;
  };

  void attach();
  void detach();
  void removeLoading() const;
  void onShowMessage(std::int64_t relayAtomTypeId, const engine::Value& notice);
  void onSignUpReply(const engine::Value& reply);
  void onEnterAck(const engine::Value& reply);
  void onGameStart(const engine::Value& notice);
  void startGameConnection();
  void closeGameConnection();
  void startPing();
  void stopPing();
  void pingTick();

  Deps deps_;
  State state_;
  engine::TimerHandle pingTimer_;
  // The game connection and names registered with the dispatcher.
  std::optional<std::pair<std::int64_t, std::vector<std::string>>> registered_;
  bool attached_ = false;
  // Last: their registrations go first.
  NetMsgOwner gameOwner_;
  NetMsgOwner relayOwner_;
  MsgOwner busOwner_;
};

}  // namespace hall
