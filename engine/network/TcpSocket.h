#pragma once
// A non-blocking TCP client socket driven by polling from the frame loop; it
// never blocks and starts no thread. connect() takes a numeric address
// (resolve host names through a Resolver first) and picks the socket family
// from it. poll() reports what happened since the last poll as events, in
// the order it happened: data read before the peer closed comes first.
// Bytes the kernel does not take at once are queued and written, in order,
// by later polls.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct SocketEvent {
  enum class Kind {
    Connected,      // the connect attempt succeeded
    ConnectFailed,  // the attempt failed; error holds the errno (ECONNREFUSED, ...)
    Data,           // bytes arrived; data holds every byte read in this poll
    PeerClosed,     // the peer ended the connection in order
    Error,          // the live connection failed; error holds the errno
  };
  Kind kind;
  int error = 0;
  std::string data;
};

class TcpSocket {
 public:
  enum class State { Closed, Connecting, Connected };

  TcpSocket() = default;
  ~TcpSocket();
  TcpSocket(TcpSocket&& other) noexcept;
  TcpSocket& operator=(TcpSocket&& other) noexcept;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Starts an attempt to ip:port ("127.0.0.1", "::1", "fe80::1%eth0"),
  // closing any earlier connection first. Returns 0 when the attempt has
  // started; its outcome comes from poll(). Returns EINVAL for text that is
  // not a numeric address, or the errno of a socket that could not be made.
  int connect(std::string_view ip, std::uint16_t port);

  // Checks the pending connect, writes queued bytes and reads what arrived
  // (at most 1 MiB, the rest waits for the next poll). With read false the
  // received bytes, and an end behind them, stay in the kernel, whose full
  // buffer then slows the peer down. After ConnectFailed, PeerClosed or
  // Error the socket is Closed.
  std::vector<SocketEvent> poll(bool read = true);

  // Queues bytes after any still waiting and writes what the kernel takes
  // now. Returns 0, or ENOTCONN when not connected. A write that fails is
  // reported by the next poll() as Error; until then send() returns its errno.
  int send(std::string_view bytes);

  // Ends the connection at once; queued bytes are dropped, no event follows.
  void close();
  // Shuts both directions down but keeps the socket: the next poll reports
  // the end of the connection as the operating system sees it.
  void shutdown();

  State state() const { return state_; }
  bool isConnected() const { return state_ == State::Connected; }
  // Bytes accepted by send() that the kernel has not taken yet.
  std::size_t pendingBytes() const { return outbox_.size() - outboxHead_; }

 private:
  int writeOutbox();
  // False when the connection ended while reading.
  bool readInto(std::vector<SocketEvent>& events);

  int fd_ = -1;
  State state_ = State::Closed;
  int pendingError_ = 0;  // a connect or write failure that poll() has yet to report
  std::string outbox_;
  std::size_t outboxHead_ = 0;
};

}  // namespace engine
