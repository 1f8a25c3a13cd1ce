#pragma once
// Streaming MD5 on OpenSSL, for downloads hashed as their bytes arrive and
// for files hashed in large reads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace hall {

class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(Md5&&) noexcept;
  Md5& operator=(Md5&&) noexcept;

  void update(const void* data, std::size_t n);
  void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
  // The 16 raw bytes; the digest is over afterwards (reset() to reuse).
  std::string raw();
  std::string hex() { return lowerHex(raw()); }
  void reset();

  static std::string lowerHex(std::string_view bytes);
  static std::string of(std::string_view bytes);

 private:
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
};

struct FileDigest {
  std::string md5;  // lowercase hex
  std::int64_t size = 0;
};

// The MD5 and size of a file by its full path; nothing when it cannot be
// read. Optionally syncs it to disk from the same descriptor.
std::optional<FileDigest> md5OfFile(const std::string& path, bool sync = false);

}  // namespace hall
