#pragma once
// Host-name look-up. Resolving blocks, so it happens only through this
// interface: the program passes one Resolver to whoever needs it, and tests
// inject a scripted one (engine/testsupport/FakeResolver.h).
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
  virtual ~Resolver() = default;
  virtual Resolution resolve(std::string_view host) = 0;
};

// getaddrinfo for TCP, both families. Numeric addresses come back as they
// are, without a look-up.
class SystemResolver final : public Resolver {
 public:
  Resolution resolve(std::string_view host) override;
};

}  // namespace engine
