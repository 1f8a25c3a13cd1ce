#pragma once
// The commit of a run's stage and the recovery at start-up.
//
// commit() first checks the staged set as a whole (every pending manifest
// loads, every pending file and every unpacked zip entry has its manifest's
// MD5 and size, a zip is unpacked into the stage only under its verified
// manifest); any mismatch commits nothing. Then it writes the intent record
// (every move, manifests last), synced and renamed into place: the one
// atomic step. Then the moves (file renames; a folder swap puts the old
// folder aside, the new one in, and deletes the old), then the record goes.
// Moves are idempotent, so recover() at the next start redoes a record it
// finds; old files never go before the new ones are in place.
//
// recover() runs before the first data file is read: it finishes a recorded
// commit or an interrupted removeCache(), makes a requested clear, keeps stages marked complete and
// deletes any other. It never touches committed files.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/assetmgr/UpdateConfig.h"
#include "app/assetmgr/UpdateFolder.h"
#include "app/assetmgr/UpdateInfo.h"
#include "app/assetmgr/UpdateStage.h"

namespace hall {

struct CommitResult {
  bool ok = true;
  UpdateConfig::UpdateRetType code = UpdateConfig::UpdateRetType::SUCCESSED;
  std::string error;
  std::vector<int> committed;  // packages whose manifest was committed, in chain order
};

class UpdateJournal {
 public:
  // Called at each point a crash may hit: "record", "move", "swap",
  // "removeCache"; tests kill the process there.
  using Checkpoint = std::function<void(std::string_view)>;

  explicit UpdateJournal(const UpdateFolder& folder, Checkpoint checkpoint = {})
      : folder_(folder), checkpoint_(std::move(checkpoint)) {}

  // Commits the stage's packages of the chain, in chain order. The stage is
  // deleted afterwards whatever the outcome.
  [[nodiscard]] CommitResult commit(const UpdateStage& stage, const UpdateInfo& info, const std::vector<int>& chain);
  void recover();
  // Deletes the update folder: renamed aside first, so a crash leaves it
  // whole or gone; nothing when there is none.
  void removeCache();
  // removeCache() at the next recover(), before anything is read.
  [[nodiscard]] bool requestClear();

  struct Move {
    enum class Kind { File, Folder };
    Kind kind = Kind::File;
    std::string from, to, aside;  // below the update folder
  };

 private:
  bool apply(const std::vector<Move>& moves);
  bool applyOne(const Move& m);
  void finish(const std::string& stageRoot);
  void at(std::string_view point) const {
    if (checkpoint_) checkpoint_(point);
  }

  const UpdateFolder& folder_;
  Checkpoint checkpoint_;
};

}  // namespace hall
