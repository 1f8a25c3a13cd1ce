/*
 * Computes MD5 through OpenSSL's EVP interface, streamed through an Md5 object or over a whole
 * file. The constructor already calls reset(), so update() can follow at once, and md5OfFile feeds
 * such an object chunk by chunk while it adds up the size.
 */
#include "app/hall/base/util/Md5.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace hall {

struct Md5::Ctx {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~Ctx() { EVP_MD_CTX_free(ctx); }
};

Md5::Md5() : ctx_(std::make_unique<Ctx>()) {
  if (!ctx_->ctx) throw std::runtime_error("MD5 unavailable");
  reset();
}
Md5::~Md5() = default;
Md5::Md5(Md5&&) noexcept = default;
Md5& Md5::operator=(Md5&&) noexcept = default;

void Md5::reset() {
  if (EVP_DigestInit_ex(ctx_->ctx, EVP_md5(), nullptr) != 1) throw std::runtime_error("MD5 unavailable");
}

void Md5::update(const void* data, std::size_t n) { EVP_DigestUpdate(ctx_->ctx, data, n); }

std::string Md5::raw() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx_->ctx, out, &len);
  return std::string(reinterpret_cast<char*>(out), len);
}

std::string Md5::lowerHex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The unsigned type keeps bytes from 0x80 up from giving a negative index. The high half comes
  // first: 0x3f gives digits[3] and digits[15], so "3f".
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string Md5::of(std::string_view bytes) {
  Md5 m;
  m.update(bytes);
  return m.hex();
}

std::optional<FileDigest> md5OfFile(const std::string& path, bool sync) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Large reads: hashing a staged set should run at the digest's own speed.
  static thread_local std::vector<char> buf(1 << 20);
  Md5 md5;
  FileDigest d;
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    // An empty file ends here on the first read and yields size 0 with the MD5 of no bytes, not
    // nullopt.
    if (n == 0) break;
    md5.update(buf.data(), static_cast<std::size_t>(n));
    d.size += n;
  }
  // Without sync this is true at once; a failed sync discards the digest although all bytes were
  // read.
  bool ok = !sync || ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) return std::nullopt;
  d.md5 = md5.hex();
  return d;
}

}  // namespace hall
