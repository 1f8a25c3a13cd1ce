#include "engine/network/Resolver.h"

#include <ares.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>

namespace engine {
namespace {

constexpr const char* kHostsVariable = "CARES_HOSTS";

// Adds one address unless it is there already; false for other families.
void add(Resolution& result, int family, const sockaddr* addr, socklen_t length) {
  if (family != AF_INET && family != AF_INET6) return;
  // NI_NUMERICHOST keeps an IPv6 scope ("fe80::1%eth0") that inet_ntop drops.
  char text[NI_MAXHOST] = {};
  if (::getnameinfo(addr, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) return;
  ResolvedAddress address{family == AF_INET6 ? AddressFamily::IPv6 : AddressFamily::IPv4, text};
  if (std::find(result.addresses.begin(), result.addresses.end(), address) == result.addresses.end())
    result.addresses.push_back(std::move(address));
}

void markEmpty(Resolution& result) {
  if (result.addresses.empty() && result.error.empty()) result.error = "no address for host";
}

// A numeric address needs no look-up; nothing when the host is a name.
std::optional<Resolution> numeric(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return std::nullopt;
  Resolution result;
  for (addrinfo* ai = list; ai; ai = ai->ai_next) add(result, ai->ai_family, ai->ai_addr, ai->ai_addrlen);
  ::freeaddrinfo(list);
  markEmpty(result);
  return result;
}

}  // namespace

bool Resolution::hasIPv6() const {
  return std::any_of(addresses.begin(), addresses.end(),
                     [](const ResolvedAddress& a) { return a.family == AddressFamily::IPv6; });
}

struct SystemResolver::Channel {
  ares_channel channel = nullptr;
  bool library = false;  // ares_library_init is counted: one cleanup each
  std::string error;     // why the channel could not be made

  explicit Channel(const Options& options) {
    if (int rc = ::ares_library_init(ARES_LIB_INIT_ALL); rc != ARES_SUCCESS) {
      error = ::ares_strerror(rc);
      return;
    }
    library = true;
    ares_options o{};
    int mask = 0;
    std::string lookups = options.hostsFile ? "fb" : "b";
    o.lookups = lookups.data();
    mask |= ARES_OPT_LOOKUPS;
    if (options.timeoutMs > 0) {
      o.timeout = options.timeoutMs;
      mask |= ARES_OPT_TIMEOUTMS;
    }
    if (options.tries > 0) {
      o.tries = options.tries;
      mask |= ARES_OPT_TRIES;
    }
    int rc = ::ares_init_options(&channel, &o, mask);
    if (rc == ARES_SUCCESS && !options.servers.empty())
      rc = ::ares_set_servers_ports_csv(channel, options.servers.c_str());
    if (rc != ARES_SUCCESS) error = ::ares_strerror(rc);
  }

  ~Channel() {
    // Hands every look-up still under way its end (ARES_EDESTRUCTION).
    if (channel) ::ares_destroy(channel);
    if (library) ::ares_library_cleanup();
  }

  bool usable() const { return error.empty(); }

  // Reads and writes whatever c-ares' sockets are ready for, without
  // waiting, and lets it count its time-outs.
  void process() {
    ares_socket_t socks[ARES_GETSOCK_MAXNUM];
    const int bits = ::ares_getsock(channel, socks, ARES_GETSOCK_MAXNUM);
    pollfd fds[ARES_GETSOCK_MAXNUM];
    nfds_t n = 0;
    for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
      short events = 0;
      if (ARES_GETSOCK_READABLE(bits, i)) events |= POLLIN;
      if (ARES_GETSOCK_WRITABLE(bits, i)) events |= POLLOUT;
      if (events) fds[n++] = pollfd{socks[i], events, 0};
    }
    bool handled = false;
    if (n > 0 && ::poll(fds, n, 0) > 0) {
      for (nfds_t i = 0; i < n; ++i) {
        if (!fds[i].revents) continue;
        const bool in = fds[i].revents & (POLLIN | POLLERR | POLLHUP);
        const bool out = fds[i].revents & POLLOUT;
        ::ares_process_fd(channel, in ? fds[i].fd : ARES_SOCKET_BAD, out ? fds[i].fd : ARES_SOCKET_BAD);
        handled = true;
      }
    }
    if (!handled) ::ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
  }
};

namespace {

struct Call {
  std::map<Resolver::Ticket, std::optional<Resolution>>* answers;
  Resolver::Ticket ticket;
};

void onAnswer(void* arg, int status, int /*timeouts*/, ares_addrinfo* info) {
  std::unique_ptr<Call> call(static_cast<Call*>(arg));
  Resolution result;
  if (status == ARES_SUCCESS && info) {
    for (ares_addrinfo_node* n = info->nodes; n; n = n->ai_next) add(result, n->ai_family, n->ai_addr, n->ai_addrlen);
  } else {
    result.error = ::ares_strerror(status);
  }
  if (info) ::ares_freeaddrinfo(info);
  markEmpty(result);
  // A cancelled look-up has no entry any more: its answer goes nowhere.
  auto it = call->answers->find(call->ticket);
  if (it != call->answers->end()) it->second = std::move(result);
}

}  // namespace

SystemResolver::SystemResolver() : SystemResolver(Options{}) {}

SystemResolver::SystemResolver(Options options) : options_(std::move(options)) {}

SystemResolver::~SystemResolver() {
  // The channel ends its look-ups into answers_, so it goes first.
  channel_.reset();
}

Resolver::Ticket SystemResolver::start(std::string_view host) {
  const Ticket ticket = next_++;
  const std::string name(host);
  auto& answer = answers_[ticket];
  if (name.empty() || name.find('\0') != std::string::npos) {
    answer = Resolution{{}, ::ares_strerror(ARES_ENONAME)};
    return ticket;
  }
  if ((answer = numeric(name))) return ticket;
  if (!channel_) channel_ = std::make_unique<Channel>(options_);
  if (!channel_->usable()) {
    answer = Resolution{{}, channel_->error};
    return ticket;
  }
  ares_addrinfo_hints hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // c-ares takes another hosts file only from its environment variable, and
  // reads the file inside this call: it is set for the call alone.
  std::optional<std::string> previous;
  const bool ownHosts = options_.hostsFile && !options_.hostsPath.empty();
  if (ownHosts) {
    hints.ai_flags |= ARES_AI_ENVHOSTS;
    if (const char* v = std::getenv(kHostsVariable)) previous = v;
    ::setenv(kHostsVariable, options_.hostsPath.c_str(), 1);
  }
  // The answer may come at once (the hosts file), inside this call.
  ::ares_getaddrinfo(channel_->channel, name.c_str(), nullptr, &hints, onAnswer, new Call{&answers_, ticket});
  if (ownHosts) {
    if (previous)
      ::setenv(kHostsVariable, previous->c_str(), 1);
    else
      ::unsetenv(kHostsVariable);
  }
  return ticket;
}

std::optional<Resolution> SystemResolver::poll(Ticket ticket) {
  auto it = answers_.find(ticket);
  if (it == answers_.end()) return Resolution{{}, "no such look-up"};
  if (!it->second && channel_ && channel_->usable()) channel_->process();
  if (!it->second) return std::nullopt;
  Resolution answer = std::move(*it->second);
  answers_.erase(it);
  return answer;
}

void SystemResolver::cancel(Ticket ticket) {
  // c-ares cancels only whole channels; the query runs out and is dropped.
  answers_.erase(ticket);
}

}  // namespace engine
