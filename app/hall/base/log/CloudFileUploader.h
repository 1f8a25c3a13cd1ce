#pragma once
// What the log upload needs of the cloud object store: the folder its keys
// live under and an upload of one local file. The completion comes later on
// the frame loop; true when the object was stored.
#include <functional>
#include <string>

namespace hall {

class CloudFileUploader {
 public:
  virtual ~CloudFileUploader() = default;
  // Folder prefix of the store's object keys, ending in "/".
  virtual std::string headPath() const = 0;
  virtual void uploadFile(const std::string& remoteKey, const std::string& localPath,
                          std::function<void(bool stored)> done) = 0;
};

}  // namespace hall
