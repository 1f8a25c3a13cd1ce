/*
 * Encrypts and decrypts byte strings by packing them into 32-bit words, mixing the words in rounds
 * and unpacking them again. encrypt appends the byte length as a last word; decrypt undoes the
 * rounds in reverse and uses that word both to cut the padding and to notice a wrong key.
 */
#include "engine/platform/Xxtea.h"

#include <array>
#include <cstdint>
#include <vector>

namespace engine::xxtea {
namespace {

constexpr std::uint32_t kDelta = 0x9e3779b9;
using Words = std::vector<std::uint32_t>;

// Five bytes fill two words, the second padded with zeros; withLength adds a third word holding 5.
Words toWords(std::string_view bytes, bool withLength) {
  std::size_t n = (bytes.size() + 3) / 4;
  Words w(withLength ? n + 1 : n, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    w[i / 4] |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << ((i % 4) * 8);
  if (withLength) w[n] = static_cast<std::uint32_t>(bytes.size());
  return w;
}

std::string toBytes(const Words& w, std::size_t len) {
  std::string out(len, '\0');
  for (std::size_t i = 0; i < len; ++i) out[i] = static_cast<char>((w[i / 4] >> ((i % 4) * 8)) & 0xff);
  return out;
}

std::array<std::uint32_t, 4> keyWords(std::string_view key) {
  std::string k(key.substr(0, 16));
  k.resize(16, '\0');
  Words w = toWords(k, false);
  return {w[0], w[1], w[2], w[3]};
}

std::uint32_t mx(std::uint32_t sum, std::uint32_t y, std::uint32_t z, std::size_t p, std::uint32_t e,
                 const std::array<std::uint32_t, 4>& k) {
  return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void encryptWords(Words& v, const std::array<std::uint32_t, 4>& k) {
  std::size_t n = v.size();
  if (n < 2) return;
  // Short inputs get more rounds: 2 words give 6 + 26 = 32, more than 52 words give 6.
  std::uint32_t rounds = 6 + static_cast<std::uint32_t>(52 / n), sum = 0, z = v[n - 1], y;
  while (rounds-- > 0) {
    sum += kDelta;
    std::uint32_t e = (sum >> 2) & 3;
    std::size_t p;
    for (p = 0; p < n - 1; ++p) {
      y = v[p + 1];
      z = v[p] += mx(sum, y, z, p, e, k);
    }
    y = v[0];
    z = v[n - 1] += mx(sum, y, z, p, e, k);
  }
}

void decryptWords(Words& v, const std::array<std::uint32_t, 4>& k) {
  std::size_t n = v.size();
  if (n < 2) return;
  std::uint32_t rounds = 6 + static_cast<std::uint32_t>(52 / n), sum = rounds * kDelta, y = v[0], z;
  // Steps sum back through the values encryption used. kDelta is odd, so sum cannot wrap to 0
  // before the last round is undone.
  while (sum != 0) {
    std::uint32_t e = (sum >> 2) & 3;
    std::size_t p;
    for (p = n - 1; p > 0; --p) {
      z = v[p - 1];
      y = v[p] -= mx(sum, y, z, p, e, k);
    }
    z = v[n - 1];
    y = v[0] -= mx(sum, y, z, p, e, k);
    sum -= kDelta;
  }
}

}  // namespace

std::string encrypt(std::string_view plain, std::string_view key) {
  if (plain.empty()) return {};
  Words v = toWords(plain, true);
  encryptWords(v, keyWords(key));
  return toBytes(v, v.size() * 4);
}

std::optional<std::string> decrypt(std::string_view cipher, std::string_view key) {
  // Two words are the least encrypt produces: one of data and the length.
  if (cipher.empty() || cipher.size() % 4 != 0 || cipher.size() < 8) return std::nullopt;
  Words v = toWords(cipher, false);
  decryptWords(v, keyWords(key));
  std::size_t n = (v.size() - 1) * 4;
  std::uint32_t m = v.back();
  // Padding is at most 3 bytes. A 12-byte cipher has n = 8, so only lengths 5 to 8 fit. Testing m
  // > n first keeps m + 3 from overflowing.
  if (m > n || m + 3 < n) return std::nullopt;
  return toBytes(v, m);
}

}  // namespace engine::xxtea
