/*
 * Downloads one file with at most two requests, first to the main address and then to the backup.
 * doUpdate starts a request whose bytes are hashed and counted on arrival, and onResponse judges
 * the result by status, size and MD5. A refused answer goes to fail, which moves on to the backup
 * through onTwice or reports FAILED when there is none left.
 */
#include "app/assetmgr/Updater.h"

#include <curl/curl.h>

#include "app/assetmgr/UpdateCheckpoint.h"
#include <algorithm>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace hall {

Updater::Updater(engine::HttpClient& http, Params params) : http_(http), params_(std::move(params)) {}

// The request's callbacks hold this object's address, so the request must not outlive it.
Updater::~Updater() { cancel(); }

void Updater::cancel() {
  if (request_) http_.cancel(request_);
  request_ = 0;
}

bool Updater::doUpdate() {
  const std::string& url = isMain_ ? params_.url : params_.backurl;
  // An empty main address passes straight to the backup. On the backup onTwice returns false,
  // which ends the recursion.
  if (url.empty() || params_.path.empty()) return onTwice();
  // Each try starts from nothing; bytes left from a failed main try would spoil the backup's hash
  // and count.
  md5_.reset();
  received_ = 0;
  failure_ = Failure::None;
  ++tries_;
  engine::HttpRequest req;
  req.url = url;
  req.connectTimeout = params_.connectTimeout;
  req.totalTimeout = std::chrono::milliseconds(0);
  req.stallTimeout = params_.stallTimeout;
  req.minBytesPerSecond = params_.minBytesPerSecond;
  req.downloadPath = params_.path;
  // Kept connections; the stage is made durable as a whole before it is
  // marked complete or committed (UpdateStage::makeDurable).
  req.syncBeforeRename = false;
  // A known size of 0 gives a cap of 1, so a single stray byte gets past the cap and is refused by
  // the size comparison in onResponse.
  req.maxBodyBytes = params_.size ? std::max<std::int64_t>(*params_.size, 1) : params_.maxBytes;
  engine::HttpCallbacks cb;
  cb.onComplete = [this](const engine::HttpResponse& r) {
    // Cleared before onResponse, which may start the backup try and store a new id here; clearing
    // afterwards would lose that id and cancel could not stop the request.
    request_ = 0;
    onResponse(r);
  };
  const bool reports = params_.resType == RequestType::ZIP || params_.resType == RequestType::APK;
  if (reports || params_.onTransfer)
    cb.onProgress = [this, reports](std::int64_t now, std::int64_t total) {
      if (params_.onTransfer) params_.onTransfer(now, total);
      if (reports) onProgress(now, total);
    };
  if (params_.md5 || params_.size)
    cb.onBytes = [this](std::string_view bytes) {
      md5_.update(bytes);
      received_ += static_cast<std::int64_t>(bytes.size());
    };
  request_ = http_.start(std::move(req), std::move(cb));
  UpdateCheckpoint::reach("download");
  return true;
}

bool Updater::onTwice() {
  // isMain_ never goes back to true, so the switch happens once at most.
  if (!isMain_ || params_.backurl.empty()) return false;
  isMain_ = false;
  return doUpdate();
}

void Updater::onResponse(const engine::HttpResponse& r) {
  lastStatus_ = r.status;
  if (r.completed() && r.status == 200) {
    // Size is compared before the hash, so a short body is reported as Size and not as Md5.
    if (params_.size && received_ != *params_.size) return fail(Failure::Size);
    if (params_.md5 && md5_.hex() != *params_.md5) return fail(Failure::Md5);
    UpdateCheckpoint::reach("downloaded");
    return report(Status::SUCCESSED);
  }
  // A file we cannot write fails at once: the backup would fare no better.
  if (r.curlCode == CURLE_WRITE_ERROR) {
    failure_ = Failure::Write;
    engine::log::error("Updater: cannot write", params_.path, r.error);
    return report(Status::FAILED);
  }
  // Stored, but not the answer we take.
  if (r.completed() && r.status >= 200 && r.status < 300 && !engine::FileUtils::removeFile(params_.path))
    engine::log::warn("Updater: cannot remove the refused download", params_.path);
  // A body cut off at the cap ends with CURLE_FILESIZE_EXCEEDED and counts as Size, like one of
  // the wrong length.
  fail(r.completed() ? Failure::Status : (r.curlCode == CURLE_FILESIZE_EXCEEDED ? Failure::Size : Failure::NoAnswer));
}

void Updater::fail(Failure why) {
  failure_ = why;
  // A body refused here is already stored under the target path and must not be taken for a good
  // download.
  if ((why == Failure::Md5 || why == Failure::Size) && !engine::FileUtils::removeFile(params_.path))
    engine::log::warn("Updater: cannot remove the failed download", params_.path);
  engine::log::warn("Updater: download failed", isMain_ ? params_.url : params_.backurl, static_cast<int>(why),
                    lastStatus_);
  const Failure keep = failure_;
  if (onTwice()) return;
  failure_ = keep;
  report(Status::FAILED);
}

void Updater::onProgress(std::int64_t downloaded, std::int64_t total) {
  // Without a known total there is no percentage, and the division below would be by zero.
  if (total <= 0) return;
  report(Status::PROGRESS, 100.0 * static_cast<double>(downloaded) / static_cast<double>(total));
}

void Updater::report(Status status, double progress) {
  if (params_.callback) params_.callback(*this, status, progress);
}

}  // namespace hall
