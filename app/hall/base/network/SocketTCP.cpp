/*
 * Drives one connection through look-up, connect and polling, each waiting step being a repeating
 * timer that the step before it starts. connect() clears the last attempt and resolves the name
 * unless an address is already picked; startConnect() then repeats tryConnect() until it succeeds
 * or time runs out, and onConnected() hands over to onPollTick(). A lost, failed or shut-down
 * connection passes through close(), which stops these timers, and isConnected_ then decides
 * between CLOSED and CONNECT_FAILURE. The counter closes_ tells code that raised an event whether
 * a listener closed the socket meanwhile.
 */
#include "app/hall/base/network/SocketTCP.h"

#include <cstring>

#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

constexpr int kLookUpTries = 3;
// Tick lengths added up in floating point can end a hair below the limit; this margin keeps that
// from costing one more tick.
constexpr double kEpsilon = 1e-9;

engine::ResolvedAddress addressOf(const std::string& ip) {
  return {ip.find(':') == std::string::npos ? engine::AddressFamily::IPv4 : engine::AddressFamily::IPv6, ip};
}

}  // namespace

std::shared_ptr<SocketTCP> SocketTCP::create(NetworkEnv& env, std::string host, std::uint16_t port,
                                             bool retryConnect) {
  return std::shared_ptr<SocketTCP>(new SocketTCP(env, std::move(host), port, retryConnect));
}

SocketTCP::SocketTCP(NetworkEnv& env, std::string host, std::uint16_t port, bool retryConnect)
    : env_(env), host_(std::move(host)), port_(port), isRetryConnect_(retryConnect) {
  engine::log::print("SocketTCP:ctor");
}

SocketTCP::~SocketTCP() {
  stopTimers();
  env_.scheduler.unschedule(reconnectTimer_);
}

void SocketTCP::addEventListener(std::string_view eventName, Listener listener) {
  auto it = listeners_.find(eventName);
  if (it == listeners_.end()) it = listeners_.emplace(std::string(eventName), std::vector<Listener>{}).first;
  it->second.push_back(std::move(listener));
}

bool SocketTCP::raise(std::string_view eventName, std::string_view data) {
  // A counter rather than a flag: close() raises it by one, so 4 before and 5 after means a
  // listener closed the socket, even if it has connected again since.
  std::uint64_t closes = closes_;
  auto it = listeners_.find(eventName);
  if (it != listeners_.end()) {
    // A listener may add listeners; call the ones there now.
    auto listeners = it->second;
    SocketTCPEvent event{eventName, data, *this};
    for (const auto& listener : listeners) listener(event);
  }
  return closes == closes_;
}

engine::TimerHandle SocketTCP::every(double interval, std::function<void()> fn) {
  engine::Scheduler::Request request;
  request.fn = [fn = std::move(fn)](float) { fn(); };
  request.interval = interval;
  // Needs a shared_ptr owner, which create() provides; in the constructor this pointer would still
  // be empty.
  request.owner = weak_from_this();
  return env_.scheduler.add(std::move(request));
}

// Leaves reconnectTimer_ alone; connect() and the destructor unschedule that one themselves.
void SocketTCP::stopTimers() {
  env_.scheduler.unschedule(pollTimer_);
  env_.scheduler.unschedule(connectTimer_);
  env_.scheduler.unschedule(lookUpTimer_);
  pollTimer_ = connectTimer_ = lookUpTimer_ = {};
  if (lookUp_) env_.resolver.cancel(lookUp_);
  lookUp_ = 0;
}

void SocketTCP::connect(std::string host, std::uint16_t port, bool retryConnect) {
  host_ = std::move(host);
  port_ = port;
  isRetryConnect_ = retryConnect;
  connect();
}

void SocketTCP::connect() {
  if (host_.empty() || port_ == 0) {
    engine::log::error(name_, "Host and port are necessary!");
    return;
  }
  stopTimers();
  env_.scheduler.unschedule(reconnectTimer_);
  reconnectTimer_ = {};
  tcp_.close();
  backlog_.clear();
  shutdownPending_ = false;
  holdReads_ = false;
  // The earlier connection, if any, is gone with its socket.
  isConnected_ = false;
  // Only onConnectTick() adds to this, so time spent on the look-up does not shorten the connect
  // time-out.
  waitConnect_ = 0;
  if (ipaddr_.empty()) {
    lookUpTries_ = 0;
    // The look-up runs beside the frame loop; the connect starts when it ends.
    if (!lookUp()) return;
  }
  startConnect();
}

void SocketTCP::startConnect() {
  engine::log::print("SocketTCP:_connect():", ipaddr_);
  if (tryConnect()) {
    onConnected();
    return;
  }
  connectTimer_ = every(env_.timings.tick, [this] { onConnectTick(); });
}

// Polls right after starting, so an answer that is ready at once is used within the same call and
// connect() can go straight on. A failed answer loops into the next try; otherwise a timer takes
// over the waiting.
bool SocketTCP::lookUp() {
  for (;;) {
    lookUp_ = env_.resolver.start(host_);
    std::optional<engine::Resolution> answer = env_.resolver.poll(lookUp_);
    if (!answer) {
      lookUpTimer_ = every(env_.timings.tick, [this] { onLookUpTick(); });
      return false;
    }
    lookUp_ = 0;
    if (lookUpEnded(std::move(*answer))) return true;
  }
}

void SocketTCP::onLookUpTick() {
  std::optional<engine::Resolution> answer = env_.resolver.poll(lookUp_);
  if (!answer) return;
  lookUp_ = 0;
  // Must go before lookUpEnded() and lookUp(), since the next try may store a new timer in the
  // same field.
  env_.scheduler.unschedule(lookUpTimer_);
  lookUpTimer_ = {};
  // Leaves only when another look-up is now waiting. If the remaining tries all ended inside
  // lookUp(), the connect starts here, with or without an address.
  if (!lookUpEnded(std::move(*answer)) && !lookUp()) return;
  startConnect();
}

bool SocketTCP::lookUpEnded(engine::Resolution answer) {
  if (!answer.ok()) {
    engine::log::print("err = ", answer.error);
    // Failures 1 and 2 return false for another try; the third falls through to the report and the
    // fallback.
    if (++lookUpTries_ < kLookUpTries) return false;
    env_.reportException("DNS failed", "err:" + answer.error + "\nip:" + env_.getPhoneIP() + "\nSocketTCP:connect " +
                                           host_ + "\n" + engine::backtraceText());
    if (host_ == env_.loginHost)
      for (const auto& ip : env_.loginFallbackAddresses) answer.addresses.push_back(addressOf(ip));
  }
  if (answer.addresses.empty()) return true;
  // The pick is made once; later connects of this socket reuse it.
  std::size_t n = answer.addresses.size();
  // The cast comes before the modulo, so the index stays within 0 to n - 1; n is not zero after
  // the check above. With three addresses, 100 picks index 1.
  ipaddr_ = answer.addresses[static_cast<std::size_t>(env_.random()) % n].ip;
  return true;
}

bool SocketTCP::tryConnect() {
  const std::string& target = ipaddr_.empty() ? host_ : ipaddr_;
  // A socket still connecting is only polled; one that is Closed gets a new connect, so a refused
  // attempt can be repeated on later ticks.
  if (tcp_.state() == engine::TcpSocket::State::Closed) {
    if (int err = tcp_.connect(target, port_); err != 0) {
      // A host name that found no address lands here on every try and ends
      // in the connect time-out.
      engine::log::print("SocketTCP._connect:", "nil", std::strerror(err));
      return false;
    }
  }
  auto events = tcp_.poll();
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == engine::SocketEvent::Kind::Connected) {
      engine::log::print("SocketTCP._connect:", 1, "already connected");
      // Data or an end read in the same poll as Connected must not be lost: with Connected at
      // index 0 and Data at 1, the Data waits here for the first onPollTick().
      backlog_.assign(events.begin() + static_cast<std::ptrdiff_t>(i) + 1, events.end());
      return true;
    }
    if (events[i].kind == engine::SocketEvent::Kind::ConnectFailed)
      engine::log::print("SocketTCP._connect:", "nil", std::strerror(events[i].error));
  }
  return false;
}

void SocketTCP::onConnectTick() {
  if (isConnected_) return;
  waitConnect_ += env_.timings.tick;
  if (waitConnect_ + kEpsilon >= env_.timings.connectFailTimeout) {
    waitConnect_ = 0;
    close();
    raise(EVENT_CONNECT_FAILURE);
    return;
  }
  if (tryConnect()) onConnected();
}

void SocketTCP::onConnected() {
  isConnected_ = true;
  env_.scheduler.unschedule(connectTimer_);
  connectTimer_ = {};
  // isConnected_ is already set, so a listener can send from here. If it closes the socket
  // instead, no poll timer may start.
  if (!raise(EVENT_CONNECTED)) return;
  pollTimer_ = every(env_.timings.tick, [this] { onPollTick(); });
}

void SocketTCP::onPollTick() {
  if (shutdownPending_) {
    onEnded();
    return;
  }
  std::vector<engine::SocketEvent> events = std::move(backlog_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  backlog_.clear();
  // What the listener holds goes out before anything read later.
  const bool held = holdReads_;
  if (held && !raise(EVENT_DATA)) return;
  // Uses the value from before the raise: a listener that has just released the hold gets new
  // reads from the next poll on.
  for (auto& e : tcp_.poll(!held)) events.push_back(std::move(e));
  for (const auto& e : events) {
    switch (e.kind) {
      case engine::SocketEvent::Kind::Data:
        if (!raise(EVENT_DATA, e.data)) return;
        break;
      case engine::SocketEvent::Kind::Connected:
        break;
      case engine::SocketEvent::Kind::PeerClosed:
      case engine::SocketEvent::Kind::Error:
      case engine::SocketEvent::Kind::ConnectFailed:
        onEnded();
        return;
    }
  }
}

void SocketTCP::onEnded() {
  close();
  // close() leaves isConnected_ as it was, so this still tells a lost connection from a failed
  // attempt or a disconnect(). Only a lost one reaches the reconnect below.
  if (!isConnected_) {
    raise(EVENT_CONNECT_FAILURE);
    return;
  }
  isConnected_ = false;
  engine::log::print(name_ + "._onDisConnect");
  raise(EVENT_CLOSED);
  if (isRetryConnect_) {
    env_.scheduler.unschedule(reconnectTimer_);
    engine::Scheduler::Request request;
    request.fn = [this](float) {
      reconnectTimer_ = {};
      engine::log::print(name_ + "._reconnect");
      connect();
    };
    request.delay = env_.timings.reconnectDelay;
    request.count = 1;
    request.owner = weak_from_this();
    reconnectTimer_ = env_.scheduler.add(std::move(request));
  }
}

std::optional<std::size_t> SocketTCP::send(std::string_view bytes) {
  if (!isConnected_) {
    engine::log::error(name_ + " is not connected.");
    return std::nullopt;
  }
  if (int err = tcp_.send(bytes); err != 0) {
    engine::log::print("SocketTCP:send", std::strerror(err));
    return std::nullopt;
  }
  return bytes.size();
}

void SocketTCP::close() {
  tcp_.close();
  backlog_.clear();
  shutdownPending_ = false;
  holdReads_ = false;
  stopTimers();
  // Counted before the raise, and after the state is reset, so a CLOSE listener finds the socket
  // already cleared.
  ++closes_;
  raise(EVENT_CLOSE);
}

void SocketTCP::disconnect() {
  // Cleared now so that the onEnded() of the next poll takes the CONNECT_FAILURE branch. The poll
  // timer keeps running to get there.
  isConnected_ = false;
  tcp_.shutdown();
  shutdownPending_ = true;
  isRetryConnect_ = false;
  raise(EVENT_CLOSED);
}

void SocketTCP::drop(std::string_view reason) {
  engine::log::error(name_, "connection dropped:", reason);
  onEnded();
}

}  // namespace hall
