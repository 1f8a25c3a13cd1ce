#pragma once
// SocketUtil: one server connection as the program sees it: the socket, the
// connection's codec with its reassembly buffer, the connection id and the
// server address, the connected flag and whether a close came from the
// peer. It sends messages by name, turns socket events into its flag and a
// MSG_SOCKET_CONNECTION_EVENT broadcast (connection id, event name), and
// hands every decoded message to the message sink. Only the connection
// manager makes these.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/network/ConnectionId.h"
#include "app/hall/base/network/PacketBuffer.h"
#include "app/hall/base/network/SocketTCP.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Value.h"

namespace hall {

// Receives every decoded message: connection id, message name, record.
using NetMessageSink = std::function<void(const ConnectionId& id, const std::string& name, const engine::Value& msgs)>;

// What send() answers; the numbers are the codes callers compare with.
enum class SendResult : int { Ok = 0, Failed = -1, NotConnected = -2 };

class SocketUtil : public std::enable_shared_from_this<SocketUtil> {
 public:
  // Frames delivered by one poll; a flood beyond it is worked off over the
  // following polls while the socket reads nothing more.
  static constexpr std::size_t kMaxFramesPerPoll = 500;

  struct Deps {
    NetworkEnv& env;
    const Protocol& protocol;
    MsgEvent& bus;
    NetMessageSink sink;
    // Called after each state event has been broadcast.
    std::function<void(SocketUtil&, std::string_view eventName)> onStatus;
  };

  static std::shared_ptr<SocketUtil> create(Deps deps, ConnectionId id, std::string ip, std::uint16_t port,
                                            bool retryConnect);
  SocketUtil(const SocketUtil&) = delete;
  SocketUtil& operator=(const SocketUtil&) = delete;

  // Starts the socket's connect; nothing once close() has dropped it.
  void connect();
  SendResult send(std::string_view name, const engine::Value::List& values = {});
  // The codec's frame (withLength) or relay body; nothing is sent.
  std::optional<std::string> makePacket(std::string_view name, const engine::Value::List& values,
                                        bool withLength) const;
  std::vector<DecodedMessage> parseByteStringPackets(std::string_view bytes) const;
  // Shuts a live connection down (CLOSED now); nothing when it is not up.
  void disconnect();
  // Closes and drops the socket: CLOSE is handled before this returns,
  // with getClosePassiveness() false.
  void close();
  // Connects the same socket again, to the address it was made with.
  void reconnect();

  bool getState() const { return state_; }
  const std::string& getIp() const { return ip_; }
  std::uint16_t getPort() const { return port_; }
  const ConnectionId& getProtocol() const { return id_; }
  SocketTCP* getSocket() const { return socket_.get(); }
  // False only while the client's own close() is being handled and after.
  bool getClosePassiveness() const { return isPassiveness_; }
  const PacketBuffer& codec() const { return dataSvrBuf_; }

 private:
  SocketUtil(Deps deps, ConnectionId id, std::string ip, std::uint16_t port);
  void onServerStatus(const SocketTCPEvent& event);
  void onServerData(const SocketTCPEvent& event);

  Deps deps_;
  ConnectionId id_;
  std::string ip_;
  std::uint16_t port_;
  std::shared_ptr<SocketTCP> socket_;
  PacketBuffer dataSvrBuf_;
  static constexpr std::size_t kKeepDecodedBytes = 64 * 1024;
  DecodedMessage received_;  // the last frame's, filled again by the next
  bool state_ = false;
  bool isPassiveness_ = true;
};

}  // namespace hall
