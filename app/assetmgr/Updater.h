#pragma once
// One download of the update: a GET of the main address into a local path,
// with one try of the backup address, reporting progress and the outcome to
// a callback. A download whose MD5 and size are known is hashed as its bytes
// arrive and cut off past its size; a body that does not match counts as a
// failed answer (the backup is tried). A body without a known size is cut
// off past maxBytes. Time-outs: connect 10 s, less than 1 KiB a second over
// 30 s, no total limit (package zips are large).
//
//   Updater u(http, {.tag = {.kind = RequestType::RES, .md5 = row.md5},
//                    .url = base + row.name, .backurl = backup + row.name,
//                    .path = *stage.pendingFile(row.name), .resType = RequestType::RES,
//                    .md5 = row.md5, .size = row.size, .callback = onDone});
//   u.doUpdate();
//
// The owner keeps the object until its final callback (SUCCESSED or
// FAILED); destroying it earlier cancels the request without a callback.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/assetmgr/UpdateConfig.h"
#include "app/hall/base/util/Md5.h"
#include "engine/network/HttpClient.h"

namespace hall {

// What the caller reads back in its callback.
struct UpdaterTag {
  UpdateConfig::RequestType kind = UpdateConfig::RequestType::LAUNCHER;
  int packageId = 0;  // manifests and zips
  std::string md5;    // single files: the row's MD5
  std::string name;   // single files: the row's name
};

class Updater {
 public:
  using Status = UpdateConfig::UpdateStatus;
  using RequestType = UpdateConfig::RequestType;
  // progress: percent, for PROGRESS only.
  using Callback = std::function<void(Updater&, Status, double progress)>;
  enum class Failure { None, NoAnswer, Status, Write, Md5, Size };

  struct Params {
    UpdaterTag tag;
    std::string url;
    std::string backurl;  // empty: none
    std::string path;
    RequestType resType = RequestType::LAUNCHER;
    std::optional<std::string> md5;
    std::optional<std::int64_t> size;
    Callback callback;
    // Sees the bytes of every try as they arrive (total 0 while unknown),
    // whatever the kind; progress callbacks stay for ZIP and APK.
    std::function<void(std::int64_t received, std::int64_t total)> onTransfer;
    // The cap of a body whose size is not known; its kind's, set by the caller.
    std::int64_t maxBytes = 0;
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds stallTimeout{30'000};
    std::int64_t minBytesPerSecond = 1024;
  };

  Updater(engine::HttpClient& http, Params params);
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // Starts the try at the current address; false when no try could start.
  [[nodiscard]] bool doUpdate();
  // Moves to the backup address once; false when there is none.
  bool onTwice();
  // Stops the try under way; no callback follows.
  void cancel();

  const UpdaterTag& tag() const { return params_.tag; }
  const std::string& path() const { return params_.path; }
  RequestType resType() const { return params_.resType; }
  bool isMain() const { return isMain_; }
  bool running() const { return request_ != 0; }
  // Why the last try failed, and its HTTP status (0: no answer).
  Failure failure() const { return failure_; }
  long lastStatus() const { return lastStatus_; }
  int tries() const { return tries_; }

 private:
  void onResponse(const engine::HttpResponse& response);
  void onProgress(std::int64_t downloaded, std::int64_t total);
  void fail(Failure why);
  void report(Status status, double progress = 0);

  engine::HttpClient& http_;
  Params params_;
  bool isMain_ = true;
  engine::HttpClient::RequestId request_ = 0;
  Md5 md5_;
  std::int64_t received_ = 0;
  Failure failure_ = Failure::None;
  long lastStatus_ = 0;
  int tries_ = 0;
};

}  // namespace hall
