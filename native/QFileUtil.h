#pragma once
// Zip extraction, the desktop side of the phones' native helper. A zip comes
// from a server, so every entry is checked from the central directory before
// a byte is written: a safe relative name (no "..", ".", empty segments,
// absolute path, backslash or NUL), no symbolic links, no duplicates, a
// bounded count and size, and whatever the caller's accept() adds. An entry
// that inflates past the size its directory announced fails the zip.
// Files are created exclusively (never through a link or over a file) and
// synced; on failure the caller removes the half-filled folder.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace native {

struct ZipLimits {
  std::size_t maxEntries = 100'000;
  std::uint64_t maxTotalBytes = 4ull << 30;
};

struct ZipEntry {
  std::string name;  // relative to the target folder, no trailing "/"
  std::uint64_t size = 0;
  bool directory = false;
};

struct UnzipResult {
  bool ok = false;
  std::string error;
  std::vector<ZipEntry> entries;  // as extracted, in zip order
};

class QFileUtil {
 public:
  using Accept = std::function<bool(const ZipEntry&, std::string& why)>;

  // The bridge's operation: every entry into folder (ending in "/"), keeping
  // its relative path; true on success.
  static bool uncompressDir(const std::string& zipPath, const std::string& folder);
  [[nodiscard]] static UnzipResult uncompress(const std::string& zipPath, const std::string& folder,
                                              const Accept& accept = {}, const ZipLimits& limits = {});
  // The entries as the central directory lists them, after the same checks.
  [[nodiscard]] static UnzipResult list(const std::string& zipPath, const Accept& accept = {},
                                        const ZipLimits& limits = {});

  // uncompress() a share at a time, so a large zip does not hold up a frame:
  // the checks at construction, then step() inflates about `budget` bytes
  // (an entry's file costs `perEntry` besides its bytes) and says how much
  // it did. result() is final once done().
  class Unpacking {
   public:
    Unpacking(const std::string& zipPath, const std::string& folder, const Accept& accept = {},
              const ZipLimits& limits = {});
    ~Unpacking();
    Unpacking(const Unpacking&) = delete;
    Unpacking& operator=(const Unpacking&) = delete;

    std::uint64_t step(std::uint64_t budget, std::uint64_t perEntry = 0);
    bool done() const;
    const UnzipResult& result() const;

   private:
    struct State;
    std::unique_ptr<State> s_;
  };
};

}  // namespace native
