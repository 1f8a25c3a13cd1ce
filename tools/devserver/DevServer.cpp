/*
 * Runs scripted login, hall and game servers on loopback for tests. One thread polls all sockets,
 * cuts what arrives into frames, looks each message up in its endpoint's rules and turns the
 * matching rule into timed outputs, which it writes when they fall due. Other threads add rules,
 * push bytes and wait for messages; they share the rules, records and connections with that thread
 * under one mutex, which is released while it polls, and wake it through an eventfd. Outputs are
 * sent only between start() and stop().
 */
#include "tools/devserver/DevServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "tools/devserver/Fields.h"

namespace devserver {

// One step of a rule. The kind decides which fields count: ms is the length of a Delay but the gap
// between Pieces, result belongs to Scene, and answering to Computed.
struct Action {
  enum class Kind { Frame, Scene, Pieces, Raw, Delay, Close, Silent, Computed } kind;
  std::string name;
  Fields fields;
  std::string raw;
  int ms = 0;
  int result = 0;
  std::vector<std::size_t> cuts;
  Answering answering;
};

struct Rule {
  enum Kind { Message = 0, Scene = 1, Connect = 2 };
  int kind = Message;
  std::string name;
  bool once = false;
  bool used = false;
  std::vector<Action> actions;
};

struct DevServer::Connection {
  int number = 0;
  int fd = -1;
  Endpoint* endpoint = nullptr;
  std::string inbox;
  std::unique_ptr<hall::PacketBuffer> codec;
  // Ordered by due time, then by a running number, so outputs with the same due time leave in the
  // order they were queued.
  std::map<std::pair<double, std::uint64_t>, Output> outbox;
  // Due bytes the client's kernel has no room for yet, written as it reads;
  // the server thread never blocks on a slow client while it holds the lock.
  std::string pending;
  // Set when a Close falls due; outputs still in the outbox are then dropped, while the pending
  // bytes are written first.
  bool closeAfterPending = false;
  bool closed = false;
};

namespace {

constexpr std::uint32_t kMaxFrame = 16u * 1024 * 1024;
constexpr std::string_view kRelayRequest = "CS_C2H_HandleMsg_Req";
constexpr std::string_view kRelayAnswer = "CS_H2C_HandleMsg_Ack";

Fields fixed(engine::Value fields) {
  return [fields = std::move(fields)](const Received&) { return fields; };
}

// Built byte by byte, which makes it independent of the host's byte order and of alignment: 4A 00
// 00 00 gives 74. The unsigned bytes keep values from 0x80 up from being sign-extended.
std::uint32_t le32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 | std::uint32_t(u[3]) << 24;
}

// Writes what the socket takes now; false when the connection failed.
bool writeSome(int fd, std::string& bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a write to a client that has gone fail with an error; otherwise SIGPIPE
    // could end the whole process.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full socket buffer is no failure: the rest stays in bytes for a later POLLOUT.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

// Port 0 lets the kernel choose a free port; getsockname then tells which one, and bound passes it
// on. On failure it returns -1, leaves bound alone and fills error.
int listenOn(std::uint16_t port, std::uint16_t& bound, std::string& error) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  bound = ntohs(a.sin_port);
  return fd;
}

const char* roleName(Endpoint::Role role) {
  switch (role) {
    case Endpoint::Role::Login: return "login";
    case Endpoint::Role::Hall: return "hall";
    case Endpoint::Role::Game: return "game";
  }
  return "?";
}

}  // namespace

// --- Responder ---------------------------------------------------------

Responder& Responder::reply(std::string name, engine::Value fields) { return reply(std::move(name), fixed(std::move(fields))); }

// The steps run in the order they are added. The lock is needed because the rule is already in the
// endpoint's list, where the server thread may be reading it.
Responder& Responder::reply(std::string name, Fields fields) {
  std::lock_guard lock(server_.mutex_);
  rule_.actions.push_back({Action::Kind::Frame, std::move(name), std::move(fields), {}, 0, 0, {}});
  return *this;
}

Responder& Responder::replyScene(std::string name, engine::Value fields, int result) {
  std::lock_guard lock(server_.mutex_);
  rule_.actions.push_back({Action::Kind::Scene, std::move(name), fixed(std::move(fields)), {}, 0, result, {}});
  return *this;
}

// The cuts are byte offsets into the whole encoded frame, its length field included, so a cut
// below 4 splits the length itself.
Responder& Responder::pieces(std::string name, engine::Value fields, std::vector<std::size_t> cuts, int gapMs) {
  std::lock_guard lock(server_.mutex_);
  rule_.actions.push_back({Action::Kind::Pieces, std::move(name), fixed(std::move(fields)), {}, gapMs, 0, std::move(cuts)});
  return *this;
}

Responder& Responder::answer(Answering answering) {
  std::lock_guard lock(server_.mutex_);
  Action a{Action::Kind::Computed, {}, {}, {}, 0, 0, {}};
  a.answering = std::move(answering);
  rule_.actions.push_back(std::move(a));
  return *this;
}

Responder& Responder::raw(std::string bytes) {
  std::lock_guard lock(server_.mutex_);
  rule_.actions.push_back({Action::Kind::Raw, {}, {}, std::move(bytes), 0, 0, {}});
  return *this;
}

Responder& Responder::delay(int ms) {
  std::lock_guard lock(server_.mutex_);
  rule_.actions.push_back({Action::Kind::Delay, {}, {}, {}, ms, 0, {}});
  return *this;
}

Responder& Responder::close() {
  std::lock_guard lock(server_.mutex_);
  rule_.actions.push_back({Action::Kind::Close, {}, {}, {}, 0, 0, {}});
  return *this;
}

Responder& Responder::goSilent() {
  std::lock_guard lock(server_.mutex_);
  rule_.actions.push_back({Action::Kind::Silent, {}, {}, {}, 0, 0, {}});
  return *this;
}

// Holds for the whole rule, wherever it stands in the chain.
Responder& Responder::once() {
  std::lock_guard lock(server_.mutex_);
  rule_.once = true;
  return *this;
}

// --- Endpoint ----------------------------------------------------------

Endpoint::Endpoint(DevServer& server, Role role) : server_(server), role_(role) {}
Endpoint::~Endpoint() = default;

// New rules go to the front and the search starts there, so the newest match wins. The unique_ptr
// keeps the Rule in place for the Responder, which holds a reference to it; clearRules() ends the
// life of that Rule.
Responder Endpoint::add(std::string name, int kind) {
  std::lock_guard lock(server_.mutex_);
  auto rule = std::make_unique<Rule>();
  rule->kind = kind;
  rule->name = std::move(name);
  rules_.push_front(std::move(rule));
  return Responder(server_, *rules_.front());
}

Responder Endpoint::on(std::string name) { return add(std::move(name), Rule::Message); }
Responder Endpoint::onScene(std::string innerName) { return add(std::move(innerName), Rule::Scene); }
Responder Endpoint::onConnect() { return add({}, Rule::Connect); }

// Outputs already queued still go out, since run() turned them into bytes, and a silent endpoint
// stays silent.
void Endpoint::clearRules() {
  std::lock_guard lock(server_.mutex_);
  rules_.clear();
}

void Endpoint::push(std::string_view name, const engine::Value& fields) { sendRaw(server_.frame(name, fields)); }

void Endpoint::pushPieces(std::string_view name, const engine::Value& fields, std::vector<std::size_t> cuts,
                          int gapMs) {
  // A rule that is never installed is enough: run() queues finished bytes at once and keeps
  // nothing of it. The trigger can be empty because fixed() ignores it.
  Rule rule;
  rule.actions.push_back({Action::Kind::Pieces, std::string(name), fixed(fields), {}, gapMs, 0, std::move(cuts)});
  std::lock_guard lock(server_.mutex_);
  for (auto& [n, c] : server_.connections_)
    if (c->endpoint == this) server_.run(*c, rule, {});
  server_.wake();
}

void Endpoint::sendRaw(std::string bytes) {
  std::lock_guard lock(server_.mutex_);
  for (auto& [n, c] : server_.connections_)
    if (c->endpoint == this) server_.queue(*c, server_.now(), {bytes, DevServer::Output::Kind::Bytes});
  // Without the wake the thread could sit in poll() for up to 200 ms before it noticed the new
  // output.
  server_.wake();
}

// The close is queued like other output: what was due before it goes out first, and answers with a
// later due time are lost.
void Endpoint::closeAll() {
  std::lock_guard lock(server_.mutex_);
  for (auto& [n, c] : server_.connections_)
    if (c->endpoint == this) server_.queue(*c, server_.now(), {{}, DevServer::Output::Kind::Close});
  server_.wake();
}

// Silence stops the answers to messages, not their recording; connect rules, queued outputs and
// pushes still go out.
void Endpoint::setSilent(bool silent) {
  std::lock_guard lock(server_.mutex_);
  silent_ = silent;
}

std::vector<Received> Endpoint::received() const {
  std::lock_guard lock(server_.mutex_);
  return received_;
}

std::vector<Received> Endpoint::receivedScene() const {
  std::lock_guard lock(server_.mutex_);
  return receivedScene_;
}

// Messages that came before the call count too. nth starts at 0, so nth = 1 is the second one with
// this name; the result is nullopt if it does not come in time.
std::optional<Received> Endpoint::waitIn(const std::vector<Received>& list, std::string_view name, int timeoutMs,
                                         std::size_t nth) const {
  std::unique_lock lock(server_.mutex_);
  std::optional<Received> found;
  server_.changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    std::size_t seen = 0;
    for (const auto& r : list)
      if (r.name == name && seen++ == nth) {
        found = r;
        return true;
      }
    return false;
  });
  return found;
}

std::optional<Received> Endpoint::waitFor(std::string_view name, int timeoutMs, std::size_t nth) const {
  return waitIn(received_, name, timeoutMs, nth);
}

std::optional<Received> Endpoint::waitForScene(std::string_view name, int timeoutMs, std::size_t nth) const {
  return waitIn(receivedScene_, name, timeoutMs, nth);
}

int Endpoint::accepted() const {
  std::lock_guard lock(server_.mutex_);
  return accepted_;
}

int Endpoint::connected() const {
  std::lock_guard lock(server_.mutex_);
  return static_cast<int>(std::count_if(server_.connections_.begin(), server_.connections_.end(),
                                        [this](const auto& c) { return c.second->endpoint == this; }));
}

// Waits for at least n, so it cannot tell when clients have gone: with n = 0 it returns at once.
bool Endpoint::waitForConnected(int n, int timeoutMs) const {
  std::unique_lock lock(server_.mutex_);
  return server_.changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return std::count_if(server_.connections_.begin(), server_.connections_.end(),
                         [this](const auto& c) { return c.second->endpoint == this; }) >= n;
  });
}

bool Endpoint::waitForAccepted(int n, int timeoutMs) const {
  std::unique_lock lock(server_.mutex_);
  return server_.changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return accepted_ >= n; });
}

// --- DevServer ---------------------------------------------------------

DevServer::DevServer(const hall::Protocol& protocol, Options options)
    : protocol_(protocol), options_(std::move(options)) {
  // start() pairs this order with its ports by index: login, hall, game.
  for (auto role : {Endpoint::Role::Login, Endpoint::Role::Hall, Endpoint::Role::Game})
    endpoints_.push_back(std::unique_ptr<Endpoint>(new Endpoint(*this, role)));
  if (options_.defaultWorld) installDefaultWorld();
}

DevServer::~DevServer() { stop(); }

// Installed before any script, so a test's own rule for the same message is found first.
void DevServer::installDefaultWorld() {
  // The heartbeat answer: without it a client drops the hall after three
  // beats.
  hall().on("CS_C2H_PingReq").reply("CS_H2C_PingAck", [](const Received&) {
    return engine::Value::record({{"m_nTimestamp", static_cast<std::int64_t>(std::time(nullptr))}});
  });
}

bool DevServer::start() {
  std::uint16_t ports[] = {options_.loginPort, options_.hallPort, options_.gamePort};
  for (std::size_t i = 0; i < endpoints_.size(); ++i) {
    endpoints_[i]->listenFd_ = listenOn(ports[i], endpoints_[i]->port_, error_);
    if (endpoints_[i]->listenFd_ < 0) {
      stop();
      return false;
    }
    say(std::string(roleName(endpoints_[i]->role_)) + " 127.0.0.1:" + std::to_string(endpoints_[i]->port_));
  }
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  running_ = true;
  thread_ = std::thread([this] { loop(); });
  return true;
}

void DevServer::stop() {
  {
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  wake();
  // Joined with the mutex released, because the thread needs it to come out of poll() and see that
  // running_ is false. After the join nobody else polls the sockets, and they can be closed;
  // resetting the descriptors to -1 lets stop() run a second time.
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  for (auto& [n, c] : connections_)
    if (c->fd >= 0) ::close(c->fd);
  connections_.clear();
  for (auto& e : endpoints_)
    if (e->listenFd_ >= 0) {
      ::close(e->listenFd_);
      e->listenFd_ = -1;
    }
  if (wakeFd_ >= 0) ::close(wakeFd_);
  wakeFd_ = -1;
}

void DevServer::wake() {
  if (wakeFd_ < 0) return;
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

double DevServer::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void DevServer::say(const std::string& line) const {
  if (options_.log) options_.log(line);
}

// A codec per call needs no lock, and push() holds none here. A message that cannot be encoded is
// logged and becomes an empty string, which sends nothing.
std::string DevServer::frame(std::string_view name, const engine::Value& fields) const {
  hall::PacketBuffer codec(protocol_);
  auto bytes = codec.createPacket(name, valuesFor(protocol_, name, fields));
  if (!bytes) say("cannot encode " + std::string(name));
  return bytes.value_or(std::string());
}

std::string DevServer::relayBody(std::string_view name, const engine::Value& fields) const {
  hall::PacketBuffer codec(protocol_);
  auto body = codec.makePacket(name, valuesFor(protocol_, name, fields), false);
  if (!body) say("cannot encode " + std::string(name));
  return body.value_or(std::string());
}

std::vector<hall::DecodedMessage> DevServer::parseRelay(std::string_view bytes) const {
  hall::PacketBuffer::Options quiet;
  quiet.quiet = true;
  return hall::PacketBuffer(protocol_, quiet).parseByteStringPackets(bytes);
}

// The request must be the relay envelope: its game id and service type are copied into the answer,
// so 101 and 2 come back as 101 and 2. A scene message that cannot be encoded gives an empty
// frame, not a relay answer without content.
std::string DevServer::sceneFrame(const Received& request, std::string_view name, const engine::Value& fields,
                                  int result) const {
  std::string body = relayBody(name, fields);
  if (body.empty()) return {};
  const engine::Value& envelope = request.msgs;
  return frame(kRelayAnswer, engine::Value::record({{"m_gameAtomTypeId", envelope.getInt("m_gameAtomTypeId")},
                                                    {"m_serviceType", envelope.getInt("m_serviceType")},
                                                    {"m_result", result},
                                                    {"m_message", std::move(body)},
                                                    {"m_protoType", 0}}));
}

void DevServer::loop() {
  std::unique_lock lock(mutex_);
  while (running_) {
    // The layout is fixed: the wake descriptor at 0, then the endpoints, then the connections.
    // With three endpoints, connection i of order is at 4 + i. Connections accepted in this round
    // are in neither list and are polled from the next one.
    std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}};
    for (auto& e : endpoints_) fds.push_back({e->listenFd_, POLLIN, 0});
    // These pointers outlive the unlocked poll because connections are added and erased only by
    // this thread, or by stop() after the join.
    std::vector<Connection*> order;
    double next = now() + 0.2;
    for (auto& [n, c] : connections_) {
      fds.push_back({c->fd, static_cast<short>(c->pending.empty() ? POLLIN : POLLIN | POLLOUT), 0});
      order.push_back(c.get());
      if (!c->outbox.empty()) next = std::min(next, c->outbox.begin()->first.first);
    }
    // Rounded up so that poll() does not return just before the due time and spin: 0.4 ms left
    // becomes 1, not 0. A negative value would wait without limit, hence the max.
    int timeoutMs = std::max(0, static_cast<int>(std::ceil((next - now()) * 1000)));
    lock.unlock();
    ::poll(fds.data(), fds.size(), timeoutMs);
    lock.lock();
    if (!running_) break;
    if (fds[0].revents & POLLIN) {
      std::uint64_t drained;
      [[maybe_unused]] ssize_t n = ::read(wakeFd_, &drained, sizeof drained);
    }
    for (std::size_t i = 0; i < endpoints_.size(); ++i)
      if (fds[1 + i].revents & POLLIN) acceptOn(*endpoints_[i]);
    for (std::size_t i = 0; i < order.size(); ++i) {
      const short revents = fds[1 + endpoints_.size() + i].revents;
      if (revents & POLLOUT) writePending(*order[i]);
      if (revents & (POLLIN | POLLHUP | POLLERR)) readFrom(*order[i]);
    }
    flushDue(now());
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (it->second->closed) {
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
    changed_.notify_all();  // waitIdle checks again after every round
  }
}

// Idle means that the thread has nothing to do and nothing is on its way in: no queued output,
// even one due later, and no event that a poll without waiting would report, an unread wake
// included. Needs the mutex.
bool DevServer::idleLocked() const {
  std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}};
  for (const auto& e : endpoints_) fds.push_back({e->listenFd_, POLLIN, 0});
  for (const auto& [n, c] : connections_) {
    if (c->closed || !c->outbox.empty()) return false;
    // The kernel may hold written bytes back for a moment (autocorking):
    // they are on their way only once they have left this socket.
    int unsent = 0;
    if (::ioctl(c->fd, SIOCOUTQNSD, &unsent) == 0 && unsent > 0) return false;
    // Pending bytes wait for the client to read, unless it already made room.
    fds.push_back({c->fd, static_cast<short>(c->pending.empty() ? POLLIN : POLLIN | POLLOUT), 0});
  }
  return ::poll(fds.data(), fds.size(), 0) == 0;
}

bool DevServer::waitIdle(int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock lock(mutex_);
  // Every round of the loop notifies; the slices catch what the kernel does
  // on its own (bytes leaving a socket).
  while (running_ && !idleLocked()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    changed_.wait_for(lock, std::chrono::milliseconds(1));
  }
  return true;
}

void DevServer::acceptOn(Endpoint& endpoint) {
  int fd = ::accept4(endpoint.listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  auto c = std::make_unique<Connection>();
  c->number = nextConnection_++;
  c->fd = fd;
  c->endpoint = &endpoint;
  hall::PacketBuffer::Options quiet;
  quiet.traceIds = false;
  quiet.quiet = true;
  c->codec = std::make_unique<hall::PacketBuffer>(protocol_, quiet);
  Connection& ref = *c;
  connections_[c->number] = std::move(c);
  ++endpoint.accepted_;
  say(std::string(roleName(endpoint.role_)) + " accepted connection " + std::to_string(ref.number));
  changed_.notify_all();
  // All connect rules run, newest first, unlike messages, where the first match ends the search.
  // Their trigger carries only the connection number.
  for (const auto& rule : endpoint.rules_)
    if (rule->kind == Rule::Connect && !(rule->once && rule->used)) {
      rule->used = true;
      run(ref, *rule, Received{{}, {}, {}, ref.number});
    }
}

void DevServer::readFrom(Connection& c) {
  if (c.closed) return;
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n > 0) {
      c.inbox.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // The end of the stream closes the connection, but frames already in the inbox are still cut
    // and recorded below; answers to them are not sent.
    closeConnection(c);
    break;
  }
  std::size_t pos = 0;
  while (c.inbox.size() - pos >= 4) {
    std::uint32_t n = le32(c.inbox.data() + pos);
    // Past a bad length there is no way to find the next frame, so the connection ends.
    if (n < 4 || n > kMaxFrame) {
      say("bad frame length " + std::to_string(n) + "; closing connection " + std::to_string(c.number));
      closeConnection(c);
      return;
    }
    // A part of a frame waits for more bytes: with 50 of 78 bytes there, 46 follow the length but
    // 74 are needed. The subtraction cannot wrap, as the loop condition ensures four bytes.
    if (c.inbox.size() - pos - 4 < n) break;
    std::string frame = c.inbox.substr(pos, 4 + n);
    pos += 4 + n;
    auto parsed = c.codec->parsePackets(frame);
    if (parsed.messages.empty()) {
      handle(c, Received{{}, {}, std::move(frame), c.number});
      continue;
    }
    for (auto& m : parsed.messages) handle(c, Received{std::move(m.id), std::move(m.msgs), frame, c.number});
  }
  c.inbox.erase(0, pos);
}

// Records first, then answers, which lets tests wait for a message no rule matches. A relay
// request can be answered twice: each inner message by a scene rule, and the request itself by a
// message rule.
void DevServer::handle(Connection& c, Received message) {
  Endpoint& ep = *c.endpoint;
  say(std::string(roleName(ep.role_)) + " <- " + (message.name.empty() ? "(unknown id)" : message.name));
  ep.received_.push_back(message);
  changed_.notify_all();
  const Rule* match = nullptr;
  Received trigger = message;
  if (ep.role_ == Endpoint::Role::Hall && message.name == kRelayRequest) {
    std::string body = message.msgs.getString("m_message");
    for (auto& inner : c.codec->parseByteStringPackets(body)) {
      Received scene{inner.id, inner.msgs, body, c.number};
      ep.receivedScene_.push_back(scene);
      changed_.notify_all();
      say("hall scene <- " + inner.id);
      // The search is skipped but not the loop: the other inner messages must still be recorded.
      if (ep.silent_) continue;
      for (const auto& rule : ep.rules_)
        if (rule->kind == Rule::Scene && rule->name == inner.id && !(rule->once && rule->used)) {
          rule->used = true;
          // Scene answers are addressed like the relay request.
          run(c, *rule, message);
          break;
        }
    }
  }
  if (ep.silent_) return;
  for (const auto& rule : ep.rules_)
    if (rule->kind == Rule::Message && rule->name == message.name && !(rule->once && rule->used)) {
      match = rule.get();
      rule->used = true;
      break;
    }
  if (match) run(c, *match, trigger);
}

// The running due time is at: reply, delay(50), close queues the frame for now and the close for
// 50 ms later. Field callbacks are called here, not when due, so a delayed answer holds values of
// the moment of the request. They run with the mutex held, and a slow one holds up the waiting
// threads too.
void DevServer::run(Connection& c, const Rule& rule, const Received& trigger) {
  double at = now();
  for (const Action& a : rule.actions) {
    switch (a.kind) {
      case Action::Kind::Delay:
        at += a.ms / 1000.0;
        break;
      case Action::Kind::Frame:
        queue(c, at, {frame(a.name, a.fields(trigger)), Output::Kind::Bytes});
        break;
      case Action::Kind::Scene:
        queue(c, at, {sceneFrame(trigger, a.name, a.fields(trigger), a.result), Output::Kind::Bytes});
        break;
      case Action::Kind::Pieces: {
        std::string whole = frame(a.name, a.fields(trigger));
        std::size_t from = 0;
        // A 78 byte frame with cuts {10, 4} and a gap of 20 ms goes out as 4, 6 and 68 bytes at 0,
        // 20 and 40 ms.
        std::vector<std::size_t> cuts = a.cuts;
        std::sort(cuts.begin(), cuts.end());
        cuts.push_back(whole.size());
        for (std::size_t i = 0; i < cuts.size(); ++i) {
          std::size_t to = std::min(cuts[i], whole.size());
          // Skips cuts at 0, repeated cuts and, after one beyond the end was clipped, the closing
          // entry.
          if (to <= from) continue;
          if (from > 0) at += a.ms / 1000.0;
          queue(c, at, {whole.substr(from, to - from), Output::Kind::Bytes});
          from = to;
        }
        break;
      }
      case Action::Kind::Raw:
        queue(c, at, {a.raw, Output::Kind::Bytes});
        break;
      case Action::Kind::Computed: {
        Answer answer = a.answering(trigger);
        std::string bytes;
        for (const auto& [name, fields] : answer.frames) bytes += frame(name, fields);
        if (!bytes.empty()) queue(c, at, {std::move(bytes), Output::Kind::Bytes});
        if (answer.close) queue(c, at, {{}, Output::Kind::Close});
        break;
      }
      case Action::Kind::Close:
        queue(c, at, {{}, Output::Kind::Close});
        break;
      case Action::Kind::Silent:
        // Queued rather than set at once, so that silence begins only after the delays before it;
        // it then covers the whole endpoint, not one connection.
        queue(c, at, {{}, Output::Kind::Silent});
        break;
    }
  }
}

// Only stores the output; a caller on another thread must wake the loop afterwards.
void DevServer::queue(Connection& c, double due, Output output) {
  c.outbox.emplace(std::make_pair(due, nextSeq_++), std::move(output));
}

void DevServer::flushDue(double t) {
  for (auto& [n, c] : connections_) {
    while (!c->closed && !c->closeAfterPending && !c->outbox.empty() && c->outbox.begin()->first.first <= t) {
      Output out = std::move(c->outbox.begin()->second);
      c->outbox.erase(c->outbox.begin());
      switch (out.kind) {
        case Output::Kind::Bytes:
          // Appended behind bytes the socket has not yet taken, which keeps the stream in order.
          c->pending += out.bytes;
          writePending(*c);
          break;
        case Output::Kind::Close:
          c->closeAfterPending = true;
          writePending(*c);
          break;
        case Output::Kind::Silent:
          c->endpoint->silent_ = true;
          break;
      }
    }
  }
}

void DevServer::writePending(Connection& c) {
  if (c.closed) return;
  if (!writeSome(c.fd, c.pending)) {
    closeConnection(c);
    return;
  }
  // The close waits until the last pending byte is written, possibly some rounds later when
  // POLLOUT comes.
  if (c.pending.empty() && c.closeAfterPending) closeConnection(c);
}

// Only marks the connection; the loop erases it at the end of the round, as callers still use the
// reference. Clearing the outbox also drops delayed answers. The fd of -1 keeps stop() from
// closing the number again, which may belong to another socket by then.
void DevServer::closeConnection(Connection& c) {
  if (c.closed) return;
  say(std::string(roleName(c.endpoint->role_)) + " closes connection " + std::to_string(c.number));
  ::close(c.fd);
  c.fd = -1;
  c.closed = true;
  c.outbox.clear();
  c.pending.clear();
}

}  // namespace devserver
