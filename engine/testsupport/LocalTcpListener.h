#pragma once
// A listening TCP socket on the loopback address with an ephemeral port, and
// the accepted peers, for tests that drive a client socket from the test's
// own thread. Every wait is bounded, so a broken client fails the test
// instead of hanging it.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace engine::testing {

class TcpPeer {
 public:
  explicit TcpPeer(int fd = -1) : fd_(fd) {}
  ~TcpPeer() { close(); }
  TcpPeer(TcpPeer&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  TcpPeer& operator=(TcpPeer&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  bool sendAll(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // What is there now, waiting up to timeoutMs for the first byte; "" on
  // time-out or end of stream.
  std::string readSome(int timeoutMs = 2000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return {};
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }
  // Whether the client ended the stream within timeoutMs.
  bool sawEnd(int timeoutMs = 2000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char c;
    return ::recv(fd_, &c, 1, MSG_DONTWAIT) == 0;
  }
  // Whether the other side's kernel has taken everything sent so far (and
  // the end of the stream, after finish) within timeoutMs: what this side
  // sent is then there for the client's next read.
  bool delivered(int timeoutMs = 2000) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      int unacked = 0;
      if (::ioctl(fd_, SIOCOUTQ, &unacked) != 0) return false;
      if (unacked == 0) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::yield();
    }
  }
  // An orderly end that the client can read at once: the stream is ended,
  // delivered, then the socket closed. False when the end was not taken.
  bool finish(int timeoutMs = 2000) {
    ::shutdown(fd_, SHUT_WR);
    bool ok = delivered(timeoutMs);
    close();
    return ok;
  }
  // Closes with a reset instead of an orderly end.
  void reset() {
    linger l{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close();
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class LocalTcpListener {
 public:
  // ipv6: listen on ::1 instead of 127.0.0.1. listen=false leaves the port
  // bound but refusing connections.
  explicit LocalTcpListener(bool ipv6 = false, bool listen = true) {
    fd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_storage ss{};
    socklen_t len;
    if (ipv6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
      a->sin6_family = AF_INET6;
      a->sin6_addr = in6addr_loopback;
      len = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&ss);
      a->sin_family = AF_INET;
      a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      len = sizeof *a;
    }
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&ss), len) != 0 || (listen && ::listen(fd_, 16) != 0) ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  }
  ~LocalTcpListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  LocalTcpListener(const LocalTcpListener&) = delete;
  LocalTcpListener& operator=(const LocalTcpListener&) = delete;

  bool valid() const { return fd_ >= 0; }
  std::uint16_t port() const { return port_; }

  // The next connection, or an invalid peer after timeoutMs.
  TcpPeer accept(int timeoutMs = 2000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return TcpPeer();
    return TcpPeer(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace engine::testing
