#pragma once
// One run's downloads, kept apart in "upd/.stage/<run id>/" until the commit:
// pending manifests and files under their names with ".upd", package zips
// under their own names. Nothing a run fetches touches the committed files
// or another run's stage. A run that finished its downloads but leaves the
// commit to the next start (a run that is not forced) marks its stage
// complete; start-up recovery keeps complete stages and deletes the others.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/assetmgr/UpdateFolder.h"

namespace hall {

class UpdateStage {
 public:
  // A fresh stage for the run (one left under the same id is deleted);
  // nothing when the folder cannot be made safely.
  [[nodiscard]] static std::optional<UpdateStage> create(const UpdateFolder& folder, std::string runId);
  // An existing stage.
  [[nodiscard]] static std::optional<UpdateStage> open(const UpdateFolder& folder, std::string runId);
  // Ids of the stages marked complete, oldest name first.
  static std::vector<std::string> completeRuns(const UpdateFolder& folder);
  // A new id: start time and process, unique among the runs of a device.
  static std::string newRunId();
  // A name a stage may have: one segment, not hidden.
  static bool isRunId(std::string_view id);

  const std::string& runId() const { return runId_; }
  // Ends in "/".
  const std::string& root() const { return root_; }
  const UpdateFolder& folder() const { return *folder_; }

  // Where the run saves a package's pending manifest, a pending file and a
  // package zip; each folder on the way is created. Nothing for a name that
  // would leave the stage or pass a link.
  [[nodiscard]] std::optional<std::string> pendingManifest(const PackageRec& p) const;
  [[nodiscard]] std::optional<std::string> pendingFile(std::string_view name) const;
  [[nodiscard]] std::optional<std::string> zipFile(const PackageRec& p) const;
  // The same paths without creating anything.
  std::string pendingPath(std::string_view name) const {
    return root_ + std::string(name) + std::string(UpdateConfig::updateFilePostfix);
  }
  std::string path(std::string_view name) const { return root_ + std::string(name); }

  // Everything written under the stage on disk: its downloads are not
  // synced one by one. One sync of the stage's file system.
  [[nodiscard]] bool makeDurable() const;
  // The complete mark, synced, after the stage's files.
  [[nodiscard]] bool markComplete() const;
  bool isComplete() const;
  void unmarkComplete() const;
  // Deletes the stage; never anything past a link.
  void remove() const;

  static constexpr std::string_view kCompleteMark = ".complete";

 private:
  UpdateStage(const UpdateFolder& folder, std::string runId);
  std::optional<std::string> prepare(std::string_view nameBelowStage) const;

  const UpdateFolder* folder_;
  std::string runId_, root_;
};

}  // namespace hall
