#pragma once
// SocketTCP: one client TCP connection, non-blocking, driven by timers on
// the scheduler. It looks the host up (three tries, a crash report, the
// fallback addresses of the login host), connects with a time-out, polls
// for received bytes and reports what happens as named events:
//
//   connect succeeds           CONNECTED
//   connect times out          CLOSE, CONNECT_FAILURE
//   peer or network drops it   CLOSE, CLOSED
//   disconnect()               CLOSED at once; at the next poll CLOSE,
//                              CONNECT_FAILURE (unless connect() came first)
//   close()                    CLOSE
//
// It knows nothing of frames. Listeners run synchronously inside the timer
// or the call that raised the event and may close, disconnect or drop the
// socket from there: the poll run stops at once. Create it with create():
// its timers keep it alive while they run.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/network/NetworkEnv.h"
#include "engine/network/TcpSocket.h"

namespace hall {

class SocketTCP;

struct SocketTCPEvent {
  std::string_view name;
  std::string_view data;  // DATA only: the bytes read; none while reads are held
  SocketTCP& socket;
};

class SocketTCP : public std::enable_shared_from_this<SocketTCP> {
 public:
  static constexpr std::string_view EVENT_CONNECTED = "SOCKET_TCP_CONNECTED";
  static constexpr std::string_view EVENT_CLOSE = "SOCKET_TCP_CLOSE";
  static constexpr std::string_view EVENT_CLOSED = "SOCKET_TCP_CLOSED";
  static constexpr std::string_view EVENT_CONNECT_FAILURE = "SOCKET_TCP_CONNECT_FAILURE";
  static constexpr std::string_view EVENT_DATA = "SOCKET_TCP_DATA";

  using Listener = std::function<void(const SocketTCPEvent&)>;

  static std::shared_ptr<SocketTCP> create(NetworkEnv& env, std::string host, std::uint16_t port, bool retryConnect);
  ~SocketTCP();
  SocketTCP(const SocketTCP&) = delete;
  SocketTCP& operator=(const SocketTCP&) = delete;

  // Starts a connect attempt; the outcome arrives as events. The second
  // form replaces the stored host, port and retry flag first.
  void connect();
  void connect(std::string host, std::uint16_t port, bool retryConnect);

  // The number of bytes accepted (what the kernel does not take at once is
  // queued and written by later polls, in order), or nothing when the send
  // failed or the socket does not count as connected.
  std::optional<std::size_t> send(std::string_view bytes);

  // While held, a poll reads nothing (the peer is slowed by the full
  // kernel buffer) and raises DATA without bytes, so the listener can work
  // off what it already has, a bounded part each poll. A new connection
  // starts unheld.
  void holdReads(bool hold) { holdReads_ = hold; }
  bool readsHeld() const { return holdReads_; }

  // Closes the operating-system socket and raises CLOSE; isConnected() is
  // left as it was, so a poll in progress can tell a lost connection from a
  // failed one.
  void close();
  // The client's own shutdown: CLOSED now, CLOSE and CONNECT_FAILURE at the
  // next poll; automatic reconnect is turned off.
  void disconnect();
  // Ends a live connection as if the network had dropped it (CLOSE, then
  // CLOSED when it counted as connected): for a stream that cannot be read
  // any more.
  void drop(std::string_view reason);

  void addEventListener(std::string_view eventName, Listener listener);

  const std::string& host() const { return host_; }
  std::uint16_t port() const { return port_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  bool isConnected() const { return isConnected_; }
  bool isRetryConnect() const { return isRetryConnect_; }
  // The address picked by the first successful look-up; "" until then.
  const std::string& ipaddr() const { return ipaddr_; }

 private:
  SocketTCP(NetworkEnv& env, std::string host, std::uint16_t port, bool retryConnect);

  // Also cancels a look-up under way.
  void stopTimers();
  // Starts look-ups until one is under way (false) or the tries are over
  // (true: ipaddr_ is picked, or stays empty).
  bool lookUp();
  void onLookUpTick();
  // Counts one answer; false when another try follows.
  bool lookUpEnded(engine::Resolution answer);
  void startConnect();
  // One try of the current attempt; true when the connection is made.
  bool tryConnect();
  void onConnectTick();
  void onConnected();
  void onPollTick();
  // The poll found the connection gone.
  void onEnded();
  // Raises an event; false when a listener closed this socket meanwhile.
  bool raise(std::string_view eventName, std::string_view data = {});
  engine::TimerHandle every(double interval, std::function<void()> fn);

  NetworkEnv& env_;
  std::string host_;
  std::uint16_t port_;
  bool isRetryConnect_;
  std::string name_ = "SocketTCP";
  bool isConnected_ = false;
  std::string ipaddr_;
  engine::TcpSocket tcp_;
  double waitConnect_ = 0;
  bool shutdownPending_ = false;  // disconnect() ran; the next poll ends it
  bool holdReads_ = false;
  std::vector<engine::SocketEvent> backlog_;  // read together with the connect
  std::uint64_t closes_ = 0;
  engine::Resolver::Ticket lookUp_ = 0;  // the look-up under way
  int lookUpTries_ = 0;
  engine::TimerHandle pollTimer_, connectTimer_, reconnectTimer_, lookUpTimer_;
  std::map<std::string, std::vector<Listener>, std::less<>> listeners_;
};

}  // namespace hall
