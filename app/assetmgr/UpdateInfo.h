#pragma once
// The update description the server publishes and the package manifests,
// read from JSON data (never run). Every path the server names is checked
// here, since it names what the update writes and deletes: a description or
// manifest with a missing field, a field of the wrong type or a path that
// could leave the update folder does not load.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/hall/base/util/PointInfo.h"
#include "engine/base/Value.h"

namespace hall {

// A value read from outside data, or why it was refused.
template <typename T>
struct Loaded {
  std::optional<T> value;
  std::string error;
  explicit operator bool() const { return value.has_value(); }
  const T& operator*() const { return *value; }
  const T* operator->() const { return &*value; }
  static Loaded fail(std::string why) { return Loaded{std::nullopt, std::move(why)}; }
};

struct UrlPair {
  std::string mainUrl, reserveUrl;
};

struct PackageRec {
  int id = 0;
  std::string flistPath;  // manifest, from the application root
  std::int64_t version = 0;
  int nextPackageId = 0;    // 0 ends the chain
  std::string zipPath;      // folder holding the package folder, "" or ending in "/"
  std::string packageName;  // one segment
  double zipSize = 0;       // progress weight of the zip

  // zipPath + packageName + ".zip" and zipPath + packageName + "/".
  std::string zipFile() const { return zipPath + packageName + ".zip"; }
  std::string folder() const { return zipPath + packageName + "/"; }
};

struct UpdateInfo {
  std::int64_t forceUpdate = 0;  // only 1 is forced; the background commit acts on 0 alone
  std::int64_t apkVersion = 0;
  std::int64_t apkSize = 0;      // 0 when the description gives none
  UrlPair downloadapkUrl, updateUrl, downloadUrl;
  std::map<int, PackageRec> packages;
  std::optional<PointInfo> pointInfo;

  bool forced() const { return forceUpdate == 1; }
  const PackageRec* package(int id) const {
    auto it = packages.find(id);
    return it == packages.end() ? nullptr : &it->second;
  }
};

struct ManifestRow {
  std::string name;  // from the application root, "res/..." or "src/..."
  std::string md5;   // 32 lowercase hexadecimal digits
  std::optional<std::int64_t> size;
};

struct Manifest {
  std::int64_t version = 0;
  std::vector<ManifestRow> fileInfoList;
};

// A file name a manifest may list: a safe relative path beginning "res/" or
// "src/", with a file below it.
bool isConfinedName(std::string_view name);
// zipPath + packageName + "/" is a confined folder.
bool isConfinedPackageFolder(std::string_view zipPath, std::string_view packageName);
bool isMd5Text(std::string_view text);

[[nodiscard]] Loaded<UpdateInfo> parseUpdateInfo(const engine::Value& v);
[[nodiscard]] Loaded<UpdateInfo> parseUpdateInfoText(std::string_view json);
[[nodiscard]] Loaded<Manifest> parseManifest(const engine::Value& v);
[[nodiscard]] Loaded<Manifest> parseManifestText(std::string_view json);
// The most an update server may send of each kind: its answer is cut off
// there while it arrives, and a stored file beyond it does not load.
inline constexpr std::int64_t kMaxDescriptionBytes = std::int64_t{1} << 20;
inline constexpr std::int64_t kMaxManifestBytes = std::int64_t{8} << 20;
// A zip's declared size is a progress weight, not its length: packages, the
// installer and files listed without a size share one bound.
inline constexpr std::int64_t kMaxPackageBytes = std::int64_t{1} << 30;

// Reads and parses a file by its full path.
[[nodiscard]] Loaded<UpdateInfo> loadUpdateInfoFile(const std::string& path);
[[nodiscard]] Loaded<Manifest> loadManifestFile(const std::string& path);

engine::Value toValue(const Manifest& m);
std::string toJson(const Manifest& m);

}  // namespace hall
