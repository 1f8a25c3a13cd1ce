#pragma once
// The login's SRP-6 helper: one exchange at a time with an empty identity
// (the login server checks the account by its name in the request, the
// proof by the password digest alone). generateA starts a new exchange and
// forgets the last one.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "native/Srp6Client.h"

namespace native {

class SRP6Util {
 public:
  // Nothing for an unknown group or hash name.
  static std::unique_ptr<SRP6Util> create(std::string_view groupName, std::string_view hashName);
  explicit SRP6Util(Srp6Group group) : client_(std::move(group), std::string()) {}

  std::string generateA() { return client_.generateA(); }
  // M1 as hex of its number, possibly shorter than the hash; nothing when
  // the server's values are unusable (the exchange is then over).
  std::optional<std::string> generateSessionKey(std::string_view saltHex, std::string_view bHex,
                                                std::string_view passwordDigest) {
    return client_.computeProof(saltHex, bHex, passwordDigest);
  }
  bool verifyM2(std::string_view m2Hex) { return client_.verifyM2(m2Hex); }
  bool inExchange() const { return client_.inExchange(); }
  void abandon() { client_.abandon(); }

 private:
  Srp6Client client_;
};

}  // namespace native
