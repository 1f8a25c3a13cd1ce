/*
 * Checks commits, clears and start-up recovery on real files in a temporary directory. A World
 * sets up three installed packages, its stage() lays out their new versions, and seen() reads
 * files back through the folder's search paths, so results are judged as the application would
 * find them. Crashes are played in a forked child that kills itself at a chosen checkpoint, after
 * which the parent runs recover() on what is left on disk. An UpdateJournal keeps no state of its
 * own between calls, so a new temporary one stands for a new start.
 */
#include "app/assetmgr/UpdateJournal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "app/assetmgr/UpdateFiles.h"
#include "app/hall/base/util/Md5.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"
#include "engine/testsupport/TreeSnapshot.h"
#include "native/testsupport/ZipWriter.h"

namespace hall {
namespace {

using engine::FileUtils;
using Ret = UpdateConfig::UpdateRetType;
using Files = std::map<std::string, std::optional<std::string>>;  // name -> content, nothing: absent

// The path needs a slash: without one, rfind() gives npos and the whole name would be made a
// folder. A failed write ends put() alone; the test is marked failed, but the caller runs on.
void put(const std::string& path, const std::string& bytes) {
  FileUtils::createDirectories(path.substr(0, path.rfind('/')));
  ASSERT_TRUE(FileUtils::writeFileAtomic(path, bytes));
}

// A name without content gets no row, so a deleted file is simply missing from the manifest. Rows
// follow the map's order, sorted by name, so equal sets give the same toJson() text; expected()
// relies on that to compare manifests byte for byte.
Manifest manifestOf(std::int64_t version, const Files& files, bool sizes = true) {
  Manifest m{version, {}};
  for (const auto& [name, bytes] : files)
    if (bytes) m.fileInfoList.push_back({name, Md5::of(*bytes), sizes ? std::optional<std::int64_t>(bytes->size()) : std::nullopt});
  return m;
}

// Three packages, old and new:
//  1 "src/app/assetmgr/": two files change and one is new, staged as pending files;
//  2 "src/app/hall/": committed before, its new version staged as the zip;
//  3 "res/": one file changes, staged as a pending file.
struct World {
  // Declared first because pkg and writable are built from it, and folder from those two; members
  // are initialised in the order they stand here.
  engine::testing::TempDir dir;
  std::string pkg = dir / "pkg/", writable = dir / "w/";
  UpdateFolder folder{pkg, writable};
  UpdateInfo info;
  std::vector<int> chain{1, 2, 3};
  // For a given package both maps list the same names, with nothing for a file that one version
  // lacks: package 1 gains c.json, package 2 loses y.json and gains z.json. The equal key sets let
  // the result of seen() be compared with either.
  std::map<int, Files> oldFiles, newFiles;
  std::map<int, std::string> manifestPath{{1, "src/app/assetmgr/flist.json"},
                                          {2, "src/app/hall/flist.json"},
                                          {3, "res/flist.json"}};

  World() {
    info.packages[1] = {1, manifestPath[1], 2, 2, "src/app/", "assetmgr", 3};
    info.packages[2] = {2, manifestPath[2], 2, 3, "src/app/", "hall", 100};
    info.packages[3] = {3, manifestPath[3], 2, 0, "", "res", 1};
    oldFiles[1] = {{"src/app/assetmgr/a.json", "a1"}, {"src/app/assetmgr/b.json", "b1"},
                   {"src/app/assetmgr/c.json", std::nullopt}};
    newFiles[1] = {{"src/app/assetmgr/a.json", "a2"}, {"src/app/assetmgr/b.json", "b2"},
                   {"src/app/assetmgr/c.json", "c2"}};
    oldFiles[2] = {{"src/app/hall/x.json", "x1"}, {"src/app/hall/y.json", "y1"}, {"src/app/hall/z.json", std::nullopt}};
    newFiles[2] = {{"src/app/hall/x.json", "x2"}, {"src/app/hall/y.json", std::nullopt}, {"src/app/hall/z.json", "z2"}};
    oldFiles[3] = {{"res/img.txt", "i1"}, {"res/keep.txt", "k"}};
    newFiles[3] = {{"res/img.txt", "i2"}, {"res/keep.txt", "k"}};
    // Installed: packages 1 and 3 packaged, package 2 committed by an earlier update.
    for (int id : {1, 3}) {
      for (const auto& [name, bytes] : oldFiles[id])
        if (bytes) put(pkg + name, *bytes);
      put(pkg + manifestPath[id], toJson(manifestOf(1, oldFiles[id])));
    }
    for (const auto& [name, bytes] : oldFiles[2])
      if (bytes) put(folder.committed(name), *bytes);
    put(folder.committed(manifestPath[2]), toJson(manifestOf(1, oldFiles[2])));
  }

  // A run's stage holding the new versions.
  UpdateStage stage(const std::string& id = "run1") {
    auto s = UpdateStage::create(folder, id);
    EXPECT_TRUE(s);
    for (int id2 : {1, 3}) {
      // Stages just what changed: all three files of package 1 (c.json had no content before, so
      // it differs), but of package 3 only img.txt. keep.txt is "k" in both versions, so the new
      // manifest lists a file that the stage does not hold.
      for (const auto& [name, bytes] : newFiles[id2])
        if (bytes && bytes != oldFiles[id2][name]) put(*s->pendingFile(name), *bytes);
      put(*s->pendingManifest(info.packages[id2]), toJson(manifestOf(2, newFiles[id2])));
    }
    std::vector<native::testing::ZipItem> items;
    // Entry names are relative to the package folder: "src/app/hall/x.json" loses 13 characters
    // and becomes "x.json". y.json has no content in the new version and stays out, so the folder
    // swapped in lacks it.
    for (const auto& [name, bytes] : newFiles[2])
      if (bytes) items.push_back({name.substr(std::string("src/app/hall/").size()), *bytes});
    items.push_back({"flist.json", "whatever the zip carries"});
    EXPECT_TRUE(native::testing::writeZip(*s->zipFile(info.packages[2]), items));
    put(*s->pendingManifest(info.packages[2]), toJson(manifestOf(2, newFiles[2])));
    return *s;
  }

  // The files of a package as the application finds them.
  Files seen(int id) const {
    engine::FileUtils files(pkg, writable);
    files.setSearchPaths(folder.searchPaths());
    Files out;
    // "src/" and "res/" are both four characters long, so one substr(4) serves all packages:
    // "src/app/hall/x.json" is looked up as "app/hall/x.json" below the search paths.
    auto lookup = [&](const std::string& name) { return files.readText(name.substr(4)); };
    for (const auto& [name, bytes] : newFiles.at(id)) out[name] = lookup(name);
    out[manifestPath.at(id)] = lookup(manifestPath.at(id));
    return out;
  }
  Files expected(int id, bool newer) const {
    Files out = newer ? newFiles.at(id) : oldFiles.at(id);
    // The manifest is made from the file map while its own entry has no content yet, so it never
    // lists itself.
    out[manifestPath.at(id)] = toJson(manifestOf(newer ? 2 : 1, out));
    return out;
  }
  // Not the opposite of isNew(): a package with half of its files moved is neither, and both
  // return false. A test must therefore assert the state it expects, not negate the other one.
  bool isOld(int id) const { return seen(id) == expected(id, false); }
  bool isNew(int id) const { return seen(id) == expected(id, true); }
};

TEST(UpdateJournalTest, CommitPutsEveryPackageInPlaceAndDropsTheStage) {
  World w;
  UpdateStage stage = w.stage();
  engine::log::Capture quiet;
  CommitResult r = UpdateJournal(w.folder).commit(stage, w.info, w.chain);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.committed, (std::vector<int>{1, 2, 3}));
  // For package 2 this includes y.json being gone, which moving new files in one by one would not
  // achieve; the swap of the whole folder does.
  for (int id : w.chain) EXPECT_TRUE(w.isNew(id)) << id;
  EXPECT_FALSE(FileUtils::isDirectory(stage.root()));
  EXPECT_FALSE(FileUtils::isFile(w.folder.journal()));
  // The zip's own copy of the manifest gave way to the verified one.
  EXPECT_EQ(FileUtils::readFile(w.folder.committed(w.manifestPath[2])), toJson(manifestOf(2, w.newFiles[2])));
}

TEST(UpdateJournalTest, ACommitInStepsKeepsEachStepWithinItsBudgetAndEndsAsOneInOneGo) {
  // One unit, three units, and 3 * 16384 = 49152 units. The small budgets can run out in the
  // middle of a file's bytes, the large one covers several file operations in a step.
  for (std::uint64_t budget : {std::uint64_t{1}, std::uint64_t{3}, UpdateJournal::Commit::kFileOp * 3}) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    World w;
    UpdateStage stage = w.stage();
    engine::log::Capture quiet;
    // The UpdateJournal is a temporary and gone after this statement, while the Commit is stepped
    // long after it. The folder in w has to outlive both.
    auto c = UpdateJournal(w.folder).begin(stage, w.info, w.chain);
    int steps = 0;
    while (!c->step(budget)) {
      ++steps;
      // A file operation cannot be split, so a step may start one with a single unit left and
      // overshoot: with a budget of 1 the bound is 1 + 16384 = 16385.
      EXPECT_LE(c->lastWork(), budget + UpdateJournal::Commit::kFileOp);
      // Until the record, the application sees the old set alone.
      if (!c->recorded()) {
        for (int id : w.chain) ASSERT_TRUE(w.isOld(id)) << "after step " << steps;
      }
    }
    // The step that returned true ended the loop before the check in its body, so its work is
    // checked here.
    EXPECT_LE(c->lastWork(), budget + UpdateJournal::Commit::kFileOp);
    EXPECT_GT(steps, budget < UpdateJournal::Commit::kFileOp ? 20 : 2);
    ASSERT_TRUE(c->result().ok) << c->result().error;
    EXPECT_EQ(c->result().committed, (std::vector<int>{1, 2, 3}));
    for (int id : w.chain) EXPECT_TRUE(w.isNew(id)) << id;
    EXPECT_FALSE(FileUtils::isDirectory(stage.root()));
    EXPECT_FALSE(FileUtils::isFile(w.folder.journal()));
    EXPECT_EQ(FileUtils::readFile(w.folder.committed(w.manifestPath[2])), toJson(manifestOf(2, w.newFiles[2])));
  }
}

TEST(UpdateJournalTest, ACommitDroppedHalfwayCommitsAllOrNothing) {
  for (bool pastTheRecord : {false, true}) {
    SCOPED_TRACE(pastTheRecord ? "dropped during the moves" : "dropped during the checks");
    World w;
    UpdateStage stage = w.stage();
    engine::log::Capture quiet;
    auto c = UpdateJournal(w.folder).begin(stage, w.info, w.chain);
    if (pastTheRecord) {
      while (!c->recorded()) ASSERT_FALSE(c->step(1));
      ASSERT_FALSE(c->step(1));  // one move in, the rest left
    } else {
      // With one unit each, ten steps stay within the checks. The assertion after the loop guards
      // this, since a record written by then would turn this case into the other one.
      for (int i = 0; i < 10; ++i) ASSERT_FALSE(c->step(1));
      ASSERT_FALSE(c->recorded());
    }
    // The destructor is what is tested: past the record it makes the remaining moves, before it it
    // drops the stage. No recover() follows, so the state found below is its doing alone.
    c.reset();
    for (int id : w.chain) EXPECT_TRUE(pastTheRecord ? w.isNew(id) : w.isOld(id)) << id;
    EXPECT_FALSE(FileUtils::isFile(w.folder.journal()));
    EXPECT_FALSE(FileUtils::isDirectory(stage.root()));
  }
}

TEST(UpdateJournalTest, AnyMismatchInTheStagedSetCommitsNothing) {
  struct Case {
    const char* what;
    Ret code;
    // Runs on a correct stage just before the commit, so the one change it makes is the reason for
    // the refusal.
    std::function<void(World&, const UpdateStage&)> spoil;
  };
  // The byte counts matter: "i3" is as long as the listed "i2", so the MD5 alone tells them apart,
  // while "b" is one byte against the two of "b2". res/ is last in the chain, so the packages
  // before it have nothing wrong and must still stay old.
  const std::vector<Case> cases = {
      {"a pending file of the last package has another MD5", Ret::MD5_ERROR,
       [](World&, const UpdateStage& s) { put(s.pendingPath("res/img.txt"), "i3"); }},
      {"a pending file is cut short", Ret::MD5_ERROR,
       [](World&, const UpdateStage& s) { put(s.pendingPath("src/app/assetmgr/b.json"), "b"); }},
      {"a pending manifest does not load", Ret::OTHER_ERROR,
       [](World& w, const UpdateStage& s) { put(s.pendingPath(w.manifestPath[3]), "{\"version\": 2}"); }},
      {"the zip holds an entry its manifest does not list", Ret::UNZIP_ERROR,
       [](World& w, const UpdateStage& s) {
         native::testing::writeZip(s.path(w.info.packages[2].zipFile()), {{"x.json", "x2"}, {"z.json", "z2"}, {"extra", "?"}});
       }},
      {"the zip lacks a listed file", Ret::UNZIP_ERROR,
       [](World& w, const UpdateStage& s) { native::testing::writeZip(s.path(w.info.packages[2].zipFile()), {{"x.json", "x2"}}); }},
      {"a zip entry has other bytes of the same size", Ret::MD5_ERROR,
       [](World& w, const UpdateStage& s) {
         // "x9" and the listed "x2" are both two bytes, so the size agrees and the MD5 decides.
         // That gives MD5_ERROR, where a wrong set of entries gives UNZIP_ERROR.
         native::testing::writeZip(s.path(w.info.packages[2].zipFile()), {{"x.json", "x9"}, {"z.json", "z2"}});
       }},
      {"a zip entry escapes", Ret::UNZIP_ERROR,
       [](World& w, const UpdateStage& s) {
         native::testing::writeZip(s.path(w.info.packages[2].zipFile()),
                                   {{"x.json", "x2"}, {"z.json", "z2"}, {"../../../../evil", "e"}});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    UpdateStage stage = w.stage();
    c.spoil(w, stage);
    engine::log::Capture quiet;
    CommitResult r = UpdateJournal(w.folder).commit(stage, w.info, w.chain);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, c.code) << r.error;
    for (int id : w.chain) EXPECT_TRUE(w.isOld(id)) << id;
    EXPECT_FALSE(FileUtils::isDirectory(stage.root()));
    EXPECT_FALSE(FileUtils::isFile(w.folder.journal()));
    // Four levels up from w/upd/.stage/run1/ is the temporary directory itself, so the escaping
    // entry, if written relative to the stage, would land here.
    EXPECT_FALSE(FileUtils::isFile(w.dir / "evil"));
  }
}

TEST(UpdateJournalTest, AZipWithoutAVerifiedManifestIsNeverUnpacked) {
  World w;
  UpdateStage stage = w.stage();
  // A package of the chain without a pending manifest is left out, not treated as an error: the
  // commit succeeds for the other two and the zip is ignored.
  ASSERT_TRUE(FileUtils::removeFile(stage.pendingPath(w.manifestPath[2])));
  engine::log::Capture quiet;
  CommitResult r = UpdateJournal(w.folder).commit(stage, w.info, w.chain);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.committed, (std::vector<int>{1, 3}));
  EXPECT_TRUE(w.isOld(2));
  EXPECT_TRUE(w.isNew(1));
}

TEST(UpdateJournalTest, NothingIsWrittenThroughALinkInsideTheUpdateFolder) {
  World w;
  UpdateStage stage = w.stage();
  const std::string outside = w.dir / "outside/";
  FileUtils::createDirectories(outside);
  FileUtils::createDirectories(w.folder.root());
  // The link stands where package 3 goes, so moving img.txt would create outside/img.txt. Package
  // 1 has no link in its way, yet it must stay old too, because the commit is refused as a whole.
  ASSERT_EQ(::symlink(outside.c_str(), (w.folder.root() + "res").c_str()), 0);
  engine::log::Capture quiet;
  CommitResult r = UpdateJournal(w.folder).commit(stage, w.info, w.chain);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(FileUtils::listDirectory(outside).empty());
  EXPECT_TRUE(w.isOld(1));

  // A stage cannot be made, nor a file staged, past a link either.
  ASSERT_EQ(::symlink(outside.c_str(), (w.folder.stagesRoot() + "linked").c_str()), 0);
  EXPECT_FALSE(UpdateStage::create(w.folder, "linked"));
  auto other = UpdateStage::create(w.folder, "run2");
  ASSERT_TRUE(other);
  // Here the stage is a real folder and the link lies inside it, so the refusal has to come from
  // pendingFile(), not from create().
  ASSERT_EQ(::symlink(outside.c_str(), (other->root() + "src").c_str()), 0);
  EXPECT_FALSE(other->pendingFile("src/app/x.json"));
  EXPECT_FALSE(other->pendingFile("../x"));
  EXPECT_FALSE(UpdateStage::create(w.folder, "../x"));
  EXPECT_TRUE(FileUtils::listDirectory(outside).empty());
}

TEST(UpdateJournalTest, RecoveryKeepsCompleteStagesAndDeletesTheOthers) {
  World w;
  UpdateStage done = w.stage("done");
  ASSERT_TRUE(done.markComplete());
  // Holds the same content as the first stage; the missing markComplete() is the only difference,
  // and recovery deletes it for that.
  UpdateStage half = w.stage("half");
  UpdateJournal(w.folder).recover();
  EXPECT_EQ(UpdateStage::completeRuns(w.folder), std::vector<std::string>{"done"});
  EXPECT_FALSE(FileUtils::isDirectory(half.root()));
  for (int id : w.chain) EXPECT_TRUE(w.isOld(id));  // committed files untouched

  // The background commit of the kept stage.
  auto kept = UpdateStage::open(w.folder, "done");
  ASSERT_TRUE(kept);
  engine::log::Capture quiet;
  EXPECT_TRUE(UpdateJournal(w.folder).commit(*kept, w.info, w.chain).ok);
  for (int id : w.chain) EXPECT_TRUE(w.isNew(id));
  EXPECT_TRUE(UpdateStage::completeRuns(w.folder).empty());
}

TEST(UpdateJournalTest, RemoveCacheWithoutAFolderDoesNothing) {
  engine::testing::TempDir dir;
  UpdateFolder folder(dir / "pkg", dir / "w");
  FileUtils::createDirectories(dir / "w");
  UpdateJournal(folder).removeCache();
  // The empty listing also rules out a leftover of the rename that removeCache() starts with.
  EXPECT_EQ(FileUtils::listDirectory(dir / "w"), std::vector<std::string>{});
}

TEST(UpdateJournalTest, RemoveCacheRemovesALinkedFolderAsALink) {
  engine::testing::TempDir dir;
  UpdateFolder folder(dir / "pkg", dir / "w");
  FileUtils::createDirectories(dir / "w");
  put(dir / "elsewhere/keep", "k");
  // A recursive delete that followed this link would take elsewhere/keep with it; removing the
  // link alone leaves the file.
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "w/upd").c_str()), 0);
  UpdateJournal(folder).removeCache();
  EXPECT_EQ(FileUtils::readFile(dir / "elsewhere/keep"), "k");
  EXPECT_FALSE(updfiles::exists(dir / "w/upd"));
}

// Runs fn in a child that is killed at its nth checkpoint; true when the
// kill happened (false: fn ran to its end first).
bool killedAt(int n, const std::function<void(UpdateJournal::Checkpoint)>& fn) {
  // The child has a copy of the memory but shares the disk, so the parent finds the files as they
  // were at the kill. n counts from zero: 0 kills at the first checkpoint. A child that is not
  // killed leaves through _exit(), which runs no exit handlers and does not flush the copied stdio
  // buffers a second time.
  pid_t pid = ::fork();
  if (pid == 0) {
    int seen = 0;
    fn([&](std::string_view) {
      // SIGKILL cannot be caught, so nothing unwinds: not even ~Commit gets to make the remaining
      // moves, and that work is left to recover().
      if (seen++ == n) ::raise(SIGKILL);
    });
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child that dies of another signal, such as a segmentation fault, gives false and does not
  // count as a planned kill.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(UpdateJournalTest, AKilledCommitLeavesEachPackageWhollyOldOrWhollyNewAfterRecovery) {
  int kills = 0;
  // There is no upper bound: n grows until the commit has no checkpoint of that number and runs to
  // its end. That last round must pass the same checks, with recover() finding nothing to finish.
  for (int n = 0;; ++n) {
    SCOPED_TRACE("killed at checkpoint " + std::to_string(n));
    World w;
    UpdateStage stage = w.stage();
    // Switched off before the fork so that the child inherits the setting; the parent turns it on
    // again once the child has ended.
    engine::log::setConsoleEnabled(false);
    const bool killed = killedAt(n, [&](UpdateJournal::Checkpoint at) {
      (void)UpdateJournal(w.folder, at).commit(stage, w.info, w.chain);
    });
    engine::log::setConsoleEnabled(true);
    engine::log::Capture quiet;
    UpdateJournal(w.folder).recover();
    for (int id : w.chain) EXPECT_TRUE(w.isNew(id)) << "package " << id;  // every kill comes after the record
    EXPECT_FALSE(FileUtils::isFile(w.folder.journal()));
    EXPECT_TRUE(FileUtils::listDirectory(w.folder.stagesRoot()).empty());
    if (!killed) break;
    ++kills;
  }
  // The record, a swap's two steps, and one per move (a swap and six files).
  EXPECT_GE(kills, 10);
}

TEST(UpdateJournalTest, AKillBeforeTheRecordLeavesEveryPackageOld) {
  World w;
  UpdateStage stage = w.stage();
  // Killed while verifying: the stage is there, no record.
  ASSERT_TRUE(killedAt(0, [&](UpdateJournal::Checkpoint) {
    ::raise(SIGKILL);
  }));
  // The child raised the signal itself and made no commit, so recovery finds a stage with neither
  // a record nor the complete mark, and deletes it.
  UpdateJournal(w.folder).recover();
  for (int id : w.chain) EXPECT_TRUE(w.isOld(id));
  EXPECT_FALSE(FileUtils::isDirectory(stage.root()));
}

TEST(UpdateJournalTest, AKilledRemoveCacheLeavesTheFolderWholeOrGone) {
  World w;
  // The first checkpoint of removeCache() comes after the rename, so the kill leaves the folder
  // whole under its removing() name, and recover() has to finish the deletion.
  ASSERT_TRUE(killedAt(0, [&](UpdateJournal::Checkpoint at) { UpdateJournal(w.folder, at).removeCache(); }));
  EXPECT_FALSE(updfiles::exists(w.folder.root()));
  EXPECT_TRUE(updfiles::exists(w.folder.removing()));
  UpdateJournal(w.folder).recover();
  EXPECT_FALSE(updfiles::exists(w.folder.removing()));
  // The packaged files are the baseline again.
  EXPECT_EQ(w.seen(2)[w.manifestPath[2]], std::nullopt);
  EXPECT_TRUE(w.isOld(1));
}

// A record or a folder that points recovery outside the update folder: the
// outside stays as it was, whatever recovery is told.
TEST(UpdateJournalTest, RecoveryRemovesAndMovesNothingOutsideTheUpdateFolder) {
  struct Case {
    const char* what;
    std::function<void(World&, const std::string& outside)> plant;
  };
  auto record = [](World& w, const std::string& text) {
    FileUtils::createDirectories(w.folder.root());
    put(w.folder.journal(), text);
  };
  const std::vector<Case> cases = {
      {"a stage id that climbs out",
       [&](World& w, const std::string&) {
         // Three levels up from w/upd/.stage/ is the temporary directory, so this id names
         // outside/ itself, and deleting the recorded stage would delete it.
         record(w, R"({"stage": "../../../outside", "moves": []})");
       }},
      {"a stage id that is a path",
       [&](World& w, const std::string&) {
         // Begins with a plausible name and then climbs: run1 costs one more "..", so four of them
         // reach the same outside/ as in the case above.
         record(w, R"({"stage": "run1/../../../../outside", "moves": []})");
       }},
      {"the stages' folder is a link",
       [](World& w, const std::string& outside) {
         FileUtils::createDirectories(w.folder.root());
         // Seen through this link, deep/ and run1/ in outside/ look like stages without the
         // complete mark, the kind that recovery deletes.
         ASSERT_EQ(::symlink(outside.c_str(), (w.folder.root() + ".stage").c_str()), 0);
       }},
      {"a stage is a link",
       [](World& w, const std::string& outside) {
         FileUtils::createDirectories(w.folder.stagesRoot());
         ASSERT_EQ(::symlink(outside.c_str(), (w.folder.stagesRoot() + "run1").c_str()), 0);
       }},
      {"a move's source passes a link",
       [&](World& w, const std::string& outside) {
         FileUtils::createDirectories(w.folder.stagesRoot() + "run1");
         ASSERT_EQ(::symlink(outside.c_str(), (w.folder.stagesRoot() + "run1/res").c_str()), 0);
         // As text the source stays below the update folder; the link at run1/res turns it into
         // outside/keep. That file exists, so a rename that did not look for links would succeed
         // and take it away.
         record(w, R"({"stage": "run1", "moves": [{"kind": "file", "from": ".stage/run1/res/keep", "to": "res/keep"}]})");
       }},
      {"a folder swap's source passes a link",
       [&](World& w, const std::string& outside) {
         FileUtils::createDirectories(w.folder.root() + "src");
         ASSERT_EQ(::symlink(outside.c_str(), (w.folder.root() + "src/linked").c_str()), 0);
         // src/linked/deep/ resolves to the existing folder outside/deep/, so the swap would have
         // something to move.
         record(w, R"({"stage": "run1", "moves": [{"kind": "folder", "from": "src/linked/deep/", "to": "res/", )"
                   R"("aside": ".stage/run1/.aside/1/"}]})");
       }},
      {"the update folder is a link",
       [&](World& w, const std::string& outside) {
         // The World has already made upd a real folder holding package 2; it must go before a
         // link can take its name.
         std::filesystem::remove_all(w.writable + "upd");
         ASSERT_EQ(::symlink(outside.c_str(), (w.writable + "upd").c_str()), 0);
         // Gives recovery work on the far side of the link: followed, it would delete deep/ as the
         // recorded stage and old/ as one never marked complete.
         put(outside + ".journal", R"({"stage": "deep", "moves": []})");
         put(outside + ".stage/old/f", "f");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    const std::string outside = w.dir / "outside/";
    put(outside + "keep", "k");
    put(outside + "deep/inner", "i");
    put(outside + "run1/x.upd", "x");
    c.plant(w, outside);
    const auto before = engine::testing::snapshotTree(w.dir.path(), "w/upd");
    engine::log::Capture quiet;
    UpdateJournal(w.folder).recover();
    EXPECT_EQ(engine::testing::snapshotTree(w.dir.path(), "w/upd"), before);
    // Where upd is a link, the case itself deleted package 2's committed files, so there is no old
    // set left to compare with.
    if (!std::filesystem::is_symlink(w.writable + "upd")) {
      for (int id : w.chain) EXPECT_TRUE(w.isOld(id)) << id;
    }
  }
}

TEST(UpdateJournalTest, ACommitStoppedHalfwayKeepsItsRecordAndStageUntilAStartFinishesIt) {
  World w;
  UpdateStage stage = w.stage();
  // Package 1's folder cannot be made: its moves fail, the others' go in.
  put(w.folder.committed("src/app/assetmgr"), "in the way");
  engine::log::Capture log;
  CommitResult r = UpdateJournal(w.folder).commit(stage, w.info, w.chain);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.unfinished);
  EXPECT_TRUE(UpdateJournal(w.folder).unfinished());
  EXPECT_TRUE(FileUtils::isDirectory(stage.root()));
  EXPECT_TRUE(w.isNew(2));  // the mixture the application must not run on

  // No other commit while the record waits, and its stage outlives it.
  UpdateStage other = w.stage("run2");
  EXPECT_FALSE(UpdateJournal(w.folder).commit(other, w.info, w.chain).ok);
  EXPECT_TRUE(FileUtils::isFile(w.folder.journal()));
  EXPECT_TRUE(FileUtils::isDirectory(stage.root()));

  // A start that still cannot finish keeps both.
  UpdateJournal(w.folder).recover();
  // run1 was never marked complete, so it is the record naming it that keeps it. Deleting it would
  // lose the files that have not been moved yet, and no later start could finish the commit.
  EXPECT_TRUE(UpdateJournal(w.folder).unfinished());
  EXPECT_TRUE(FileUtils::isDirectory(stage.root()));
  EXPECT_TRUE(log.contains("the commit could not be finished"));

  // Once the way is free, the next start finishes the commit.
  ASSERT_TRUE(FileUtils::removeFile(w.folder.committed("src/app/assetmgr")));
  UpdateJournal(w.folder).recover();
  EXPECT_FALSE(UpdateJournal(w.folder).unfinished());
  for (int id : w.chain) EXPECT_TRUE(w.isNew(id)) << id;
  EXPECT_TRUE(FileUtils::listDirectory(w.folder.stagesRoot()).empty());
}

TEST(UpdateJournalTest, AClearRequestIsMadeOnceEvenWhenItCannotBeDeleted) {
  World w;
  ASSERT_TRUE(UpdateJournal(w.folder).requestClear());
  UpdateJournal(w.folder).recover();
  EXPECT_FALSE(updfiles::exists(w.folder.root()));
  EXPECT_FALSE(updfiles::exists(w.folder.clearRequest()));
  EXPECT_FALSE(updfiles::exists(w.folder.clearMade()));

  // A request that stays where it is (here a folder in its place, which no
  // unlink removes) clears once, not at every start.
  put(w.folder.clearRequest() + "/stuck", "s");
  // Made after the first clear, so its counts start at zero: 1 is the clear for the stuck request,
  // 2 the one for the new request at the end.
  engine::log::Capture log;
  UpdateJournal(w.folder).recover();
  EXPECT_EQ(log.count("clearing the update folder"), 1u);
  // A second clear for the same request would delete this file, so the loss would show on disk and
  // not just in the log.
  put(w.folder.committed("res/img.txt"), "committed after the clear");
  for (int start = 0; start < 2; ++start) UpdateJournal(w.folder).recover();
  EXPECT_EQ(log.count("clearing the update folder"), 1u);
  EXPECT_EQ(FileUtils::readFile(w.folder.committed("res/img.txt")), "committed after the clear");

  // A new request is a new clear.
  ASSERT_TRUE(FileUtils::removeDirectory(w.folder.clearRequest()));
  ASSERT_TRUE(UpdateJournal(w.folder).requestClear());
  UpdateJournal(w.folder).recover();
  EXPECT_EQ(log.count("clearing the update folder"), 2u);
  EXPECT_FALSE(updfiles::exists(w.folder.committed("res/img.txt")));
}

}  // namespace
}  // namespace hall
