// The RFC 5054 groups come from OpenSSL's table; its SRP API is deprecated
// in 3.0 but the table is the standard's own numbers.
#define OPENSSL_SUPPRESS_DEPRECATED 1
#include "native/Srp6Client.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/srp.h>

#include <cctype>
#include <stdexcept>
#include <vector>

namespace native {
namespace {

// Zeroes the number's memory before freeing it, so a secret held in a Bn does not linger on the
// heap, also when an exception unwinds.
struct BnFree {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct CtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Ctx = std::unique_ptr<BN_CTX, CtxFree>;
using Bytes = std::vector<unsigned char>;

// Throws instead of returning null, so callers can pass get() straight to OpenSSL.
Bn newBn() {
  Bn b(BN_new());
  if (!b) throw std::bad_alloc();
  return b;
}

Ctx newCtx() {
  Ctx c(BN_CTX_new());
  if (!c) throw std::bad_alloc();
  return c;
}

Bn copyBn(const BIGNUM* v) {
  Bn b(BN_dup(v));
  if (!b) throw std::bad_alloc();
  return b;
}

// Whole-string hex only: BN_hex2bn would stop at the first other character.
std::optional<Bn> fromHex(std::string_view hex, std::size_t maxDigits) {
  // The length is checked before parsing, so oversized input costs no big-number work. A sign is
  // not a hex digit, so "-5" is refused and results are never negative.
  if (hex.empty() || hex.size() > maxDigits) return std::nullopt;
  for (char c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  BIGNUM* raw = nullptr;
  std::string text(hex);
  // BN_hex2bn allocates the number and returns how many digits it read; raw may be set even on a
  // mismatch, so it is freed there.
  if (BN_hex2bn(&raw, text.c_str()) != static_cast<int>(text.size())) {
    BN_clear_free(raw);
    return std::nullopt;
  }
  return Bn(raw);
}

// Keeps leading zeros, two digits a byte: 0x0A gives "0A".
std::string toHexDigits(const unsigned char* p, std::size_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[p[i] >> 4]);
    out.push_back(kDigits[p[i] & 15]);
  }
  return out;
}

// Shortest big-endian form, without leading zero bytes; zero gives an empty vector. Where a hash
// needs a fixed width, padded() is used instead.
Bytes bytesOf(const BIGNUM* v) {
  Bytes out(static_cast<std::size_t>(BN_num_bytes(v)));
  BN_bn2bin(v, out.data());
  return out;
}

// Fills with zeros on the left: 5 at length 4 becomes 00 00 00 05. Throws when the value does not
// fit, so callers reduce or check the width first.
Bytes padded(const BIGNUM* v, std::size_t len) {
  Bytes out(len);
  if (BN_bn2binpad(v, out.data(), static_cast<int>(len)) < 0) throw std::runtime_error("SRP value wider than N");
  return out;
}

// Hex of the bytes: an empty number gives "0".
std::string hexOf(const BIGNUM* v) {
  Bytes b = bytesOf(v);
  if (b.empty()) return "0";
  return toHexDigits(b.data(), b.size());
}

// Reads bytes, not a number, so leading zeros count: "00ab" is the two bytes 00 and AB. Odd
// lengths and more than 1024 digits (512 bytes) are refused.
std::optional<Bytes> saltBytes(std::string_view hex) {
  if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 1024) return std::nullopt;
  Bytes out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    auto nib = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    int hi = nib(hex[i]), lo = nib(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<unsigned char>(hi * 16 + lo));
  }
  return out;
}

Bn bnFrom(const Bytes& b) {
  Bn v(BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr));
  if (!v) throw std::bad_alloc();
  return v;
}

}  // namespace

// The group's parameters and the SRP formulas shared by client and server. Both sides must hash
// the same bytes in the same order, so a change to a formula here changes both. The digest pointer
// is OpenSSL's and is not freed.
struct Srp6Group::Impl {
  Bn N, g;
  const EVP_MD* md = nullptr;
  std::size_t nBytes = 0;

  // Hashes the parts back to back with no separator or length, so their order and padding decide
  // the result. Empty parts add nothing.
  Bytes hash(std::initializer_list<const Bytes*> parts) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> c(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!c || EVP_DigestInit_ex(c.get(), md, nullptr) != 1) throw std::runtime_error("digest unavailable");
    for (const Bytes* p : parts)
      if (!p->empty()) EVP_DigestUpdate(c.get(), p->data(), p->size());
    Bytes out(static_cast<std::size_t>(EVP_MD_get_size(md)));
    unsigned int len = 0;
    EVP_DigestFinal_ex(c.get(), out.data(), &len);
    out.resize(len);
    return out;
  }
  static Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }
  // One byte more than N needs: 258 digits for a 128-byte N. A parsed value can therefore exceed N
  // and has to be reduced or compared before it is padded.
  std::size_t hexLimit() const { return nBytes * 2 + 2; }

  // g is padded to the width of N: with a 128-byte N, a g of 2 is hashed as 127 zero bytes and
  // then 02.
  Bn k() const {
    Bytes n = bytesOf(N.get()), pg = padded(g.get(), nBytes);
    return bnFrom(hash({&n, &pg}));
  }
  // The ":" is hashed even when the identity is empty, so an empty identity with password "p"
  // hashes ":p" in the inner step.
  Bn x(const Bytes& salt, std::string_view identity, std::string_view password) const {
    Bytes idp = text(std::string(identity) + ":" + std::string(password));
    Bytes inner = hash({&idp});
    return bnFrom(hash({&salt, &inner}));
  }
  // Both values must fit in nBytes, otherwise padded() throws; callers pass numbers below N.
  Bn u(const BIGNUM* a, const BIGNUM* b) const {
    Bytes pa = padded(a, nBytes), pb = padded(b, nBytes);
    return bnFrom(hash({&pa, &pb}));
  }
  // Secret exponents stay in constant-time exponentiation.
  Bn modExp(const BIGNUM* base, const BIGNUM* exp, BN_CTX* ctx) const {
    Bn r = newBn(), e = copyBn(exp);
    // The constant-time flag goes on a private copy, as the caller's exponent is const.
    BN_set_flags(e.get(), BN_FLG_CONSTTIME);
    if (BN_mod_exp_mont_consttime(r.get(), base, e.get(), N.get(), ctx, nullptr) != 1)
      throw std::runtime_error("SRP exponentiation failed");
    return r;
  }
  // A and B go in at their shortest length here, unlike in u(), where they are padded; mixing the
  // two forms would break the match with the peer.
  Bytes m1(std::string_view identity, const Bytes& salt, const BIGNUM* a, const BIGNUM* b, const Bytes& key) const {
    Bytes n = bytesOf(N.get()), gb = bytesOf(g.get());
    Bytes hn = hash({&n}), hg = hash({&gb});
    // Both digests come from the same hash, so they have the same length.
    for (std::size_t i = 0; i < hn.size(); ++i) hn[i] ^= hg[i];
    Bytes id = text(identity);
    Bytes hi = hash({&id});
    Bytes ab = bytesOf(a), bb = bytesOf(b);
    return hash({&hn, &hi, &salt, &ab, &bb, &key});
  }
  Bytes m2(const BIGNUM* a, const Bytes& m1v, const Bytes& key) const {
    Bytes ab = bytesOf(a);
    return hash({&ab, &m1v, &key});
  }
  Bytes sessionKey(const BIGNUM* s) const {
    Bytes sb = bytesOf(s);
    return hash({&sb});
  }
  // Zero, or a multiple of N.
  bool zeroModN(const BIGNUM* v, BN_CTX* ctx) const {
    Bn r = newBn();
    BN_nnmod(r.get(), v, N.get(), ctx);
    return BN_is_zero(r.get());
  }
  Bn drawSecret() const {
    Bn s = newBn();
    // A zero exponent would make g^0 = 1 the public value, so zero is drawn again.
    do {
      if (BN_priv_rand_ex(s.get(), 256, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY, 0, nullptr) != 1)
        throw std::runtime_error("no random source for the SRP secret");
    } while (BN_is_zero(s.get()));
    return s;
  }
};

Srp6Group::Srp6Group(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Srp6Group::~Srp6Group() = default;
Srp6Group::Srp6Group(Srp6Group&&) noexcept = default;
// Copies the numbers, as each Impl frees its own, and shares the digest pointer. The source must
// not have been moved from, since its impl_ would be null.
Srp6Group::Srp6Group(const Srp6Group& other) : impl_(std::make_unique<Impl>()) {
  impl_->N = copyBn(other.impl_->N.get());
  impl_->g = copyBn(other.impl_->g.get());
  impl_->md = other.impl_->md;
  impl_->nBytes = other.impl_->nBytes;
}

std::optional<Srp6Group> Srp6Group::create(std::string_view groupName, std::string_view hashName) {
  // The view may lack a terminating NUL, which the C function needs.
  std::string id(groupName);
  SRP_gN* gN = SRP_get_default_gN(id.c_str());
  // Without an id OpenSSL hands out its first group; only an exact name counts.
  if (!gN || id.empty() || id != gN->id) return std::nullopt;
  const EVP_MD* md = EVP_get_digestbyname(std::string(hashName).c_str());
  if (!md) return std::nullopt;
  auto impl = std::make_unique<Impl>();
  // The table's numbers belong to OpenSSL and a Bn frees what it holds, so they are copied.
  impl->N = copyBn(gN->N);
  impl->g = copyBn(gN->g);
  impl->md = md;
  impl->nBytes = static_cast<std::size_t>(BN_num_bytes(gN->N));
  return Srp6Group(std::move(impl));
}

std::string Srp6Group::N() const { return hexOf(impl_->N.get()); }
std::string Srp6Group::g() const { return hexOf(impl_->g.get()); }
std::string Srp6Group::k() const { return hexOf(impl_->k().get()); }

std::optional<std::string> Srp6Group::x(std::string_view saltHex, std::string_view identity,
                                        std::string_view password) const {
  auto salt = saltBytes(saltHex);
  if (!salt) return std::nullopt;
  return hexOf(impl_->x(*salt, identity, password).get());
}

std::optional<std::string> Srp6Group::verifier(std::string_view saltHex, std::string_view identity,
                                               std::string_view password) const {
  auto salt = saltBytes(saltHex);
  if (!salt) return std::nullopt;
  Ctx ctx = newCtx();
  Bn xv = impl_->x(*salt, identity, password);
  return hexOf(impl_->modExp(impl_->g.get(), xv.get(), ctx.get()).get());
}

std::optional<std::string> Srp6Group::u(std::string_view aHex, std::string_view bHex) const {
  auto a = fromHex(aHex, impl_->hexLimit());
  auto b = fromHex(bHex, impl_->hexLimit());
  // Refuses values of N or more instead of reducing them; one wider than N would make the padding
  // in Impl::u throw.
  if (!a || !b || BN_cmp(a->get(), impl_->N.get()) >= 0 || BN_cmp(b->get(), impl_->N.get()) >= 0) return std::nullopt;
  return hexOf(impl_->u(a->get(), b->get()).get());
}

// ---- client ----

struct Srp6Client::State {
  Bn a, A;
  Bytes m1, key;
  Bn S;
  bool proved = false;
};

Srp6Client::Srp6Client(Srp6Group group, std::string identity)
    : group_(std::move(group)), identity_(std::move(identity)) {}
Srp6Client::~Srp6Client() { clear(); }

// A vector frees its memory without wiping it, so the key and the proof are overwritten before the
// state goes.
void Srp6Client::clear() {
  if (!state_) return;
  OPENSSL_cleanse(state_->key.data(), state_->key.size());
  OPENSSL_cleanse(state_->m1.data(), state_->m1.size());
  state_.reset();  // the numbers go through BN_clear_free
}

bool Srp6Client::inExchange() const { return state_ != nullptr; }

std::string Srp6Client::generateA() {
  // The old exchange goes first, and state_ is set only once A exists, so an exception on the way
  // leaves no exchange rather than a half-built one.
  clear();
  const auto& g = group_.impl();
  auto st = std::make_unique<State>();
  st->a = g.drawSecret();
  Ctx ctx = newCtx();
  st->A = g.modExp(g.g.get(), st->a.get(), ctx.get());
  state_ = std::move(st);
  return hexOf(state_->A.get());
}

std::optional<std::string> Srp6Client::generateAWithSecret(std::string_view secretHex) {
  clear();
  const auto& g = group_.impl();
  auto a = fromHex(secretHex, g.hexLimit());
  // Zero is refused because A would be 1 whatever the group.
  if (!a || BN_is_zero(a->get())) return std::nullopt;
  auto st = std::make_unique<State>();
  st->a = std::move(*a);
  Ctx ctx = newCtx();
  st->A = g.modExp(g.g.get(), st->a.get(), ctx.get());
  state_ = std::move(st);
  return hexOf(state_->A.get());
}

std::optional<std::string> Srp6Client::computeProof(std::string_view saltHex, std::string_view bHex,
                                                    std::string_view password) {
  // One A serves one proof. A second call ends the exchange and drops the first proof, so a later
  // verifyM2 fails too.
  if (!state_ || state_->proved) {
    clear();
    return std::nullopt;
  }
  const auto& g = group_.impl();
  auto salt = saltBytes(saltHex);
  auto b = fromHex(bHex, g.hexLimit());
  Ctx ctx = newCtx();
  if (!salt || !b || g.zeroModN(b->get(), ctx.get())) {
    clear();
    return std::nullopt;
  }
  Bn B = newBn();
  // The digit limit lets B exceed N; u needs it within N's width. The reduced B is also what M1
  // hashes.
  BN_nnmod(B.get(), b->get(), g.N.get(), ctx.get());
  Bn u = g.u(state_->A.get(), B.get());
  // With u = 0 the u x term would vanish from the exponent below.
  if (BN_is_zero(u.get())) {
    clear();
    return std::nullopt;
  }
  Bn x = g.x(*salt, identity_, password);
  Bn k = g.k();
  // S = (B - k g^x) ^ (a + u x) mod N
  Bn gx = g.modExp(g.g.get(), x.get(), ctx.get());
  Bn kgx = newBn(), base = newBn(), ux = newBn(), e = newBn();
  BN_mod_mul(kgx.get(), k.get(), gx.get(), g.N.get(), ctx.get());
  // Since B = k g^x + g^b, this leaves g^b. With N = 23, g = 5, k = 2, x = 3, b = 4: g^x = 10, B =
  // 20 + 4 = 24 mod 23 = 1, and 1 - 20 wraps to 4, which is 5^4 mod 23.
  BN_mod_sub(base.get(), B.get(), kgx.get(), g.N.get(), ctx.get());
  BN_mul(ux.get(), u.get(), x.get(), ctx.get());
  // The exponent is a plain sum, not reduced mod N, because exponents do not repeat with period N.
  // Continuing with a = 2 and u = 2: e = 2 + 2 * 3 = 8 and S = 4^8 mod 23 = 9.
  BN_add(e.get(), state_->a.get(), ux.get());
  state_->S = g.modExp(base.get(), e.get(), ctx.get());
  state_->key = g.sessionKey(state_->S.get());
  state_->m1 = g.m1(identity_, *salt, state_->A.get(), B.get(), state_->key);
  state_->proved = true;
  std::string hex = toHexDigits(state_->m1.data(), state_->m1.size());
  // Leading zeros are dropped digit by digit, so "00A4" becomes "A4" and the length can be odd.
  // The full-width digest stays in the state for M2.
  std::size_t nz = hex.find_first_not_of('0');
  return nz == std::string::npos ? std::string("0") : hex.substr(nz);
}

// Every path ends in clear(), so a wrong M2 cannot be followed by another try, and sharedSecret()
// must be read before this call.
bool Srp6Client::verifyM2(std::string_view m2Hex) {
  if (!state_ || !state_->proved) {
    clear();
    return false;
  }
  const auto& g = group_.impl();
  Bytes expected = g.m2(state_->A.get(), state_->m1, state_->key);
  bool ok = false;
  if (auto got = fromHex(m2Hex, expected.size() * 2); got && BN_num_bytes(got->get()) <= static_cast<int>(expected.size())) {
    // Padding restores leading zeros the sender may have dropped, so both sides compare at full
    // digest length.
    Bytes gotBytes = padded(got->get(), expected.size());
    ok = CRYPTO_memcmp(gotBytes.data(), expected.data(), expected.size()) == 0;
  }
  clear();
  return ok;
}

std::optional<std::string> Srp6Client::sharedSecret() const {
  if (!state_ || !state_->S) return std::nullopt;
  return hexOf(state_->S.get());
}

// ---- server ----

struct Srp6Server::State {
  Bn b, B, S;
};

// Salt and verifier are stored as text unchecked; generateB reports bad ones by returning nothing.
Srp6Server::Srp6Server(Srp6Group group, std::string identity, std::string saltHex, std::string verifierHex)
    : group_(std::move(group)),
      identity_(std::move(identity)),
      salt_(std::move(saltHex)),
      verifier_(std::move(verifierHex)) {}
Srp6Server::~Srp6Server() = default;

std::optional<std::string> Srp6Server::generateB() {
  Bn b = group_.impl().drawSecret();
  // Passes the secret on as hex so that random and given secrets share one path; 256 bits fit the
  // digit limit of the groups.
  return generateBWithSecret(hexOf(b.get()));
}

std::optional<std::string> Srp6Server::generateBWithSecret(std::string_view secretHex) {
  const auto& g = group_.impl();
  auto b = fromHex(secretHex, g.hexLimit());
  auto v = fromHex(verifier_, g.hexLimit());
  if (!b || !v || !saltBytes(salt_)) return std::nullopt;
  Ctx ctx = newCtx();
  auto st = std::make_unique<State>();
  st->b = std::move(*b);
  Bn k = g.k(), kv = newBn(), gb = g.modExp(g.g.get(), st->b.get(), ctx.get());
  st->B = newBn();
  BN_mod_mul(kv.get(), k.get(), v->get(), g.N.get(), ctx.get());
  // Reduced mod N, so B fits the width that u() pads to in verifyProof.
  BN_mod_add(st->B.get(), kv.get(), gb.get(), g.N.get(), ctx.get());
  state_ = std::move(st);
  return hexOf(state_->B.get());
}

std::optional<std::string> Srp6Server::verifyProof(std::string_view aHex, std::string_view m1Hex) {
  // Needs an earlier generateB. The state is kept whether or not the proof matches.
  if (!state_) return std::nullopt;
  const auto& g = group_.impl();
  auto a = fromHex(aHex, g.hexLimit());
  auto v = fromHex(verifier_, g.hexLimit());
  auto salt = saltBytes(salt_);
  Ctx ctx = newCtx();
  if (!a || !v || !salt || g.zeroModN(a->get(), ctx.get())) return std::nullopt;
  Bn A = newBn();
  BN_nnmod(A.get(), a->get(), g.N.get(), ctx.get());
  Bn u = g.u(A.get(), state_->B.get());
  // S = (A v^u) ^ b mod N
  Bn vu = newBn(), base = newBn();
  BN_mod_exp(vu.get(), v->get(), u.get(), g.N.get(), ctx.get());
  // Gives g^(a + u x), so raising it to b reaches the client's S. With the client's numbers: A =
  // 2, v = 10, v^u = 8, the base is 16, and 16^4 mod 23 = 9.
  BN_mod_mul(base.get(), A.get(), vu.get(), g.N.get(), ctx.get());
  state_->S = g.modExp(base.get(), state_->b.get(), ctx.get());
  Bytes key = g.sessionKey(state_->S.get());
  Bytes m1 = g.m1(identity_, *salt, A.get(), state_->B.get(), key);
  auto got = fromHex(m1Hex, m1.size() * 2 + 2);
  // The digit limit allows one byte more than the digest, so the width is checked before padded(),
  // which would throw.
  if (!got || BN_num_bytes(got->get()) > static_cast<int>(m1.size())) return std::nullopt;
  Bytes gotBytes = padded(got->get(), m1.size());
  if (CRYPTO_memcmp(gotBytes.data(), m1.data(), m1.size()) != 0) return std::nullopt;
  Bytes m2 = g.m2(A.get(), m1, key);
  // M2 keeps its leading zeros, unlike the client's M1; verifyM2 parses it as a number and pads it
  // again.
  return toHexDigits(m2.data(), m2.size());
}

std::optional<std::string> Srp6Server::sharedSecret() const {
  if (!state_ || !state_->S) return std::nullopt;
  return hexOf(state_->S.get());
}

}  // namespace native
