/*
 * Keeps a device id in a small text file and makes new ones. The constructor fixes the full path,
 * which read and write share; write puts down the single line that read takes apart at "=". draw
 * does not touch the file, so keeping a drawn id takes a separate write.
 */
#include "native/MachineKey.h"

#include <openssl/rand.h>
#include <sys/random.h>

#include <stdexcept>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "native/Text.h"

namespace native {
namespace {
void randomBytes(unsigned char* out, std::size_t n) {
  if (RAND_bytes(out, static_cast<int>(n)) == 1) return;
  std::size_t got = 0;
  while (got < n) {
    // Reached only when OpenSSL reports failure. getrandom may deliver fewer bytes than asked, so
    // each round continues behind those already in place.
    ssize_t r = ::getrandom(out + got, n - got, 0);
    if (r < 0) throw std::runtime_error("no random source for the device id");
    got += static_cast<std::size_t>(r);
  }
}
}  // namespace

MachineKey::MachineKey(std::string writablePath) : path_(std::move(writablePath)) {
  if (!path_.empty() && path_.back() != '/') path_ += '/';
  path_ += kFileName;
}

std::optional<std::string> MachineKey::read() const {
  auto content = engine::FileUtils::readFile(path_);
  if (!content) return std::nullopt;
  auto pieces = text::split(*content, "=");
  engine::log::print("a[1] = ", pieces.size() > 0 ? pieces[0] : std::string("nil"));
  engine::log::print("a[2] = ", pieces.size() > 1 ? text::masked(pieces[1]) : std::string("nil"));
  if (pieces.size() < 2) return std::nullopt;
  // write puts a space after "=", so the id "abc" comes back as " abc" and needs trimming.
  std::string id = text::trim(pieces[1]);
  if (id.empty()) return std::nullopt;
  return id;
}

bool MachineKey::write(std::string_view id) const {
  bool ok = engine::FileUtils::writeFileAtomic(path_, "machineKey = " + std::string(id));
  engine::log::print("writeLauncher_machineKey machineKey =  ", ok ? "true" : "false");
  return ok;
}

std::string MachineKey::draw() {
  // Rejection keeps every character equally likely: 245 = 7 * 35.
  constexpr unsigned kLimit = 256 - 256 % kAlphabet.size();
  std::string id;
  unsigned char buf[32];
  while (id.size() < kIdLength) {
    randomBytes(buf, sizeof buf);
    for (unsigned char b : buf) {
      // Byte 244 gives 244 % 35 = 34, the letter "z". Bytes 245 to 255 would give the first 11
      // characters an eighth chance, so they are skipped.
      if (b >= kLimit) continue;
      id.push_back(kAlphabet[b % kAlphabet.size()]);
      if (id.size() == kIdLength) break;
    }
  }
  return id;
}

}  // namespace native
