#pragma once
// What a package needs from its new manifest: the rows whose current copy
// is missing or differs, or the whole zip. A pure function of the two
// manifests and the current copies' MD5, matched through a name index so
// that large manifests compare in linear time.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/assetmgr/UpdateInfo.h"

namespace hall {

class UpdateFolder;

struct NeedDownload {
  bool zip = false;                // fetch the package zip instead of files
  std::vector<ManifestRow> files;  // in the new manifest's order
  bool empty() const { return !zip && files.empty(); }
};

// The MD5 of a file's current copy, or nothing when there is none.
using CurrentMd5 = std::function<std::optional<std::string>(const std::string& name)>;

// oldManifest null: the package was never installed, its zip is fetched.
// Nothing is needed unless the new version is greater. An old row matches
// the first new row of its name only; old rows no new row matches are left
// alone. With updateFileCount files or more, the zip is fetched instead.
NeedDownload updateNeedDownloadFiles(const Manifest* oldManifest, const Manifest& newManifest,
                                     const CurrentMd5& currentMd5);

// Current copies from the update folder: committed, else packaged.
CurrentMd5 currentMd5In(const UpdateFolder& folder);

}  // namespace hall
