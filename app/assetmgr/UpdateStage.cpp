/*
 * Manages the folder that holds one run's downloads: makes or reopens it, hands out paths inside
 * it and records in a mark file that the downloads are finished and on disk. A run calls create,
 * writes to the paths it is given and then calls markComplete; a later start finds the stage
 * through completeRuns and open. The object keeps only a pointer to its UpdateFolder, which must
 * outlive it.
 */
#include "app/assetmgr/UpdateStage.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "app/assetmgr/UpdateFiles.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SafePath.h"

namespace hall {

UpdateStage::UpdateStage(const UpdateFolder& folder, std::string runId)
    : folder_(&folder), runId_(std::move(runId)), root_(folder.stage(runId_)) {}

// The order matters: front() is undefined on an empty string, so this relies on isSafeSegment
// refusing one first.
bool UpdateStage::isRunId(std::string_view id) { return engine::isSafeSegment(id) && id.front() != '.'; }

std::optional<UpdateStage> UpdateStage::create(const UpdateFolder& folder, std::string runId) {
  if (!isRunId(runId)) return std::nullopt;
  UpdateStage s(folder, std::move(runId));
  // Links are looked for before anything is deleted, and again after the folders are made, because
  // the path may have changed or come into being in between.
  if (!folder.noLinkOnTheWay(s.root_) || !updfiles::removeBelow(folder, s.root_)) return std::nullopt;
  if (!engine::FileUtils::createDirectories(s.root_) || !folder.noLinkOnTheWay(s.root_)) return std::nullopt;
  return s;
}

std::optional<UpdateStage> UpdateStage::open(const UpdateFolder& folder, std::string runId) {
  if (!isRunId(runId)) return std::nullopt;
  UpdateStage s(folder, std::move(runId));
  if (!folder.noLinkOnTheWay(s.root_) || !engine::FileUtils::isDirectory(s.root_)) return std::nullopt;
  return s;
}

std::vector<std::string> UpdateStage::completeRuns(const UpdateFolder& folder) {
  std::vector<std::string> ids;
  // Going through open skips entries that are no run id or no directory.
  for (const auto& name : engine::FileUtils::listDirectory(folder.stagesRoot()))
    if (auto s = open(folder, name); s && s->isComplete()) ids.push_back(name);
  return ids;
}

std::string UpdateStage::newRunId() {
  static std::atomic<unsigned> counter{0};
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // The counter separates ids made in the same millisecond by one process, the process id those of
  // two processes, as in 1700000000000-4321-0.
  return std::to_string(ms) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

std::optional<std::string> UpdateStage::prepare(std::string_view nameBelowStage) const {
  if (!engine::isSafeRelativePath(nameBelowStage)) return std::nullopt;
  std::string full = root_ + std::string(nameBelowStage);
  // The path is returned only once its parent folders exist, so the caller can create the file
  // straight away.
  if (!updfiles::makeParents(*folder_, full)) return std::nullopt;
  return full;
}

std::optional<std::string> UpdateStage::pendingManifest(const PackageRec& p) const {
  return pendingFile(p.flistPath);
}

std::optional<std::string> UpdateStage::pendingFile(std::string_view name) const {
  if (!isConfinedName(name)) return std::nullopt;
  return prepare(std::string(name) + std::string(UpdateConfig::updateFilePostfix));
}

std::optional<std::string> UpdateStage::zipFile(const PackageRec& p) const {
  if (!isConfinedPackageFolder(p.zipPath, p.packageName)) return std::nullopt;
  return prepare(p.zipFile());
}

bool UpdateStage::makeDurable() const {
  const int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // syncfs flushes the whole file system behind the descriptor, so the stage's directory is enough
  // to cover every file in it.
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

bool UpdateStage::markComplete() const {
  // The mark comes last: if the process dies during the sync, the stage has no mark and does not
  // count as complete.
  return folder_->noLinkOnTheWay(root_) && makeDurable() &&
         engine::FileUtils::writeFileAtomic(root_ + std::string(kCompleteMark), runId_);
}

bool UpdateStage::isComplete() const { return engine::FileUtils::isFile(root_ + std::string(kCompleteMark)); }

void UpdateStage::unmarkComplete() const {
  // The directory is synced so that the removed mark does not come back after a power loss.
  if (engine::FileUtils::removeFile(root_ + std::string(kCompleteMark))) updfiles::syncDir(root_);
}

void UpdateStage::remove() const {
  if (!updfiles::removeBelow(*folder_, root_)) engine::log::warn("update: cannot delete the stage", root_);
}

}  // namespace hall
