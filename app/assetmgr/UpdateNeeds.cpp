#include "app/assetmgr/UpdateNeeds.h"

#include <string_view>
#include <unordered_map>

#include "app/assetmgr/UpdateConfig.h"
#include "app/assetmgr/UpdateFolder.h"
#include "app/assetmgr/util/Md5.h"

namespace hall {

NeedDownload updateNeedDownloadFiles(const Manifest* oldManifest, const Manifest& newManifest,
                                     const CurrentMd5& currentMd5) {
  NeedDownload need;
  if (!oldManifest) {
    need.zip = true;
    return need;
  }
  if (newManifest.version <= oldManifest->version) return need;
  // Old rows by name, in order; a matched row is used up.
  struct Slot {
    std::vector<std::size_t> rows;
    std::size_t next = 0;
  };
  std::unordered_map<std::string_view, Slot> index;
  index.reserve(oldManifest->fileInfoList.size());
  for (std::size_t i = 0; i < oldManifest->fileInfoList.size(); ++i)
    index[oldManifest->fileInfoList[i].name].rows.push_back(i);
  for (const auto& row : newManifest.fileInfoList) {
    bool fetch = true;
    if (auto it = index.find(row.name); it != index.end() && it->second.next < it->second.rows.size()) {
      ++it->second.next;
      auto md5 = currentMd5(row.name);
      fetch = !md5 || *md5 != row.md5;
    }
    if (fetch) need.files.push_back(row);
  }
  if (need.files.size() >= static_cast<std::size_t>(UpdateConfig::updateFileCount)) {
    need.files.clear();
    need.zip = true;
  }
  return need;
}

CurrentMd5 currentMd5In(const UpdateFolder& folder) {
  return [&folder](const std::string& name) -> std::optional<std::string> {
    auto path = folder.currentCopy(name);
    if (!path) return std::nullopt;
    auto d = md5OfFile(*path);
    if (!d) return std::nullopt;
    return d->md5;
  };
}

}  // namespace hall
