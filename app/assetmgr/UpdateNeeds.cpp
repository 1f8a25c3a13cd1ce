/*
 * Decides whether a package needs nothing, single files or its whole zip. Rows of the two
 * manifests are paired by name, and the MD5 of the file's current copy then settles each pair.
 * That MD5 comes through a callback, which currentMd5In() supplies from the update folder.
 */
#include "app/assetmgr/UpdateNeeds.h"

#include <string_view>
#include <unordered_map>

#include "app/assetmgr/UpdateConfig.h"
#include "app/assetmgr/UpdateFolder.h"
#include "app/hall/base/util/Md5.h"

namespace hall {

NeedDownload updateNeedDownloadFiles(const Manifest* oldManifest, const Manifest& newManifest,
                                     const CurrentMd5& currentMd5) {
  NeedDownload need;
  if (!oldManifest) {
    need.zip = true;
    return need;
  }
  if (newManifest.version <= oldManifest->version) return need;
  // Old rows by name: the first unmatched row of each name, and from each
  // row the next of the same name. A matched row is used up.
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  const auto& oldRows = oldManifest->fileInfoList;
  std::vector<std::size_t> nextSame(oldRows.size(), none);
  std::unordered_map<std::string_view, std::size_t> first;
  first.reserve(oldRows.size());
  // Walking backwards leaves each name's rows in ascending order: with one name at rows 1 and 4,
  // first ends at 1 and nextSame[1] is 4.
  for (std::size_t i = oldRows.size(); i-- > 0;) {
    auto [it, fresh] = first.try_emplace(oldRows[i].name, i);
    if (!fresh) {
      nextSame[i] = it->second;
      it->second = i;
    }
  }
  for (const auto& row : newManifest.fileInfoList) {
    bool fetch = true;
    if (auto it = first.find(row.name); it != first.end() && it->second != none) {
      it->second = nextSame[it->second];
      auto md5 = currentMd5(row.name);
      // The old row's own MD5 is not consulted, so a damaged or missing copy is fetched again.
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
  // Holds the folder by reference, so the folder must outlive the returned function.
  return [&folder](const std::string& name) -> std::optional<std::string> {
    auto path = folder.currentCopy(name);
    if (!path) return std::nullopt;
    auto d = md5OfFile(*path);
    if (!d) return std::nullopt;
    return d->md5;
  };
}

}  // namespace hall
