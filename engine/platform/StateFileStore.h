#pragma once
// The signed state-file store: one named file in a folder (the writable
// path), whose owner's listener turns values into the table to store on a
// save and the stored table back into values on a load. The listener's
// table is {"data": <bytes>}; the store writes
//
//   "HSTF" | version byte 1 | HMAC-SHA256(key, "HSTF" | 1 | data) | data
//
// atomically with mode 0600. A file that fails the check (magic, version,
// length, signature) or whose content the listener cannot read is moved to
// "<name>.corrupt" with a log line, and the load yields nothing, so the
// owner starts empty and the damaged file is kept for a look.
//
// Failures reach the listener as an event with an error code; it answers
// those with nothing.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Value.h"

namespace engine {

class StateFileStore {
 public:
  static constexpr std::string_view kMagic = "HSTF";
  static constexpr unsigned char kVersion = 1;
  static constexpr std::string_view kSave = "save";
  static constexpr std::string_view kLoad = "load";
  static constexpr std::string_view kCorruptSuffix = ".corrupt";
  enum ErrorCode { kReadFailed = 1, kBadHeader = 2, kBadSignature = 3, kUnreadableContent = 4, kWriteFailed = 5 };

  struct Event {
    std::string_view name;      // kSave, kLoad, or "error"
    const engine::Value& values;
    std::optional<int> errorCode;
  };
  using Listener = std::function<std::optional<engine::Value>(const Event& event)>;

  explicit StateFileStore(std::string folder);

  void init(std::string fileName, Listener listener, std::string signingKey);
  std::string path() const;
  bool exists() const;
  // False when the listener gave no table or the write failed.
  bool save(const engine::Value& values);
  // What the listener made of the stored table; nothing when there is no
  // file or it failed (see above).
  std::optional<engine::Value> load();

 private:
  std::string sign(std::string_view data) const;
  void fail(int code, std::string_view why);
  void moveAside(int code, std::string_view why);

  std::string folder_;
  std::string fileName_;
  Listener listener_;
  std::string key_;
};

}  // namespace engine
