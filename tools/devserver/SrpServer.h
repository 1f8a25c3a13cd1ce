#pragma once
// The login server's SRP-6a arithmetic on OpenSSL's BIGNUM, written apart
// from the client's: a fault in either side then fails the loopback logins
// instead of agreeing with itself.
//
//   k = H(N | PAD(g))   x = H(s | H(I ":" P))   v = g^x   B = k v + g^b
//   u = H(PAD(A) | PAD(B))   S = (A v^u)^b   K = H(S)
//   M1 = H(H(N) xor H(g) | H(I) | s | A | B | K)   M2 = H(A | M1 | K)
//
// Numbers are upper-case hex of their big-endian bytes (A, B, v; M1 may
// come with leading zeros); the salt is the hex of its bytes.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

class SrpServer {
 public:
  // One exchange: the secret b and what the proof is checked against.
  struct Exchange {
    std::string b, B, verifier;
  };

  // Null for a group ("1024" ... "8192") or digest name OpenSSL lacks.
  static std::unique_ptr<SrpServer> create(std::string_view group, std::string_view hash);
  ~SrpServer();
  SrpServer(const SrpServer&) = delete;
  SrpServer& operator=(const SrpServer&) = delete;

  std::string N() const;
  // Nothing when the salt is not hex of whole bytes.
  std::optional<std::string> verifier(std::string_view saltHex, std::string_view identity,
                                      std::string_view password) const;
  // B for the verifier, from a fresh 256-bit b or the given one (vectors).
  std::optional<Exchange> begin(std::string_view verifierHex, std::optional<std::string_view> bHex = {}) const;
  // M2 when M1 proves the password; nothing for A = 0 mod N, u = 0, a
  // wrong proof or input that is not hex.
  std::optional<std::string> finish(const Exchange& ex, std::string_view identity, std::string_view saltHex,
                                    std::string_view aHex, std::string_view m1Hex) const;
  // S of an exchange, for the vector test.
  std::optional<std::string> premaster(const Exchange& ex, std::string_view aHex) const;

 private:
  struct Impl;
  explicit SrpServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
