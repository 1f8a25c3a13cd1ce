#pragma once
// A cpp-httplib server on 127.0.0.1 with an ephemeral port, listening on its
// own thread from construction to destruction. Register the handlers in the
// setup function: the server is not touched from the test's thread once it
// runs. A handler that waits (to play a server that never answers) should
// return once stopping() turns true, or the destructor waits for it.
//
//   LocalHttpServer http([](httplib::Server& s) {
//     s.Get("/ping", [](const httplib::Request&, httplib::Response& res) { res.set_content("pong", "text/plain"); });
//   });
//   client.start({.url = http.url("/ping")}, ...);
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace engine::testing {

class LocalHttpServer {
 public:
  using Setup = std::function<void(httplib::Server&)>;

  // server: an httplib::SSLServer for https; a plain server by default.
  explicit LocalHttpServer(const Setup& setup, std::unique_ptr<httplib::Server> server = nullptr)
      : server_(server ? std::move(server) : std::make_unique<httplib::Server>()) {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    if (dynamic_cast<httplib::SSLServer*>(server_.get())) scheme_ = "https";
#endif
    if (setup) setup(*server_);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only works once the accept loop runs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  ~LocalHttpServer() {
    stopping_ = true;
    if (thread_.joinable()) {
      server_->stop();
      thread_.join();
    }
  }

  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  bool valid() const { return port_ > 0 && server_->is_running(); }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by path.
  std::string url(std::string_view path = "/") const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  bool stopping() const { return stopping_; }

  // Waits, in steps, until stopping() or the limit; for handlers that must not answer.
  // A bounded poll of a real condition (stop() cannot wake a handler).
  void holdUntilStopping(std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
    ++held_;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!stopping_ && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --held_;
  }
  // Handlers inside holdUntilStopping() now.
  std::size_t held() const { return held_; }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_ = "http";
  std::thread thread_;
  int port_ = -1;
  std::atomic<bool> stopping_{false};
  mutable std::atomic<std::size_t> held_{0};
};

}  // namespace engine::testing
