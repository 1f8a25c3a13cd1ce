#pragma once
// The packaged manifests and the update worlds built from them.
//
// A manifest has one row for every file of its package's folder except the
// manifest itself, in a depth-first walk (a folder's files before its
// subfolders, each level sorted without regard to case), with the MD5 and
// size of the file as shipped. The version is the release's: only a higher
// version makes installations fetch the package.
#include <optional>
#include <string>
#include <vector>

#include "app/assetmgr/UpdateInfo.h"
#include "engine/base/Value.h"

namespace flistgen {

// One of the six packages the application ships, and where the update
// description places it (id, chain order, zip folder).
struct Package {
  int id;
  std::string folder;    // from the application root, ending in "/"
  std::string manifest;  // flistPath
  std::int64_t version;  // as shipped
  std::string zipPath, packageName;
};

// In chain order from package 1.
const std::vector<Package>& shippedPackages();

// The rows of a package folder under root, as the rule above lists them.
[[nodiscard]] std::optional<std::vector<hall::ManifestRow>> rowsOf(const std::string& root, const Package& p);

// Differences between the manifest at root and the folder, one line each;
// empty when they match.
std::vector<std::string> check(const std::string& root, const Package& p);
// Rewrites the package's manifest from its folder, keeping its version
// (the shipped one when there is no manifest yet).
[[nodiscard]] bool update(const std::string& root, const Package& p);

// Publishes an update world from an installed (old) tree and a new one:
// "files/" holds every package's manifest, files and zip, "mobile/" the
// description ("{{server}}" stands for the server's address). A package
// whose rows differ from the old tree's manifest gets the higher of the new
// tree's version and the old one plus 1.
struct PublishOptions {
  std::string oldRoot, newRoot, out;
  int forceUpdate = 1;
  std::int64_t apkVersion = 1;
};
[[nodiscard]] bool publish(const PublishOptions& options, std::string& error);

// The description of an installed tree as it stands: every package at the
// version of its manifest there (the shipped one when it has none), so an
// installation of that tree has nothing to fetch; forced, so the start-up
// run ends before the application starts.
engine::Value installedDescription(const std::string& root);

}  // namespace flistgen
