#pragma once
// ConnectManager: the owner of the client's server connections. The login
// and hall connections are kept by name ("LOGIN_SERVER", "LOBBY_SERVER"),
// game-server connections by atom type id. Controllers send through it by
// connection id, message name and values in descriptor order; it carries
// the scene relay inside the hall connection and starts the hall reconnect
// when a send finds a connection down.
//
// Reconnect: reconnect() shuts the hall and the game connections down,
// sets the reconnect flag, connects the hall again and broadcasts
// MSG_RECONNECT_LOBBY_SERVER "start". The login controller ends it with
// finishReconnect(true) after the renewed hall login; a hall connect that
// fails ends it with "fail" here, a hall connection lost while the flag is
// still set ends it without a word, so the flag never stays set.
//
// Every operation returns at once; outcomes arrive as socket events, which
// each wrapper broadcasts as MSG_SOCKET_CONNECTION_EVENT.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/network/SocketUtil.h"

namespace hall {

class ConnectManager {
 public:
  static constexpr std::string_view kSceneRelayRequest = "CS_C2H_HandleMsg_Req";

  ConnectManager(NetworkEnv& env, const Protocol& protocol, MsgEvent& bus, NetMessageSink sink = {});
  ~ConnectManager();
  ConnectManager(const ConnectManager&) = delete;
  ConnectManager& operator=(const ConnectManager&) = delete;

  // Where decoded messages go (the network dispatcher).
  void setMessageSink(NetMessageSink sink);

  // Login and hall connections, by name.
  // False (with a warning) when the connection is up. A connection that
  // exists keeps the address it was made with; ip and port are then unused.
  bool connect2Server(std::string_view id, std::string ip, std::uint16_t port);
  void reconnect2Server(std::string_view id);
  void disConnectSvr(std::string_view id);
  void closeConnect(std::string_view id);
  // Nothing when there is no such connection.
  std::optional<bool> isConnectSvr(std::string_view id) const;
  // Nothing when there is no such connection (nothing sent). NotConnected
  // also starts a hall reconnect unless an account switch is under way.
  std::optional<SendResult> send2Server(std::string_view id, std::string_view name,
                                        const engine::Value::List& values = {});
  void reconnect();
  // The inner message as a relay body inside CS_C2H_HandleMsg_Req on the
  // hall connection; nothing is sent while the hall connection is closed.
  void send2SceneServer(std::uint32_t atomTypeId, std::string_view name, const engine::Value::List& values = {},
                        std::uint32_t serviceType = 0);
  std::vector<DecodedMessage> parseByteStringPackets(const ConnectionId& id, std::string_view bytes) const;

  // Game-server connections, by atom type id.
  bool connect2GameServer(std::int64_t id, std::string ip, std::uint16_t port);
  void disconnectGameSvr(std::int64_t id);
  void closeGameConnect(std::int64_t id);
  std::optional<bool> isConnectGameSvr(std::int64_t id) const;
  // Nothing when there is no such connection; MSG_SEND2GAME_FAIL (name,
  // values, id) is broadcast then and on NotConnected.
  std::optional<SendResult> send2GameServer(std::int64_t id, std::string_view name,
                                            const engine::Value::List& values = {});
  std::optional<bool> getGameClosePassiveness(std::int64_t id) const;

  // The wrapper of a connection, or null: the login controller tests for a
  // login connection and builds service-relay bodies with the hall one.
  SocketUtil* connection(const ConnectionId& id) const;

  // Reconnect and account-switch state, shared with the login controller.
  bool isReconnecting() const { return isReconnect_; }
  // Clears the reconnect flag and broadcasts "success" or "fail"; nothing
  // when no reconnect is under way.
  void finishReconnect(bool success);
  // Clears the reconnect flag without a broadcast: the hall closed during
  // the reconnect, and what follows (heartbeat, a send) tells the hall.
  void dropReconnect() { isReconnect_ = false; }
  bool isChangingAccount() const { return isChangeAccount_; }
  void setChangingAccount(bool changing) { isChangeAccount_ = changing; }

 private:
  using Map = std::map<ConnectionId, std::shared_ptr<SocketUtil>>;
  std::shared_ptr<SocketUtil> find(const Map& map, const ConnectionId& id) const;
  std::shared_ptr<SocketUtil> makeWrapper(const ConnectionId& id, std::string ip, std::uint16_t port);
  bool open(Map& map, const ConnectionId& id, std::string ip, std::uint16_t port);
  void onStatus(SocketUtil& wrapper, std::string_view eventName);

  NetworkEnv& env_;
  const Protocol& protocol_;
  MsgEvent& bus_;
  // Shared with the wrappers, so a sink set later reaches them too.
  std::shared_ptr<NetMessageSink> sink_;
  Map psu_;  // login and hall
  Map gsu_;  // games
  bool isReconnect_ = false;
  bool isChangeAccount_ = false;
};

}  // namespace hall
