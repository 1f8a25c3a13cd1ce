/*
 * Moves a checked update from its stage into the update folder in a way that a later start can
 * finish if it is cut short. begin() wraps the commit in a coroutine, and step() runs it for a
 * bounded amount of work: verify and unpack, sync, write an intent record, then make the moves it
 * lists. Until the record is written nothing outside the stage changes; afterwards the record and
 * its stage stay until the moves are in. recover() belongs at start, before a new commit: it
 * replays a leftover record through the same applyOne() and then deletes stages that are no longer
 * needed.
 */
#include "app/assetmgr/UpdateJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <filesystem>
#include <limits>
#include <set>
#include <unordered_map>

#include "app/assetmgr/UpdateCheckpoint.h"
#include "app/assetmgr/UpdateFiles.h"
#include "app/assetmgr/UpdateStage.h"
#include "app/hall/base/util/Md5.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SafePath.h"
#include "native/QFileUtil.h"

namespace hall {
namespace {

using engine::FileUtils;
using engine::Value;
using Ret = UpdateConfig::UpdateRetType;
using Move = UpdateJournal::Move;

CommitResult failure(Ret code, std::string why) {
  engine::log::error("update commit:", why);
  return CommitResult{false, code, std::move(why), {}};
}

bool matches(const FileDigest& d, const ManifestRow& row) {
  return d.md5 == row.md5 && (!row.size || *row.size == d.size);
}

// Paths are relative to the update root. A folder move also has an aside, the place where the old
// folder waits during the swap.
std::string recordText(const std::string& runId, const std::vector<Move>& moves) {
  Value list = Value::list();
  for (const auto& m : moves) {
    Value item = Value::record({{"kind", m.kind == Move::Kind::File ? "file" : "folder"}, {"from", m.from}, {"to", m.to}});
    if (m.kind == Move::Kind::Folder) item["aside"] = m.aside;
    list.asList().push_back(std::move(item));
  }
  return Value::record({{"stage", runId}, {"moves", std::move(list)}}).dump();
}

// Folder paths in a record end in a slash, so one is cut off first: "src/app/hall/" is checked as
// "src/app/hall".
bool safeBelow(std::string_view rel) {
  std::string_view r = rel;
  if (r.ends_with('/')) r.remove_suffix(1);
  return engine::isSafeRelativePath(r);
}

// One bad item refuses the whole record, as half a list of moves must not be carried out. stage is
// filled in before the moves are read, so after a refusal it may hold a run id; recover() clears
// it.
std::optional<std::vector<Move>> parseRecord(const std::string& text, std::string& stage) {
  auto v = Value::parseJson(text);
  if (!v || !v->isRecord() || !(*v)["moves"].isList() || !(*v)["stage"].isString()) return std::nullopt;
  // The stage is deleted once the moves are in: a name, never a path.
  if (!UpdateStage::isRunId((*v)["stage"].asString())) return std::nullopt;
  stage = (*v)["stage"].asString();
  std::vector<Move> moves;
  for (const Value& item : (*v)["moves"].asList()) {
    if (!item.isRecord() || !item["kind"].isString() || !item["from"].isString() || !item["to"].isString())
      return std::nullopt;
    Move m;
    m.kind = item["kind"].asString() == "folder" ? Move::Kind::Folder : Move::Kind::File;
    m.from = item["from"].asString();
    m.to = item["to"].asString();
    if (m.kind == Move::Kind::Folder) {
      if (!item["aside"].isString()) return std::nullopt;
      m.aside = item["aside"].asString();
    }
    if (!safeBelow(m.from) || !safeBelow(m.to) || (m.kind == Move::Kind::Folder && !safeBelow(m.aside)))
      return std::nullopt;
    moves.push_back(std::move(m));
  }
  return moves;
}

bool syncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Syncs every folder of a tree, so names made while unpacking are on disk.
void syncFolders(const std::string& dir) {
  updfiles::syncDir(dir);
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) updfiles::syncDir(it->path().string());
}

}  // namespace

void UpdateJournal::at(std::string_view point) const {
  if (checkpoint_) checkpoint_(point);
  UpdateCheckpoint::reach(point);
}

// The commit as a coroutine: it suspends wherever the step's budget is
// spent, so the code keeps the order of a commit in one go.
struct CommitBody {
  struct promise_type {
    CommitResult result;
    std::exception_ptr error;
    CommitBody get_return_object() { return CommitBody{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    // Nothing runs until the first step(), so begin() does no file work.
    std::suspend_always initial_suspend() noexcept { return {}; }
    // Keeps the frame after the end, so done() and the result in the promise can still be read.
    // The owner must destroy the handle, which ~State() does.
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_value(CommitResult r) { result = std::move(r); }
    void unhandled_exception() { error = std::current_exception(); }
  };
  std::coroutine_handle<promise_type> handle;
};

// Holds its own copies of the journal, stage, description and chain, because the coroutine
// outlives the call to begin(). run() reaches them through this, so a State must stay at one
// address; the unique_ptr around it may move.
struct UpdateJournal::Commit::State {
  UpdateJournal journal;
  UpdateStage stage;
  UpdateInfo info;
  std::vector<int> chain;
  std::uint64_t budget = 0, spent = 0;
  bool recorded = false;
  CommitBody body{};

  State(const UpdateJournal& j, const UpdateStage& s, const UpdateInfo& i, const std::vector<int>& c)
      : journal(j.folder_, j.checkpoint_), stage(s), info(i), chain(c) {}
  // Destroying a suspended coroutine runs the destructors of its locals. Its StageGone uses the
  // stage member, which is still alive here because members go after this body.
  ~State() {
    if (body.handle) body.handle.destroy();
  }

  // Suspends once the step's budget is spent.
  struct Spend {
    State& s;
    std::uint64_t units;
    // True means carry on without suspending. Work is counted after it is done, so a step can
    // overshoot: with a budget of 100 and 95 spent, 10 more units give 105 and suspend.
    bool await_ready() noexcept {
      s.spent += units;
      return s.spent < s.budget;
    }
    void await_suspend(std::coroutine_handle<>) noexcept {}
    void await_resume() noexcept {}
  };
  Spend spend(std::uint64_t units) { return Spend{*this, units}; }
  Spend op() { return Spend{*this, kFileOp}; }
  // At least 1, since a read of 0 bytes would look like the end of the file, and at most 1 MiB,
  // the size of the hash buffer. With 3 MiB of budget left the answer is 1 MiB.
  std::uint64_t room() const { return std::min<std::uint64_t>(budget > spent ? budget - spent : 1, 1 << 20); }

  void resume() {
    body.handle.resume();
    // An exception inside the coroutine was stored by the promise and comes out of step() here;
    // the exchange makes sure it is thrown once. The coroutine is then finished and must not be
    // resumed.
    if (auto e = std::exchange(body.handle.promise().error, nullptr)) std::rethrow_exception(e);
  }
  bool finished() const { return body.handle.done(); }

  CommitBody run();
};

namespace {

// A file's MD5 read a share at a time.
class ChunkedMd5 {
 public:
  explicit ChunkedMd5(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ChunkedMd5() {
    if (fd_ >= 0) ::close(fd_);
  }
  ChunkedMd5(const ChunkedMd5&) = delete;
  ChunkedMd5& operator=(const ChunkedMd5&) = delete;

  bool reading() const { return fd_ >= 0 && !end_ && !failed_; }
  // Up to n bytes more; the count read.
  std::size_t feed(std::size_t n) {
    // One buffer per thread serves every hasher, as its bytes are used up before feed() returns.
    static thread_local std::vector<char> buf(1 << 20);
    ssize_t got = ::read(fd_, buf.data(), std::min(n, buf.size()));
    // An error ends the reading too, so loops on reading() stop; failed_ lets finish() tell it
    // from a plain end of file.
    if (got < 0) failed_ = true;
    if (got <= 0) {
      end_ = true;
      return 0;
    }
    md5_.update(buf.data(), static_cast<std::size_t>(got));
    size_ += got;
    return static_cast<std::size_t>(got);
  }
  // Optionally synced from the same descriptor.
  std::optional<FileDigest> finish(bool sync) {
    if (fd_ < 0 || failed_ || (sync && ::fsync(fd_) != 0)) return std::nullopt;
    return FileDigest{md5_.hex(), size_};
  }

 private:
  int fd_;
  Md5 md5_;
  std::int64_t size_ = 0;
  bool end_ = false, failed_ = false;
};

}  // namespace

// Works in three phases: check the packages of the chain while gathering moves, sync and write the
// record, then move. A failure in the first two drops the stage and leaves the rest of the update
// folder as it was.
CommitBody UpdateJournal::Commit::State::run() {
  UpdateJournal& j = journal;
  // The stage goes whatever the outcome, unless a record still needs it.
  struct StageGone {
    const UpdateStage& s;
    // True from the writing of the record until the moves are in. A Commit dropped earlier, once
    // its body has started, destroys this local as well and so deletes the stage.
    bool keep = false;
    ~StageGone() {
      if (!keep) s.remove();
    }
  } gone{stage};
  // A half-done commit is the next start's to finish: another record would
  // replace the one that knows how.
  if (j.unfinished()) co_return failure(Ret::OTHER_ERROR, "an earlier commit is unfinished; the next start finishes it");
  const std::string& root = j.folder_.root();
  auto rel = [&](const std::string& full) { return full.substr(root.size()); };
  std::vector<Move> swaps, files, manifests;
  // Two packages may list the same file; the first one found adds the move, and a later one is
  // checked but adds none.
  std::set<std::string> targets;
  CommitResult result;
  // The downloads were not synced one by one: every file the record will
  // name is synced as it is verified, and the stage's folders that hold
  // them before the record is written. One file at a time, so no step
  // waits for the disk to take the whole stage.
  std::set<std::string> folders{j.folder_.stagesRoot(), stage.root()};
  // Adds the folders from the file's parent up towards the stage root. It stops at the first one
  // already in the set, because that one's parents went in with it.
  auto holdsIt = [&](const std::string& full) {
    for (std::string d = updfiles::parentOf(full); d.size() > stage.root().size(); d = updfiles::parentOf(d))
      if (!folders.insert(d).second) break;
  };

  for (int id : chain) {
    const PackageRec* p = info.package(id);
    if (!p) co_return failure(Ret::OTHER_ERROR, "no package " + std::to_string(id) + " in the description");
    const std::string pendingManifest = stage.pendingPath(p->flistPath);
    const std::string zip = stage.path(p->zipFile());
    co_await op();
    // A package without a pending manifest is skipped, not failed, and does not appear in
    // committed.
    if (!FileUtils::isFile(pendingManifest)) {
      if (FileUtils::isFile(zip))
        engine::log::warn("update commit: package", id, "has a zip but no manifest; it is not unpacked");
      continue;
    }
    auto manifest = loadManifestFile(pendingManifest);
    if (!manifest) co_return failure(Ret::OTHER_ERROR, manifest.error);
    co_await op();  // a manifest is small beside its files
    if (!syncFile(pendingManifest)) co_return failure(Ret::OTHER_ERROR, "cannot sync " + pendingManifest);
    holdsIt(pendingManifest);
    co_await op();
    const std::string folderName = p->folder();
    const bool hasZip = FileUtils::isFile(zip);
    bool manifestInFolder = false;

    if (hasZip) {
      // Rows of the package folder, by their name inside it.
      std::unordered_map<std::string, const ManifestRow*> rows;
      // For the folder "src/app/hall/" a row "src/app/hall/ui/a.png" is filed as "ui/a.png", the
      // form in which the zip's entries are looked up. The pointers are good as long as manifest
      // lives, to the end of this turn of the loop.
      for (const auto& r : manifest->fileInfoList)
        if (r.name.starts_with(folderName)) rows.emplace(r.name.substr(folderName.size()), &r);
      // With flistPath "src/app/hall/flist.json" the manifest lies in the swapped folder and comes
      // along as "flist.json"; otherwise it needs a move of its own, added further down.
      manifestInFolder = p->flistPath.starts_with(folderName);
      const std::string ownManifest = manifestInFolder ? p->flistPath.substr(folderName.size()) : std::string();
      const std::string unpacked = stage.root() + ".unpacked/" + std::to_string(id) + "/";
      // Leftovers go first: a stray file in here would be swapped in without having been checked
      // against the manifest.
      if (!updfiles::removeBelow(j.folder_, unpacked) || !updfiles::makeParents(j.folder_, unpacked + "x") ||
          !FileUtils::createDirectories(unpacked))
        co_return failure(Ret::UNZIP_ERROR, "cannot make " + unpacked);
      co_await op();
      // Turns down entries the manifest does not list or whose size differs; the loop after the
      // unpacking finds listed files that are missing or altered. Folders pass, and so does the
      // package's own manifest, because the verified copy replaces it below.
      auto accept = [&](const native::ZipEntry& e, std::string& why) {
        if (e.directory || e.name == ownManifest) return true;
        auto it = rows.find(e.name);
        if (it == rows.end()) {
          why = "not listed in the package's manifest";
          return false;
        }
        if (it->second->size && static_cast<std::uint64_t>(*it->second->size) != e.size) {
          why = "not the size its manifest gives";
          return false;
        }
        return true;
      };
      {
        native::QFileUtil::Unpacking unzip(zip, unpacked, accept);
        co_await op();
        while (!unzip.done()) co_await spend(unzip.step(room(), kFileOp));
        if (!unzip.result().ok) co_return failure(Ret::UNZIP_ERROR, zip + ": " + unzip.result().error);
      }
      for (const auto& [inside, row] : rows) {
        if (inside == ownManifest) continue;
        ChunkedMd5 hash(unpacked + inside);
        co_await op();
        while (hash.reading()) co_await spend(hash.feed(room()));
        auto d = hash.finish(/*sync=*/false);
        if (!d) co_return failure(Ret::UNZIP_ERROR, "the zip of package " + std::to_string(id) + " lacks " + row->name);
        if (!matches(*d, *row)) co_return failure(Ret::MD5_ERROR, "unpacked " + row->name + " has another MD5 or size");
      }
      UpdateCheckpoint::reach("verify");
      if (manifestInFolder) {
        // The verified manifest, not whatever copy the zip carried.
        auto bytes = FileUtils::readFile(pendingManifest);
        if (!bytes || !updfiles::makeParents(j.folder_, unpacked + ownManifest) ||
            !engine::FileUtils::writeFileAtomic(unpacked + ownManifest, *bytes))
          co_return failure(Ret::OTHER_ERROR, "cannot place the manifest of package " + std::to_string(id));
        co_await op();
      }
      syncFolders(unpacked);
      holdsIt(unpacked);
      co_await op();
      // Asked while a refusal costs no more than the stage. applyOne() asks again, but by then a
      // record exists and a refusal leaves the commit unfinished.
      if (!j.folder_.safePath(folderName)) co_return failure(Ret::OTHER_ERROR, folderName + " passes a link");
      // For package 1 in a stage at .stage/r1/ this moves .stage/r1/.unpacked/1/ to src/app/hall/,
      // with .stage/r1/.aside/1/ for the old folder. The aside lies in the stage, so what is left
      // of it goes when the stage does.
      swaps.push_back({Move::Kind::Folder, rel(unpacked), folderName, rel(stage.root()) + ".aside/" + std::to_string(id) + "/"});
    }

    for (const auto& r : manifest->fileInfoList) {
      if (hasZip && r.name.starts_with(folderName)) continue;
      const std::string pending = stage.pendingPath(r.name);
      co_await op();
      if (!FileUtils::isFile(pending)) continue;  // unchanged, or not fetched
      ChunkedMd5 hash(pending);
      while (hash.reading()) co_await spend(hash.feed(room()));
      // Hashed and synced through one descriptor, so both apply to the same file even if the name
      // were to change hands.
      auto d = hash.finish(/*sync=*/true);
      if (!d || !matches(*d, r)) co_return failure(Ret::MD5_ERROR, "pending " + r.name + " has another MD5 or size");
      UpdateCheckpoint::reach("verify");
      if (!j.folder_.safePath(r.name)) co_return failure(Ret::OTHER_ERROR, r.name + " passes a link");
      holdsIt(pending);
      if (targets.insert(r.name).second) files.push_back({Move::Kind::File, rel(pending), r.name, {}});
    }
    if (!manifestInFolder) {
      if (!j.folder_.safePath(p->flistPath)) co_return failure(Ret::OTHER_ERROR, p->flistPath + " passes a link");
      manifests.push_back({Move::Kind::File, rel(pendingManifest), p->flistPath, {}});
    }
    result.committed.push_back(id);
  }
  if (result.committed.empty()) co_return result;

  // Deepest first: a folder's name is synced after what it holds.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    // The set sorts a folder ahead of those inside it, as its path is their prefix, so going
    // backwards reaches the inner ones first.
    if (!updfiles::syncDir(*it)) co_return failure(Ret::OTHER_ERROR, "cannot sync " + *it);
    co_await op();
  }
  // The order matters. A single file may belong in a folder that is swapped; moved earlier, it
  // would be put aside with the old folder and deleted. Separate manifests come last, after the
  // files they list.
  std::vector<Move> moves = std::move(swaps);
  moves.insert(moves.end(), files.begin(), files.end());
  moves.insert(moves.end(), manifests.begin(), manifests.end());
  if (!j.folder_.noLinkOnTheWay(j.folder_.journal()) ||
      !engine::FileUtils::writeFileAtomic(j.folder_.journal(), recordText(stage.runId(), moves)))
    co_return failure(Ret::OTHER_ERROR, "cannot write the intent record");
  // From here the record decides: the stage is no longer a pending commit,
  // and it stays until the moves are in.
  recorded = true;
  gone.keep = true;
  stage.unmarkComplete();
  j.at("record");
  co_await op();
  // One failed move does not stop the others; it keeps the record, so the next start can try
  // again.
  bool ok = true;
  for (const auto& m : moves) {
    if (!j.applyOne(m)) {
      engine::log::error("update commit: cannot move", m.from, "to", m.to);
      ok = false;
    }
    j.at("move");
    co_await op();
  }
  if (!j.endMoves(moves, ok)) {
    // The record and its stage stay: the next start finishes the moves.
    CommitResult half = failure(Ret::OTHER_ERROR, "a move of the commit failed; it is finished at the next start");
    half.unfinished = true;
    co_return half;
  }
  gone.keep = false;
  co_return result;
}

UpdateJournal::Commit::Commit(std::unique_ptr<State> s) : s_(std::move(s)) {}

// Once recorded, the moves are run to the end here instead of being left half made. Before that,
// dropping the coroutine is enough. An exception must not leave a destructor, as it would end the
// program, so it is logged and the rest is left to recover().
UpdateJournal::Commit::~Commit() {
  if (!s_->recorded || s_->finished()) return;
  try {
    s_->budget = std::numeric_limits<std::uint64_t>::max();
    while (!s_->finished()) s_->resume();
  } catch (const std::exception& e) {
    engine::log::error("update commit: the moves stopped:", e.what());
  }
}

// Runs until about budget units are spent and returns true when the commit is finished. A budget
// of 0 counts as 1. Exceptions thrown inside the commit come out here.
bool UpdateJournal::Commit::step(std::uint64_t budget) {
  if (s_->finished()) return true;
  s_->budget = std::max<std::uint64_t>(budget, 1);
  s_->spent = 0;
  s_->resume();
  return s_->finished();
}

bool UpdateJournal::Commit::done() const { return s_->finished(); }
std::uint64_t UpdateJournal::Commit::lastWork() const { return s_->spent; }
bool UpdateJournal::Commit::recorded() const { return s_->recorded; }
// Meaningful once done() is true; the reference is good as long as this Commit lives.
const CommitResult& UpdateJournal::Commit::result() const { return s_->body.handle.promise().result; }

std::unique_ptr<UpdateJournal::Commit> UpdateJournal::begin(const UpdateStage& stage, const UpdateInfo& info,
                                                            const std::vector<int>& chain) const {
  auto state = std::make_unique<Commit::State>(*this, stage, info, chain);
  state->body = state->run();
  return std::unique_ptr<Commit>(new Commit(std::move(state)));
}

CommitResult UpdateJournal::commit(const UpdateStage& stage, const UpdateInfo& info, const std::vector<int>& chain) {
  auto c = begin(stage, info, chain);
  while (!c->step(std::numeric_limits<std::uint64_t>::max())) {
  }
  return c->result();
}

// Can be repeated: recover() starts again from the first move, so what is left to do is read from
// which paths exist. A move already made counts as success.
bool UpdateJournal::applyOne(const Move& m) {
  auto to = folder_.safePath(m.to);
  auto source = folder_.safePath(m.from);
  if (!to || !source) return false;
  const std::string& from = *source;
  if (m.kind == Move::Kind::File) {
    if (updfiles::exists(from)) return updfiles::makeParents(folder_, *to) && FileUtils::rename(from, *to);
    return FileUtils::isFile(*to);  // done before
  }
  auto aside = folder_.safePath(m.aside);
  if (!aside) return false;
  // A trailing slash would make a link at that name resolve to its target; without it the name
  // stands for the entry itself.
  auto bare = [](std::string p) {
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
  };
  const std::string f = bare(from), t = bare(*to), a = bare(*aside);
  // f is the new folder, t the target, a the aside. A fresh swap has f and t, so t goes to a, then
  // f to t. Cut short between the two renames, f and a exist without t: the first step is skipped
  // and the second runs. After both, t and a are left and the old folder is deleted. A first
  // install has no t and needs the second rename alone.
  if (updfiles::exists(f) && updfiles::exists(t) && !updfiles::exists(a)) {
    if (!updfiles::makeParents(folder_, a) || !FileUtils::rename(t, a)) return false;
    at("swap");
  }
  if (updfiles::exists(f) && !updfiles::exists(t)) {
    if (!updfiles::makeParents(folder_, t) || !FileUtils::rename(f, t)) return false;
    updfiles::syncDir(updfiles::parentOf(t));
    at("swap");
  }
  // The old folder is no one's now; what stays of it is only space.
  if (updfiles::exists(a) && !updfiles::removeBelow(folder_, a))
    engine::log::warn("update commit: cannot delete the old folder", m.aside);
  return updfiles::exists(t) && !updfiles::exists(f);
}

bool UpdateJournal::apply(const std::vector<Move>& moves) {
  bool ok = true;
  for (const auto& m : moves) {
    if (!applyOne(m)) {
      engine::log::error("update commit: cannot move", m.from, "to", m.to);
      ok = false;
    }
    at("move");
  }
  return endMoves(moves, ok);
}

// The parent folders are synced before the record is deleted. In the other order a power cut could
// lose a rename together with the record that would repeat it. If ok is false the record is kept.
bool UpdateJournal::endMoves(const std::vector<Move>& moves, bool ok) {
  std::set<std::string> parents;
  for (const auto& m : moves) parents.insert(updfiles::parentOf(folder_.root() + m.to));
  for (const auto& p : parents) updfiles::syncDir(p);
  if (!ok) return false;
  // A record that cannot be deleted is not a failed commit: the next start replays it and finds
  // the moves already made.
  if (FileUtils::removeFile(folder_.journal()))
    updfiles::syncDir(folder_.root());
  else
    engine::log::error("update commit: the moves are in but the intent record cannot be deleted");
  return true;
}

bool UpdateJournal::requestClear() {
  // Each request its own text, so one already made is known by it.
  const bool ok = FileUtils::writeFileAtomic(folder_.clearRequest(), "clear " + UpdateStage::newRunId());
  if (ok) updfiles::syncDir(folder_.writablePath());
  return ok;
}

bool UpdateJournal::unfinished() const { return updfiles::exists(folder_.journal()); }

// Clears the folder once per request. clearMade holds the text of a request that was carried out
// but could not be deleted; if it equals the current one, the clearing is skipped and just the
// deletion is tried again. A missing clearMade compares unequal to any text, so the clear goes
// ahead.
void UpdateJournal::makeRequestedClear() {
  const std::string request = folder_.clearRequest();
  if (!updfiles::exists(request)) return;
  const std::string text = FileUtils::readFile(request).value_or("");
  if (FileUtils::readFile(folder_.clearMade()) != text) {
    engine::log::print("update recovery: clearing the update folder as the last check asked");
    removeCache();
    const std::string& root = folder_.root();
    if (updfiles::exists(root.substr(0, root.size() - 1))) return;  // the request stays for the next start
  }
  // The request goes before the mark. Stopped in between, a mark without a request is harmless,
  // whereas a request without its mark would clear the folder again.
  if (FileUtils::removeFile(request) || !updfiles::exists(request)) {
    if (updfiles::exists(folder_.clearMade()) && !FileUtils::removeFile(folder_.clearMade()))
      engine::log::warn("update recovery: cannot delete", folder_.clearMade());
    updfiles::syncDir(folder_.writablePath());
    return;
  }
  // A request that cannot be deleted must not clear every start.
  if (FileUtils::readFile(folder_.clearMade()) == text) return;
  if (FileUtils::writeFileAtomic(folder_.clearMade(), text))
    engine::log::warn("update recovery: the clear request cannot be deleted; it is not made again");
  else
    engine::log::error("update recovery: the clear request can be neither deleted nor marked made");
}

void UpdateJournal::recover() {
  // Its destructor reports the end on every way out, early returns included.
  struct Done {
    ~Done() { UpdateCheckpoint::reach("recovered"); }
  } done;
  // What is left of a removeCache() that was cut short after its rename.
  if (updfiles::exists(folder_.removing())) updfiles::removeTree(folder_.removing());
  makeRequestedClear();
  const std::string& root = folder_.root();
  if (!updfiles::exists(root.substr(0, root.size() - 1))) return;
  if (!folder_.noLinkOnTheWay(root)) {
    engine::log::error("update recovery: the update folder is a link; nothing under it is touched");
    return;
  }
  if (!updfiles::removeBelow(folder_, folder_.journal() + ".tmp"))
    engine::log::warn("update recovery: cannot delete a half-written intent record");
  std::string stageId;
  if (unfinished()) {
    auto text = FileUtils::isFile(folder_.journal()) ? FileUtils::readFile(folder_.journal()) : std::nullopt;
    auto moves = text ? parseRecord(*text, stageId) : std::nullopt;
    if (!moves) {
      stageId.clear();
      engine::log::error("update recovery: the intent record does not load; it is dropped");
      if (!updfiles::removeBelow(folder_, folder_.journal()))
        engine::log::error("update recovery: cannot delete the intent record");
    } else {
      engine::log::print("update recovery: finishing the commit of run", stageId);
      if (!apply(*moves))
        engine::log::error("update recovery: the commit could not be finished; the next start tries again");
      else if (!updfiles::removeBelow(folder_, folder_.stage(stageId)))
        engine::log::warn("update recovery: cannot delete the stage of run", stageId);
    }
  }
  const std::string stages = folder_.stagesRoot();
  if (!folder_.noLinkOnTheWay(stages)) {
    // A link in the stages' place goes, as a link.
    if (!updfiles::removeBelow(folder_, stages)) engine::log::error("update recovery: cannot delete", stages);
    return;
  }
  for (const auto& id : FileUtils::listDirectory(stages)) {
    // A stage stays if it is complete and awaits its commit, or if the record that names it is
    // still there. Any other, even one that cannot be opened, is deleted.
    auto stage = UpdateStage::open(folder_, id);
    const bool recorded = id == stageId && unfinished();
    if (stage && (stage->isComplete() || recorded)) continue;
    if (!updfiles::removeBelow(folder_, stages + id)) engine::log::warn("update recovery: cannot delete the stage", id);
  }
}

// A single rename takes the whole folder out of use before the slower deletion begins, so a stop
// midway leaves no half-emptied update folder; recover() deletes the rest.
void UpdateJournal::removeCache() {
  const std::string& root = folder_.root();
  const std::string bare = root.substr(0, root.size() - 1);
  if (!updfiles::exists(bare)) return;
  if (!folder_.noLinkOnTheWay(root)) {
    // The link itself, never what it points at.
    if (!FileUtils::removeFile(bare)) engine::log::error("removeCache: cannot delete the link", bare);
    return;
  }
  const std::string aside = folder_.removing();
  // An older aside must go first, since a folder cannot be renamed onto one that is not empty.
  updfiles::removeTree(aside);
  if (!FileUtils::rename(bare, aside.substr(0, aside.size() - 1))) {
    engine::log::error("removeCache: cannot move the update folder aside");
    return;
  }
  updfiles::syncDir(folder_.writablePath());
  at("removeCache");
  updfiles::removeTree(aside);
}

}  // namespace hall
