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
// commit() runs in one go; begin() gives the same commit as steps of a
// bounded amount of work, for the frame loop: the same checks, record and
// moves in the same order, so a kill between two steps leaves what a kill
// inside commit() leaves.
//
// recover() runs before the first data file is read: it finishes a recorded
// commit or an interrupted removeCache(), makes a requested clear, keeps stages marked complete and
// deletes any other. It never touches committed files. A commit it cannot
// finish keeps its record and stage for the next start; until then the
// application runs on the packaged files alone.
#include <cstdint>
#include <functional>
#include <memory>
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
  // The record and its stage stayed: the moves stopped halfway, and the
  // committed files are a mixture until the next start finishes them.
  bool unfinished = false;
};

class UpdateJournal {
 public:
  // Called at each point a crash may hit: "record", "move", "swap",
  // "removeCache"; tests kill the process there.
  using Checkpoint = std::function<void(std::string_view)>;

  explicit UpdateJournal(const UpdateFolder& folder, Checkpoint checkpoint = {})
      : folder_(folder), checkpoint_(std::move(checkpoint)) {}

  // Commits the stage's packages of the chain, in chain order. The stage is
  // deleted afterwards, unless the moves stopped halfway (then the record
  // needs it). Refused while an earlier commit is unfinished.
  [[nodiscard]] CommitResult commit(const UpdateStage& stage, const UpdateInfo& info, const std::vector<int>& chain);
  class Commit;
  // The commit of commit(), made by Commit::step(); the stage, description
  // and chain are copied.
  [[nodiscard]] std::unique_ptr<Commit> begin(const UpdateStage& stage, const UpdateInfo& info,
                                              const std::vector<int>& chain) const;
  // Confined like the moves: nothing outside the update folder, and nothing
  // past a link, is removed or moved, whatever the record says.
  void recover();
  // An intent record is left: a commit stopped halfway.
  bool unfinished() const;
  // Deletes the update folder: renamed aside first, so a crash leaves it
  // whole or gone; nothing when there is none.
  void removeCache();
  // removeCache() at the next recover(), before anything is read; once per
  // request, also when the request cannot be deleted.
  [[nodiscard]] bool requestClear();

  struct Move {
    enum class Kind { File, Folder };
    Kind kind = Kind::File;
    std::string from, to, aside;  // below the update folder
  };

 private:
  bool apply(const std::vector<Move>& moves);
  bool applyOne(const Move& m);
  bool endMoves(const std::vector<Move>& moves, bool ok);
  void makeRequestedClear();
  void at(std::string_view point) const;

  const UpdateFolder& folder_;
  Checkpoint checkpoint_;
};

// Work is counted, not timed: a byte hashed, unpacked or read is one unit,
// a file operation (an open, a rename, a sync, a folder made or deleted)
// kFileOp units. A step stops once its budget is spent, so no step does
// more than its budget and one file operation.
class UpdateJournal::Commit {
 public:
  static constexpr std::uint64_t kFileOp = 16 * 1024;

  // Once the intent record is written, a Commit dropped before its end
  // makes the remaining moves first: the committed files are never left a
  // mixture by the run that wrote the record. Before it, nothing is
  // committed and the stage goes.
  ~Commit();
  Commit(const Commit&) = delete;
  Commit& operator=(const Commit&) = delete;

  // About `budget` units (at least one); true once result() holds.
  bool step(std::uint64_t budget);
  bool done() const;
  // Units of work of the last step.
  std::uint64_t lastWork() const;
  // The intent record is in place: the moves have begun.
  bool recorded() const;
  const CommitResult& result() const;

 private:
  friend class UpdateJournal;
  struct State;
  explicit Commit(std::unique_ptr<State> s);
  std::unique_ptr<State> s_;
};

}  // namespace hall
