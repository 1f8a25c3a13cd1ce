#pragma once
// The operator's servers played on 127.0.0.1: a login server, a hall server
// (which also carries the scene relay: CS_C2H_HandleMsg_Req in,
// CS_H2C_HandleMsg_Ack out) and a game server, speaking the catalogue's
// messages through the client's own codec. One thread of its own runs a
// poll loop over every socket; tests script it from theirs.
//
// Script: a rule answers a client message by name and runs its actions in
// order, each one after the delays before it:
//
//   server.hall().on("CS_C2H_LoginReq").reply("CS_H2C_LoginAck", {{"m_nResult", 0}});
//   server.hall().onScene("CS_C2M_Enter_Req").replyScene("CS_M2C_Enter_Ack", fields);
//   server.hall().on("CS_C2H_PingReq").goSilent();          // stops answering
//   server.login().onConnect().delay(200).close();
//   server.game().push("CS_G2C_Some_Nty", fields);           // to every client now
//   server.hall().on(...).pieces("CS_H2C_X", fields, {3, 10}, 50);  // 3 sends
//
// The newest rule for a name is tried first (a test overrides the default
// world); once() makes a rule answer a single time. Everything received is
// kept in order and can be waited for. Run alone, the hall answers the bare
// ping with CS_H2C_PingAck carrying the server time.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/hall/base/network/PacketBuffer.h"
#include "app/hall/base/network/Protocol.h"
#include "engine/base/Value.h"

namespace devserver {

class DevServer;
struct Rule;

// One message as a server received it.
struct Received {
  std::string name;
  engine::Value msgs;
  std::string bytes;   // the whole frame; for a relayed scene message, the relay body
  int connection = 0;  // the server's number of the client connection
};

// Field values for an answer: fixed, or computed from the message answered.
using Fields = std::function<engine::Value(const Received& request)>;

// A computed answer: any number of frames, written in one write, then
// optionally the connection closed. Runs on the server's thread.
struct Answer {
  std::vector<std::pair<std::string, engine::Value>> frames;
  bool close = false;
};
using Answering = std::function<Answer(const Received& request)>;

// Adds actions to one rule; every call returns the same builder.
class Responder {
 public:
  Responder& reply(std::string name, engine::Value fields = engine::Value::record());
  Responder& reply(std::string name, Fields fields);
  // Hall only: the answer wrapped in CS_H2C_HandleMsg_Ack, addressed like the
  // request it answers (its atom type id and service type), result 0.
  Responder& replyScene(std::string name, engine::Value fields = engine::Value::record(), int result = 0);
  // One frame written in pieces cut at the given byte offsets, gapMs apart.
  Responder& pieces(std::string name, engine::Value fields, std::vector<std::size_t> cuts, int gapMs);
  Responder& raw(std::string bytes);
  Responder& answer(Answering answering);
  Responder& delay(int ms);
  Responder& close();
  // From then on the server answers nothing (it still reads and records).
  Responder& goSilent();
  Responder& once();

 private:
  friend class Endpoint;
  Responder(DevServer& server, Rule& rule) : server_(server), rule_(rule) {}
  DevServer& server_;
  Rule& rule_;
};

class Endpoint {
 public:
  enum class Role { Login, Hall, Game };

  ~Endpoint();
  Endpoint(const Endpoint&) = delete;
  Endpoint& operator=(const Endpoint&) = delete;

  std::uint16_t port() const { return port_; }
  Role role() const { return role_; }

  // Rules: for a client message, for an inner message of the scene relay,
  // or run when a client connects.
  Responder on(std::string name);
  Responder onScene(std::string innerName);
  Responder onConnect();
  // Drops every rule of this server, the default world included.
  void clearRules();

  // Acts on every client connected now.
  void push(std::string_view name, const engine::Value& fields = engine::Value::record());
  void pushPieces(std::string_view name, const engine::Value& fields, std::vector<std::size_t> cuts, int gapMs);
  void sendRaw(std::string bytes);
  void closeAll();
  void setSilent(bool silent);

  // What arrived, in order; relayed scene messages apart.
  std::vector<Received> received() const;
  std::vector<Received> receivedScene() const;
  // The nth (from 0) message of that name, waiting up to timeoutMs for it.
  std::optional<Received> waitFor(std::string_view name, int timeoutMs = 2000, std::size_t nth = 0) const;
  std::optional<Received> waitForScene(std::string_view name, int timeoutMs = 2000, std::size_t nth = 0) const;
  int accepted() const;
  int connected() const;
  bool waitForConnected(int n, int timeoutMs = 2000) const;
  // Counts every connection ever taken, so a reconnect shows even while the
  // server has not yet noticed that the old one closed.
  bool waitForAccepted(int n, int timeoutMs = 2000) const;

 private:
  friend class DevServer;
  Endpoint(DevServer& server, Role role);
  Responder add(std::string name, int kind);
  std::optional<Received> waitIn(const std::vector<Received>& list, std::string_view name, int timeoutMs,
                                 std::size_t nth) const;

  DevServer& server_;
  Role role_;
  int listenFd_ = -1;
  std::uint16_t port_ = 0;
  bool silent_ = false;
  int accepted_ = 0;
  std::deque<std::unique_ptr<Rule>> rules_;
  std::vector<Received> received_, receivedScene_;
};

class DevServer {
 public:
  struct Options {
    std::uint16_t loginPort = 0, hallPort = 0, gamePort = 0;  // 0: any free port
    bool defaultWorld = true;
    // Where the server's own lines go (nothing by default: tests).
    std::function<void(const std::string&)> log;
  };

  // The registry must outlive the server.
  DevServer(const hall::Protocol& protocol, Options options);
  explicit DevServer(const hall::Protocol& protocol) : DevServer(protocol, Options{}) {}
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Binds the three ports and starts the loop; false (see error()) when a
  // port cannot be bound.
  bool start();
  void stop();
  const std::string& error() const { return error_; }

  Endpoint& login() { return *endpoints_[0]; }
  Endpoint& hall() { return *endpoints_[1]; }
  Endpoint& game() { return *endpoints_[2]; }
  const hall::Protocol& protocol() const { return protocol_; }

  // Waits until the server has read everything the kernel holds for it,
  // taken every pending connection and written every queued answer (delays
  // and pieces included), so what it will send is on its way; false when
  // that takes longer than timeoutMs.
  bool waitIdle(int timeoutMs = 5000) const;
  // waitIdle as a socket test's wait between ticks.
  std::function<void()> settler() const {
    return [this] { (void)waitIdle(); };
  }

  // The frame of a message from fields by name; "" when it cannot be encoded.
  std::string frame(std::string_view name, const engine::Value& fields) const;
  // The same as a relay body (no length word), and relay bodies decoded.
  std::string relayBody(std::string_view name, const engine::Value& fields) const;
  std::vector<hall::DecodedMessage> parseRelay(std::string_view bytes) const;

 private:
  friend class Endpoint;
  friend class Responder;
  struct Connection;
  struct Output {
    std::string bytes;
    enum class Kind { Bytes, Close, Silent } kind = Kind::Bytes;
  };

  void installDefaultWorld();
  void loop();
  void wake();
  void acceptOn(Endpoint& endpoint);
  void readFrom(Connection& c);
  void handle(Connection& c, Received message);
  // Runs a rule's actions against the message that triggered it.
  void run(Connection& c, const Rule& rule, const Received& trigger);
  void queue(Connection& c, double due, Output output);
  void flushDue(double now);
  void closeConnection(Connection& c);
  void writePending(Connection& c);
  // The caller holds the lock.
  bool idleLocked() const;
  double now() const;
  void say(const std::string& line) const;
  std::string sceneFrame(const Received& request, std::string_view name, const engine::Value& fields,
                         int result) const;

  const hall::Protocol& protocol_;
  Options options_;
  std::string error_;
  std::vector<std::unique_ptr<Endpoint>> endpoints_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<int, std::unique_ptr<Connection>> connections_;  // by number
  int nextConnection_ = 1;
  std::uint64_t nextSeq_ = 0;
  int wakeFd_ = -1;
  bool running_ = false;
  std::thread thread_;
};

}  // namespace devserver
