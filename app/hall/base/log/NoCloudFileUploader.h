#pragma once
// Stand-in for builds without a cloud store: says so and reports every
// upload as not stored.
#include "app/hall/base/log/CloudFileUploader.h"

namespace hall {

class NoCloudFileUploader final : public CloudFileUploader {
 public:
  std::string headPath() const override { return {}; }
  void uploadFile(const std::string& remoteKey, const std::string& localPath,
                  std::function<void(bool stored)> done) override;
};

}  // namespace hall
