#include "engine/network/Resolver.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

bool Resolution::hasIPv6() const {
  return std::any_of(addresses.begin(), addresses.end(),
                     [](const ResolvedAddress& a) { return a.family == AddressFamily::IPv6; });
}

Resolution SystemResolver::resolve(std::string_view host) {
  Resolution result;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const std::string name(host);
  int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
  if (rc != 0) {
    result.error = rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc);
    return result;
  }
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
    // NI_NUMERICHOST keeps an IPv6 scope ("fe80::1%eth0") that inet_ntop drops.
    char text[NI_MAXHOST] = {};
    if (::getnameinfo(ai->ai_addr, ai->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) continue;
    ResolvedAddress address{ai->ai_family == AF_INET6 ? AddressFamily::IPv6 : AddressFamily::IPv4, {}};
    address.ip = text;
    if (std::find(result.addresses.begin(), result.addresses.end(), address) == result.addresses.end())
      result.addresses.push_back(std::move(address));
  }
  ::freeaddrinfo(list);
  if (result.addresses.empty()) result.error = "no address for host";
  return result;
}

}  // namespace engine
