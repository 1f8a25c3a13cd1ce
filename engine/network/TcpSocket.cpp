#include "engine/network/TcpSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace engine {
namespace {

// One poll reads at most this much, so a flood cannot stall the frame.
constexpr std::size_t kMaxReadPerPoll = 1 << 20;
constexpr std::size_t kReadChunk = 64 * 1024;

// Strict numeric forms only: a dotted quad, or IPv6 text with an optional
// scope. The legacy shorthands getaddrinfo accepts ("127.1") are refused.
bool parseAddress(const std::string& ip, std::uint16_t port, sockaddr_storage& out, socklen_t& length) {
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
  if (::inet_pton(AF_INET, ip.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof *v4;
    return true;
  }
  if (ip.find(':') == std::string::npos) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET6;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST;  // never a look-up here
  addrinfo* ai = nullptr;
  if (::getaddrinfo(ip.c_str(), nullptr, &hints, &ai) != 0 || !ai) return false;
  std::memcpy(&out, ai->ai_addr, ai->ai_addrlen);
  length = ai->ai_addrlen;
  ::freeaddrinfo(ai);
  reinterpret_cast<sockaddr_in6*>(&out)->sin6_port = htons(port);
  return true;
}

}  // namespace

TcpSocket::~TcpSocket() { close(); }

TcpSocket::TcpSocket(TcpSocket&& other) noexcept { *this = std::move(other); }

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    state_ = std::exchange(other.state_, State::Closed);
    pendingError_ = std::exchange(other.pendingError_, 0);
    outbox_ = std::move(other.outbox_);
    outboxHead_ = std::exchange(other.outboxHead_, 0);
    other.outbox_.clear();
  }
  return *this;
}

int TcpSocket::connect(std::string_view ip, std::uint16_t port) {
  close();
  sockaddr_storage address{};
  socklen_t length = 0;
  if (!parseAddress(std::string(ip), port, address, length)) return EINVAL;
  fd_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    int err = errno;
    fd_ = -1;
    return err;
  }
  // Frames are small and latency matters more than packet count.
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  state_ = State::Connecting;
  // Success, in-progress and failure alike are reported by the next poll.
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0 && errno != EINPROGRESS)
    pendingError_ = errno;
  return 0;
}

std::vector<SocketEvent> TcpSocket::poll(bool read) {
  std::vector<SocketEvent> events;
  if (state_ == State::Connecting) {
    int err = pendingError_;
    if (err == 0) {
      pollfd p{fd_, POLLOUT, 0};
      int ready = ::poll(&p, 1, 0);
      if (ready == 0 || (ready < 0 && errno == EINTR)) return events;
      socklen_t len = sizeof err;
      if (ready < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      if (err == 0 && !(p.revents & POLLOUT)) err = ECONNREFUSED;
    }
    if (err != 0) {
      close();
      events.push_back({SocketEvent::Kind::ConnectFailed, err, {}});
      return events;
    }
    state_ = State::Connected;
    events.push_back({SocketEvent::Kind::Connected, 0, {}});
  }
  if (state_ != State::Connected) return events;
  // Reading first delivers what the peer sent before it went away, ahead of
  // any write error its leaving causes.
  if (read && !readInto(events)) return events;
  int err = pendingError_ ? pendingError_ : writeOutbox();
  if (err != 0) {
    close();
    events.push_back({SocketEvent::Kind::Error, err, {}});
  }
  return events;
}

bool TcpSocket::readInto(std::vector<SocketEvent>& events) {
  std::string data;
  auto deliver = [&] {
    if (!data.empty()) events.push_back({SocketEvent::Kind::Data, 0, std::move(data)});
  };
  while (data.size() < kMaxReadPerPoll) {
    std::size_t used = data.size();
    data.resize(used + kReadChunk);
    ssize_t n = ::recv(fd_, data.data() + used, kReadChunk, 0);
    data.resize(used + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    int err = n == 0 ? 0 : errno;
    deliver();
    close();
    events.push_back({err == 0 ? SocketEvent::Kind::PeerClosed : SocketEvent::Kind::Error, err, {}});
    return false;
  }
  deliver();
  return true;
}

int TcpSocket::send(std::string_view bytes) {
  if (state_ != State::Connected) return ENOTCONN;
  if (pendingError_) return pendingError_;
  outbox_.append(bytes);
  // A failed write is kept for the next poll, which reports it as Error:
  // the end of a connection is always learnt from poll().
  pendingError_ = writeOutbox();
  return 0;
}

int TcpSocket::writeOutbox() {
  while (outboxHead_ < outbox_.size()) {
    ssize_t n = ::send(fd_, outbox_.data() + outboxHead_, outbox_.size() - outboxHead_, MSG_NOSIGNAL);
    if (n > 0) {
      outboxHead_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return n < 0 ? errno : EPIPE;
  }
  if (outboxHead_ == outbox_.size()) {
    outbox_.clear();
    outboxHead_ = 0;
  } else if (outboxHead_ >= kReadChunk && outboxHead_ * 2 >= outbox_.size()) {
    // Drop the written front once it is the larger part, so a long backlog
    // is not copied on every poll.
    outbox_.erase(0, outboxHead_);
    outboxHead_ = 0;
  }
  return 0;
}

void TcpSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  state_ = State::Closed;
  pendingError_ = 0;
  outbox_.clear();
  outboxHead_ = 0;
}

void TcpSocket::shutdown() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace engine
