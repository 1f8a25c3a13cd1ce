#pragma once
// SRP-6a as RFC 5054 defines it, both sides. The client keeps its secret
// exponent between generateA and computeProof, so one object runs one
// exchange at a time; a new generateA starts the next one.
//
//   k = H(N | PAD(g))            x = H(s | H(I | ":" | P))
//   u = H(PAD(A) | PAD(B))       K = H(S)
//   M1 = H(H(N) xor H(g) | H(I) | s | A | B | K)     M2 = H(A | M1 | K)
//
// Numbers travel as hexadecimal text of their big-endian bytes; the salt is
// the hex of its bytes. Group (RFC 5054 by bit size: "1024" ... "8192") and
// hash ("sha1", "sha256", ...) are parameters, so settings can change them.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace native {

class Srp6Group {
 public:
  // Nothing for an unknown group or hash name.
  static std::optional<Srp6Group> create(std::string_view groupName, std::string_view hashName);
  ~Srp6Group();
  Srp6Group(const Srp6Group&);
  Srp6Group& operator=(const Srp6Group&) = delete;
  Srp6Group(Srp6Group&&) noexcept;
  Srp6Group& operator=(Srp6Group&&) = delete;

  // Upper-case hex of the parameters and of the derived values, for tests
  // and the local servers. Nothing when an input is not hex.
  std::string N() const;
  std::string g() const;
  std::string k() const;
  std::optional<std::string> x(std::string_view saltHex, std::string_view identity, std::string_view password) const;
  std::optional<std::string> verifier(std::string_view saltHex, std::string_view identity,
                                      std::string_view password) const;
  std::optional<std::string> u(std::string_view aHex, std::string_view bHex) const;

  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  explicit Srp6Group(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class Srp6Client {
 public:
  Srp6Client(Srp6Group group, std::string identity);
  ~Srp6Client();
  Srp6Client(const Srp6Client&) = delete;
  Srp6Client& operator=(const Srp6Client&) = delete;

  // Draws a 256-bit secret from the OS random source and returns A.
  std::string generateA();
  // The same with a given secret (fixed test vectors).
  std::optional<std::string> generateAWithSecret(std::string_view secretHex);

  // M1 as hex of its number (no leading zeros). Nothing, and the exchange
  // ends, when there is no exchange, an input is not hex or the salt is
  // empty, B mod N is 0 or u is 0.
  std::optional<std::string> computeProof(std::string_view saltHex, std::string_view bHex,
                                          std::string_view password);
  // Compares in constant time; false without a computed proof. Ends the
  // exchange either way.
  bool verifyM2(std::string_view m2Hex);

  // Forgets the exchange (secret and keys cleared).
  void abandon() { clear(); }

  // The shared secret S of the last proof, for the vector tests.
  std::optional<std::string> sharedSecret() const;
  bool inExchange() const;

 private:
  struct State;
  void clear();
  Srp6Group group_;
  std::string identity_;
  std::unique_ptr<State> state_;
};

// The server's half, for the local servers and tests.
class Srp6Server {
 public:
  Srp6Server(Srp6Group group, std::string identity, std::string saltHex, std::string verifierHex);
  ~Srp6Server();
  Srp6Server(const Srp6Server&) = delete;
  Srp6Server& operator=(const Srp6Server&) = delete;

  // B = k v + g^b; nothing when the verifier or salt is not hex.
  std::optional<std::string> generateB();
  std::optional<std::string> generateBWithSecret(std::string_view secretHex);
  // Checks M1 against A (A mod N = 0 refused); gives M2 (hex of its bytes)
  // when it matches.
  std::optional<std::string> verifyProof(std::string_view aHex, std::string_view m1Hex);
  std::optional<std::string> sharedSecret() const;

 private:
  struct State;
  Srp6Group group_;
  std::string identity_, salt_, verifier_;
  std::unique_ptr<State> state_;
};

}  // namespace native
