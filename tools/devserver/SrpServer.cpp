// OpenSSL keeps the RFC 5054 groups in its deprecated SRP table; only the
// table is taken from it.
#define OPENSSL_SUPPRESS_DEPRECATED 1
#include "tools/devserver/SrpServer.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/srp.h>

#include <initializer_list>
#include <vector>

namespace devserver {
namespace {

using Bytes = std::vector<unsigned char>;

// Clears the number's memory before freeing it, since b and S pass through this type.
struct BnFree {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Num = std::unique_ptr<BIGNUM, BnFree>;
struct CtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Ctx = std::unique_ptr<BN_CTX, CtxFree>;

Num num() { return Num(BN_new()); }

// Reads a number, so leading zeros and odd lengths are fine. The digit check comes first because
// BN_hex2bn would accept a minus sign. The cap of 4096 digits is 16384 bits, twice the largest
// group.
std::optional<Num> parseHex(std::string_view hex) {
  if (hex.empty() || hex.size() > 4096) return std::nullopt;
  for (char c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  BIGNUM* raw = nullptr;
  std::string text(hex);
  // BN_hex2bn returns how many digits it used; anything but the full length counts as failure.
  if (BN_hex2bn(&raw, text.c_str()) != static_cast<int>(text.size())) {
    BN_free(raw);
    return std::nullopt;
  }
  return Num(raw);
}

// Keeps leading zeros, unlike parseHex, because a salt is hashed as bytes: "0011" gives the two
// bytes 00 and 11. Empty or odd-length text is refused.
std::optional<Bytes> hexBytes(std::string_view hex) {
  if (hex.empty() || hex.size() % 2) return std::nullopt;
  Bytes out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned v = 0;
    for (char c : hex.substr(i, 2)) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
      // For "BE", B gives 11, then 11 * 16 + 14 = 190.
      v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10));
    }
    out.push_back(static_cast<unsigned char>(v));
  }
  return out;
}

// Zero has no bytes in OpenSSL's form, so an empty input is written as "0", which parseHex can
// read back.
std::string hexOf(const Bytes& b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : b) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out.empty() ? "0" : out;
}

// The shortest big-endian form, without leading zeros; hashes that need a fixed width use padTo.
Bytes bytes(const BIGNUM* n) {
  Bytes out(static_cast<std::size_t>(BN_num_bytes(n)));
  BN_bn2bin(n, out.data());
  return out;
}

// Fills with zeros on the left: with a 128-byte width, the number 2 becomes 127 zero bytes and 02.
// The number has to fit in width.
Bytes padTo(const BIGNUM* n, std::size_t width) {
  Bytes out(width);
  BN_bn2binpad(n, out.data(), static_cast<int>(width));
  return out;
}

Num fromBytes(const Bytes& b) { return Num(BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr)); }

}  // namespace

struct SrpServer::Impl {
  Num N, g;
  const EVP_MD* md = nullptr;
  std::size_t width = 0;

  // Hashes the parts in order as one stream with no separator, so the caller's order and padding
  // decide the digest.
  Bytes H(std::initializer_list<const Bytes*> parts) const {
    EVP_MD_CTX* c = EVP_MD_CTX_new();
    EVP_DigestInit_ex(c, md, nullptr);
    for (const Bytes* p : parts) EVP_DigestUpdate(c, p->data(), p->size());
    Bytes out(static_cast<std::size_t>(EVP_MD_get_size(md)));
    unsigned len = 0;
    EVP_DigestFinal_ex(c, out.data(), &len);
    EVP_MD_CTX_free(c);
    out.resize(len);
    return out;
  }
  static Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

  // N fills the width by definition, so only g needs padding.
  Num k() const {
    Bytes n = bytes(N.get()), pg = padTo(g.get(), width);
    return fromBytes(H({&n, &pg}));
  }
  // The salt goes in as raw bytes and the inner digest at full length; only the outer digest
  // becomes a number, the exponent x.
  Num verifier(const Bytes& salt, std::string_view identity, std::string_view password, BN_CTX* ctx) const {
    Bytes ip = text(std::string(identity) + ":" + std::string(password));
    Bytes inner = H({&ip});
    Num x = fromBytes(H({&salt, &inner}));
    Num v = num();
    BN_mod_exp(v.get(), g.get(), x.get(), N.get(), ctx);
    return v;
  }
  // S = (A v^u)^b; nothing when A = 0 mod N or u = 0.
  std::optional<Num> premaster(const BIGNUM* A, const BIGNUM* B, const BIGNUM* v, const BIGNUM* b,
                               BN_CTX* ctx) const {
    Num r = num();
    // The remainder is tested rather than A itself, so N and its multiples are caught along with
    // 0. Any of them would make S zero whatever the password.
    BN_nnmod(r.get(), A, N.get(), ctx);
    if (BN_is_zero(r.get())) return std::nullopt;
    Bytes pa = padTo(A, width), pb = padTo(B, width);
    Num u = fromBytes(H({&pa, &pb}));
    // With u = 0, v^u is 1 and S would no longer depend on the verifier.
    if (BN_is_zero(u.get())) return std::nullopt;
    Num vu = num(), base = num(), S = num();
    BN_mod_exp(vu.get(), v, u.get(), N.get(), ctx);
    BN_mod_mul(base.get(), A, vu.get(), N.get(), ctx);
    BN_mod_exp(S.get(), base.get(), b, N.get(), ctx);
    return S;
  }
};

SrpServer::SrpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr can only delete Impl where the type is complete.
SrpServer::~SrpServer() = default;

std::unique_ptr<SrpServer> SrpServer::create(std::string_view group, std::string_view hash) {
  SRP_gN* gN = SRP_get_default_gN(std::string(group).c_str());
  const EVP_MD* md = EVP_get_digestbyname(std::string(hash).c_str());
  // Comparing the id also refuses a group name that continues after an embedded NUL, which c_str()
  // would cut short.
  if (!gN || !md || std::string_view(gN->id) != group) return nullptr;
  auto impl = std::make_unique<Impl>();
  // The table entry belongs to OpenSSL, so the server takes copies it can free.
  impl->N = Num(BN_dup(gN->N));
  impl->g = Num(BN_dup(gN->g));
  impl->md = md;
  impl->width = static_cast<std::size_t>(BN_num_bytes(gN->N));
  return std::unique_ptr<SrpServer>(new SrpServer(std::move(impl)));
}

std::string SrpServer::N() const { return hexOf(bytes(impl_->N.get())); }

std::optional<std::string> SrpServer::verifier(std::string_view saltHex, std::string_view identity,
                                               std::string_view password) const {
  auto salt = hexBytes(saltHex);
  if (!salt) return std::nullopt;
  Ctx ctx(BN_CTX_new());
  return hexOf(bytes(impl_->verifier(*salt, identity, password, ctx.get()).get()));
}

// Nothing is stored in the server: the returned Exchange carries b, B and the verifier, and must
// be handed back to finish or premaster.
std::optional<SrpServer::Exchange> SrpServer::begin(std::string_view verifierHex,
                                                    std::optional<std::string_view> bHex) const {
  auto v = parseHex(verifierHex);
  if (!v) return std::nullopt;
  Num b = num();
  if (bHex) {
    auto given = parseHex(*bHex);
    if (!given) return std::nullopt;
    b = std::move(*given);
  } else {
    // A drawn b of zero would make g^b equal 1, so it is drawn again. The top bits may be zero, so
    // b can be shorter than 256 bits.
    do {
      if (BN_priv_rand_ex(b.get(), 256, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY, 0, nullptr) != 1) return std::nullopt;
    } while (BN_is_zero(b.get()));
  }
  Ctx ctx(BN_CTX_new());
  Num gb = num(), kv = num(), B = num();
  BN_mod_exp(gb.get(), impl_->g.get(), b.get(), impl_->N.get(), ctx.get());
  BN_mod_mul(kv.get(), impl_->k().get(), v->get(), impl_->N.get(), ctx.get());
  // B is reduced mod N, so it fits the padded width used for u.
  BN_mod_add(B.get(), kv.get(), gb.get(), impl_->N.get(), ctx.get());
  return Exchange{hexOf(bytes(b.get())), hexOf(bytes(B.get())), std::string(verifierHex)};
}

std::optional<std::string> SrpServer::premaster(const Exchange& ex, std::string_view aHex) const {
  auto A = parseHex(aHex);
  auto B = parseHex(ex.B), v = parseHex(ex.verifier), b = parseHex(ex.b);
  if (!A || !B || !v || !b) return std::nullopt;
  Ctx ctx(BN_CTX_new());
  auto S = impl_->premaster(A->get(), B->get(), v->get(), b->get(), ctx.get());
  if (!S) return std::nullopt;
  return hexOf(bytes(S->get()));
}

// All inputs are parsed before any arithmetic, and S is worked out afresh from the exchange. Every
// refusal looks the same to the caller: an empty optional.
std::optional<std::string> SrpServer::finish(const Exchange& ex, std::string_view identity,
                                             std::string_view saltHex, std::string_view aHex,
                                             std::string_view m1Hex) const {
  auto A = parseHex(aHex);
  auto B = parseHex(ex.B), v = parseHex(ex.verifier), b = parseHex(ex.b);
  auto salt = hexBytes(saltHex);
  auto m1 = parseHex(m1Hex);
  if (!A || !B || !v || !b || !salt || !m1) return std::nullopt;
  Ctx ctx(BN_CTX_new());
  auto S = impl_->premaster(A->get(), B->get(), v->get(), b->get(), ctx.get());
  if (!S) return std::nullopt;
  const Impl& i = *impl_;
  Bytes sb = bytes(S->get());
  Bytes K = i.H({&sb});
  // Here g is hashed in its shortest form, while k() hashes it padded; mixing the two changes the
  // proof.
  Bytes n = bytes(i.N.get()), gb = bytes(i.g.get());
  Bytes hn = i.H({&n}), hg = i.H({&gb});
  for (std::size_t j = 0; j < hn.size(); ++j) hn[j] ^= hg[j];
  Bytes id = Impl::text(identity);
  Bytes hi = i.H({&id});
  // A and B also go in unpadded, unlike in u. They come from parsed numbers, so leading zeros in
  // the hex text have no effect.
  Bytes ab = bytes(A->get()), bb = bytes(B->get());
  Bytes expected = i.H({&hn, &hi, &*salt, &ab, &bb, &K});
  // Leading zeros are already gone, so this measures the value: under SHA-1, "00" before a
  // 40-digit proof still fits in 20 bytes, while "1" before it needs 21 and is refused.
  if (BN_num_bytes(m1->get()) > static_cast<int>(expected.size())) return std::nullopt;
  Bytes got = padTo(m1->get(), expected.size());
  // Compares in constant time, so the duration does not tell how many leading bytes matched.
  if (CRYPTO_memcmp(got.data(), expected.data(), expected.size()) != 0) return std::nullopt;
  return hexOf(i.H({&ab, &expected, &K}));
}

}  // namespace devserver
