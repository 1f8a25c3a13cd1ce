/*
 * Keeps one signed file and lets the listener translate between the owner's values and the stored
 * bytes. save asks the listener for a table, signs its data and replaces the file atomically; load
 * checks the header, then the signature, and only then hands the data to the listener. Both
 * directions use sign, so they agree on what the signature covers. Without a listener and a file
 * name from init, save and load return early and report nothing.
 */
#include "engine/platform/StateFileStore.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {
namespace {
constexpr std::size_t kMacSize = 32;
// 4 + 1 + 32 = 37, the offset where the data begins.
constexpr std::size_t kHeaderSize = 4 + 1 + kMacSize;
}  // namespace

StateFileStore::StateFileStore(std::string folder) : folder_(std::move(folder)) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

void StateFileStore::init(std::string fileName, Listener listener, std::string signingKey) {
  fileName_ = std::move(fileName);
  listener_ = std::move(listener);
  key_ = std::move(signingKey);
}

std::string StateFileStore::path() const { return folder_ + fileName_; }
bool StateFileStore::exists() const { return !fileName_.empty() && FileUtils::isFile(path()); }

std::string StateFileStore::sign(std::string_view data) const {
  std::string header(kMagic);
  header.push_back(static_cast<char>(kVersion));
  std::string msg = header + std::string(data);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()), reinterpret_cast<const unsigned char*>(msg.data()),
       msg.size(), mac, &len);
  return std::string(reinterpret_cast<const char*>(mac), len);
}

void StateFileStore::fail(int code, std::string_view why) {
  log::warn("StateFileStore:", fileName_, why);
  // Event holds a reference to its values, so the empty value needs a lifetime beyond the
  // expression that builds the event.
  static const engine::Value kNone;
  if (listener_) listener_(Event{"error", kNone, code});
}

// When the rename fails the file stays in place and the next load meets it again; the listener
// gets its error code either way.
void StateFileStore::moveAside(int code, std::string_view why) {
  std::string aside = path() + std::string(kCorruptSuffix);
  bool moved = FileUtils::rename(path(), aside);
  log::warn("StateFileStore:", fileName_, why, moved ? "moved to" : "could not be moved to", aside);
  fail(code, why);
}

bool StateFileStore::save(const engine::Value& values) {
  if (!listener_ || fileName_.empty()) return false;
  std::optional<engine::Value> table = listener_(Event{kSave, values, std::nullopt});
  if (!table || !table->isRecord() || !(*table)["data"].isString()) return false;
  const std::string& data = (*table)["data"].asString();
  std::string bytes(kMagic);
  bytes.push_back(static_cast<char>(kVersion));
  bytes += sign(data);
  bytes += data;
  if (!FileUtils::createDirectories(folder_) || !FileUtils::writeFileAtomic(path(), bytes, 0600)) {
    fail(kWriteFailed, "write failed");
    return false;
  }
  return true;
}

std::optional<engine::Value> StateFileStore::load() {
  if (!listener_ || !exists()) return std::nullopt;
  std::optional<std::string> bytes = FileUtils::readFile(path());
  // A failed read says nothing about the content, so the file is not moved aside.
  if (!bytes) {
    fail(kReadFailed, "unreadable");
    return std::nullopt;
  }
  // The size test must come first: it keeps the index 4 and the cuts below inside the buffer.
  // Exactly 37 bytes pass, with empty data.
  if (bytes->size() < kHeaderSize || bytes->compare(0, 4, kMagic) != 0 ||
      static_cast<unsigned char>((*bytes)[4]) != kVersion) {
    moveAside(kBadHeader, "not a state file of this version");
    return std::nullopt;
  }
  std::string_view all(*bytes);
  std::string_view mac = all.substr(5, kMacSize), data = all.substr(kHeaderSize);
  std::string expected = sign(data);
  if (CRYPTO_memcmp(mac.data(), expected.data(), kMacSize) != 0) {
    moveAside(kBadSignature, "signature check failed");
    return std::nullopt;
  }
  engine::Value table = engine::Value::record({{"data", std::string(data)}});
  std::optional<engine::Value> values = listener_(Event{kLoad, table, std::nullopt});
  if (!values) moveAside(kUnreadableContent, "content unreadable");
  return values;
}

}  // namespace engine
