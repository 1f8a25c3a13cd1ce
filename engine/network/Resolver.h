#pragma once
// Host-name look-up without blocking the frame loop: start() begins a
// look-up and poll() is asked from the frame loop until it has the answer.
// The program passes one Resolver to whoever needs it, and tests inject a
// scripted one (engine/testsupport/FakeResolver.h).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AddressFamily { IPv4, IPv6 };

struct ResolvedAddress {
  AddressFamily family;
  std::string ip;  // numeric text, as TcpSocket::connect takes it
  bool operator==(const ResolvedAddress&) const = default;
};

struct Resolution {
  std::vector<ResolvedAddress> addresses;  // in the resolver's order, no duplicates
  std::string error;                       // why there are none; empty on success
  bool ok() const { return !addresses.empty(); }
  bool hasIPv6() const;
};

class Resolver {
 public:
  using Ticket = std::uint64_t;  // 0 is never a look-up
  virtual ~Resolver() = default;
  // Begins looking the host up; never blocks.
  virtual Ticket start(std::string_view host) = 0;
  // The answer once it is there (the ticket is then spent), else nothing.
  virtual std::optional<Resolution> poll(Ticket ticket) = 0;
  // Drops a look-up whose answer is no longer wanted.
  virtual void cancel(Ticket ticket) = 0;
};

// c-ares for TCP, both families: its sockets are read when poll() is
// asked, so a look-up needs no thread and never blocks the frame loop.
// Numeric addresses are answered at once, without a look-up.
class SystemResolver final : public Resolver {
 public:
  struct Options {
    // "host:port" name servers; empty: the system's (/etc/resolv.conf).
    std::string servers;
    // The hosts file is read before the servers are asked.
    bool hostsFile = true;
    // The hosts file to read; empty: the system's (/etc/hosts).
    std::string hostsPath;
    int timeoutMs = 0;  // per try of one server; 0: c-ares' default
    int tries = 0;      // 0: c-ares' default
  };

  SystemResolver();
  explicit SystemResolver(Options options);
  ~SystemResolver() override;
  SystemResolver(const SystemResolver&) = delete;
  SystemResolver& operator=(const SystemResolver&) = delete;

  Ticket start(std::string_view host) override;
  std::optional<Resolution> poll(Ticket ticket) override;
  void cancel(Ticket ticket) override;

  struct Channel;

 private:
  Options options_;
  Ticket next_ = 1;
  std::unique_ptr<Channel> channel_;  // made at the first look-up of a name
  // Every answer not yet collected; a cancelled look-up's answer is dropped
  // when c-ares hands it over.
  std::map<Ticket, std::optional<Resolution>> answers_;
};

}  // namespace engine
