/*
 * Answers the request inside the call itself: one warning is logged, then done, when set, runs
 * with false before uploadFile returns.
 */
#include "app/hall/base/log/NoCloudFileUploader.h"

#include "engine/base/Log.h"

namespace hall {

void NoCloudFileUploader::uploadFile(const std::string& remoteKey, const std::string& localPath,
                                     std::function<void(bool stored)> done) {
  engine::log::warn("cloud store not available, not uploaded:", localPath, remoteKey);
  if (done) done(false);
}

}  // namespace hall
