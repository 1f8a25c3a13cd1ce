#pragma once
// The update folder "upd/" under the writable path and its names: the stored
// description, committed files under their relative names, pending files
// with ".upd", package zips and folders, the runs' stages under ".stage/"
// and the commit's intent record. Committed files are found ahead of the
// packaged ones because the start-up search paths put "upd/res/" and
// "upd/src/" first (searchPaths()).
//
// Nothing under "upd/" is written, renamed or deleted through a symbolic
// link: safePath() refuses a name with a link on its way.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/assetmgr/UpdateConfig.h"
#include "app/assetmgr/UpdateInfo.h"

namespace engine {
class FileUtils;
}

namespace hall {

class UpdateFolder {
 public:
  UpdateFolder(std::string packageRoot, std::string writablePath);
  explicit UpdateFolder(const engine::FileUtils& files);

  // writable + "upd/".
  const std::string& root() const { return root_; }
  const std::string& packageRoot() const { return packageRoot_; }
  const std::string& writablePath() const { return writable_; }

  // The stored description, and the pending one a game update prefers.
  std::string description() const { return root_ + std::string(UpdateConfig::gameVersionName); }
  std::string pendingDescription() const { return description() + std::string(UpdateConfig::updateFilePostfix); }
  // A file or manifest by its name from the application root.
  std::string committed(std::string_view name) const { return root_ + std::string(name); }
  std::string pending(std::string_view name) const {
    return root_ + std::string(name) + std::string(UpdateConfig::updateFilePostfix);
  }
  std::string packaged(std::string_view name) const { return packageRoot_ + std::string(name); }
  std::string zipFile(const PackageRec& p) const { return root_ + p.zipFile(); }
  std::string packageFolder(const PackageRec& p) const { return root_ + p.folder(); }

  // The committed copy when there is one, else the packaged copy; nothing
  // when neither exists. A pending copy never counts.
  std::optional<std::string> currentCopy(std::string_view name) const;
  // A package's manifest: the committed one, else the packaged one.
  std::optional<std::string> currentManifest(const PackageRec& p) const { return currentCopy(p.flistPath); }

  // Where the runs stage their downloads, one folder per run.
  std::string stagesRoot() const { return root_ + ".stage/"; }
  std::string stage(std::string_view runId) const { return stagesRoot() + std::string(runId) + "/"; }
  // The commit's intent record.
  std::string journal() const { return root_ + ".journal"; }
  // Where removeCache moves the folder before deleting it.
  std::string removing() const { return writable_ + "upd.removing/"; }
  // Asks the next start to delete the folder (a clear that may not happen
  // under the running hall).
  std::string clearRequest() const { return writable_ + "upd.clear"; }
  // The text of the last clear request made, kept when the request itself
  // cannot be deleted, so the same request never clears twice.
  std::string clearMade() const { return writable_ + "upd.cleared"; }

  // The full path of a name below root, when every part of the way that
  // exists is a real folder (no symbolic link), root itself included.
  std::optional<std::string> safePath(std::string_view nameBelowRoot) const;
  // True when no part of full (a path below root) is a symbolic link.
  bool noLinkOnTheWay(const std::string& full) const;

  // The search paths of the application, updated copies first.
  std::vector<std::string> searchPaths() const;

  // Off while a commit is left half done: the committed files are then a
  // mixture of versions, and the application runs on the packaged ones
  // alone (searchPaths(), currentCopy(), and useCommitted() on the files).
  bool committedInUse() const { return committedInUse_; }
  void setCommittedInUse(bool inUse) { committedInUse_ = inUse; }
  // Sets the flag and, when off, drops every search path under "upd/" from
  // files, also those added later.
  void useCommitted(engine::FileUtils& files, bool inUse);

  // Creates root, "res/" and "src/" (what every lobby run starts with).
  bool createTopFolders() const;

 private:
  std::string packageRoot_, writable_, root_;
  bool committedInUse_ = true;
};

}  // namespace hall
