#pragma once
// TotalController: the network dispatcher. Every decoded message of every
// connection enters at onLogonSvrData and goes to the handlers registered
// for its connection and name, in registration order. Seven pushes of the
// hall server it handles itself, and accepts only from the hall connection:
//
//   CS_H2C_PingAck               heartbeat answer, server time
//   CS_Y2C_NewMailCome_Nty       new mail (while the mail node is shown)
//   CS_H2C_SendCheckVersion_Nty  background update check
//   CS_H2C_WebGM_Nty             back-office command (log upload)
//   CS_H2C_LastGame_Nty          re-enter the game still running
//   CS_H2C_GameShutdown_Nty      a game was shut down
//   CS_H2C_HandleMsg_Ack         scene-relay reply, handed on decoded under
//                                "SCENE_SERVER"
//
// It also runs the hall heartbeat (a bare CS_C2H_PingReq every
// HALL_PING_CD seconds; right after the third unanswered beat the hall
// connection is dropped and MSG_RECONNECT_LOBBY_SERVER "fail" broadcast),
// forwards background and foreground, serves the two navigation broadcasts
// and ends the application.
//
// Everything runs on the frame loop's thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/network/AppStateHandler.h"
#include "app/hall/base/network/ConnectionId.h"
#include "app/hall/base/network/NetMsgCallbacks.h"
#include "app/hall/base/network/PacketBuffer.h"
#include "app/hall/base/network/SocketUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Value.h"

namespace hall {

class GameController;
class GameControllerRegistry;

// What the dispatcher asks of the connections (the connection manager).
class NetLink {
 public:
  virtual ~NetLink() = default;
  // Nothing when there is no such connection.
  virtual std::optional<SendResult> send2Server(std::string_view id, std::string_view name,
                                                const engine::Value::List& values) = 0;
  virtual void disConnectSvr(std::string_view id) = 0;
  virtual void send2SceneServer(std::uint32_t atomTypeId, std::string_view name, const engine::Value::List& values,
                                std::uint32_t serviceType) = 0;
  virtual std::vector<DecodedMessage> parseByteStringPackets(const ConnectionId& id,
                                                             std::string_view bytes) const = 0;
  virtual bool isReconnecting() const = 0;
  // Clears the reconnect flag and broadcasts "success" or "fail"; nothing
  // when no reconnect is under way.
  virtual void finishReconnect(bool success) = 0;
};

// The running scene's layer stack, as the navigation broadcasts use it.
class Navigator {
 public:
  virtual ~Navigator() = default;
  // Creates the view registered under the module path; shows it as a
  // dialog when it is one, else pushes it on the layer stack.
  virtual void openView(std::string_view modulePath, const engine::Value& params) = 0;
  virtual void pushLayer(std::string_view modulePath, const engine::Value& params) = 0;
  virtual void popLayer() = 0;
  // Pops the hall scene's stack down to its root layer.
  virtual void popToRoot() = 0;
};

// The later subsystems the dispatcher calls into. An empty function is a
// service this build does not have (yet): the step is logged and skipped.
struct DispatcherServices {
  // Display status of a function node: 0 shown, 1 hidden, 2 grey.
  std::function<std::optional<int>(std::int64_t nodeId)> funcOpenStatus;
  std::function<void(std::string_view text)> toast;
  // A targeted update check in the background, without a scene.
  std::function<void()> startPointUpdate;
  // Uploads the local log files whose names begin with the date prefix.
  std::function<void(std::string_view datePrefix)> uploadLogs;
  // Module path of the entry controller of a game, by atom type id.
  std::function<std::optional<std::string>(std::int64_t atomTypeId)> controllerPath;
  const GameControllerRegistry* gameControllers = nullptr;
  // Makes a controller the current game controller, clearing and releasing
  // the one held before (null only releases).
  std::function<void(GameController*)> setGameController;
  std::function<std::int64_t()> accountId;
  // The cloud store recomputes its temporary key's lifetime.
  std::function<void()> refreshCloudKey;
  std::function<void()> endMainLoop;
  Navigator* navigator = nullptr;
  // "enterGame" of the earlier hall views: enters the game of a portal, in
  // the room given or its first one.
  std::function<void(std::int64_t portalId, std::optional<std::int64_t> roomId)> enterGame;
};

class TotalController final : public AppStateHandler {
 public:
  static constexpr std::string_view kPingReq = "CS_C2H_PingReq";
  static constexpr std::string_view kPingAck = "CS_H2C_PingAck";
  static constexpr std::string_view kNewMail = "CS_Y2C_NewMailCome_Nty";
  static constexpr std::string_view kCheckNewMail = "CS_C2H_CheckNewMail_Req";
  static constexpr std::string_view kCheckVersion = "CS_H2C_SendCheckVersion_Nty";
  static constexpr std::string_view kWebGm = "CS_H2C_WebGM_Nty";
  static constexpr std::string_view kLastGame = "CS_H2C_LastGame_Nty";
  static constexpr std::string_view kGameShutdown = "CS_H2C_GameShutdown_Nty";
  static constexpr std::string_view kSceneRelayAck = "CS_H2C_HandleMsg_Ack";
  static constexpr std::string_view kEnterScene = "CS_C2M_Enter_Req";
  static constexpr std::string_view kMainSubLayer = "app.hall.main.view.MainSubLayer";
  // Beats sent without an answer after which the hall connection is given up.
  static constexpr int kMaxUnansweredBeats = 3;

  struct Deps {
    MsgEvent& bus;
    engine::Scheduler& scheduler;
    const engine::Clock& clock;  // the local wall time of the timestamp difference
    NetLink& net;
    DispatcherServices services;
  };

  // Registers the navigation listeners on the bus.
  explicit TotalController(Deps deps);
  ~TotalController() override;
  TotalController(const TotalController&) = delete;
  TotalController& operator=(const TotalController&) = delete;

  bool registerNetMsgCallback(NetMsgOwner& owner, const ConnectionId& id, std::string_view name, NetHandler handler,
                              std::int64_t tag = 0);
  bool removeNetMsgCallback(NetMsgOwner& owner, const ConnectionId& id, std::string_view name,
                            std::int64_t tag = 0);
  const NetMsgCallbacks& getMsgCallbacks() const { return callbacks_; }

  // The entry point of every decoded message.
  void onLogonSvrData(const ConnectionId& id, std::string_view name, const engine::Value& msgs);

  void beginToSendHallPing();
  void stopToSendHallPing();
  bool isPinging() const { return static_cast<bool>(pingTimer_); }
  int hallOfflineCount() const { return hallOfflineCount_; }
  // Server time minus local time, whole seconds; 0 until the first answer.
  std::int64_t serverTimestampDiff() const { return serverTimestampDiff_; }

  void onExitApp();
  void onEnterBackground() override;
  void onEnterForeground() override;

  // Steps, public for the tests that drive them alone.
  void sendPing();
  void onReceiveHallPing(const engine::Value& timestamp);
  void readWebGmMsg(const engine::Value& msgs);
  void transmitSceneMsg(const ConnectionId& id, std::string_view name, const engine::Value& msgs);

 private:
  // Handles one of the seven pushes; false when the name is none of them.
  bool handleHere(const ConnectionId& id, std::string_view name, const engine::Value& msgs);
  void onNewMail(const engine::Value& msgs);
  void onLastGame(const engine::Value& msgs);
  void onGotoCurSceneStackLayer(const MsgArgs& args);
  void onEnterSomeLayer(const MsgArgs& args);
  void toast(std::string_view text) const;

  Deps deps_;
  NetMsgCallbacks callbacks_;
  // A message nobody waits for, once a second per name: a flood of it would
  // otherwise write a line a frame.
  engine::log::RateLimit unheard_;
  engine::TimerHandle pingTimer_;
  int hallOfflineCount_ = 0;
  std::int64_t serverTimestampDiff_ = 0;
  MsgOwner busOwner_;  // last: its registrations go first
};

}  // namespace hall
