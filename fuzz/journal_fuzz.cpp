// The start-up recovery on any intent record, over an update folder with
// links planted where a damaged or hostile one could have them: whatever the
// record says, nothing outside "upd/" changes (the writable path's other
// files, the package root, the folders the links point at). The first byte
// chooses the links, the rest is the record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/assetmgr/UpdateFolder.h"
#include "app/assetmgr/UpdateJournal.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TreeSnapshot.h"
#include "fuzz/FuzzCatalogue.h"

namespace {

namespace fs = std::filesystem;
using engine::FileUtils;

// Plain writes: the layout is made anew for every input, and syncing it
// would cost most of the run.
void put(const std::string& path, std::string_view bytes) {
  FileUtils::createDirectories(path.substr(0, path.rfind('/')));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  fuzz::check(static_cast<bool>(out));
}

// In memory where the machine has it: recovery syncs what it changes.
const std::string& scratch() {
  static const std::string dir = std::filesystem::is_directory("/dev/shm")
                                     ? "/dev/shm/hall-fuzz-" + std::to_string(::getpid()) + "/"
                                     : fuzz::scratchDir();
  static const bool cleaned = (std::atexit([] {
                                 std::error_code ec;
                                 std::filesystem::remove_all(dir, ec);
                               }),
                               true);
  (void)cleaned;
  return dir;
}

void link(const std::string& target, const std::string& at) {
  FileUtils::createDirectories(at.substr(0, at.rfind('/')));
  fuzz::check(::symlink(target.c_str(), at.c_str()) == 0);
}

// What recovery may change: the update folder and its own names beside it.
bool recoveryOwns(const std::string& rel) {
  for (std::string_view own : {"w/upd", "w/upd.removing", "w/upd.clear", "w/upd.cleared"})
    if (rel == own || rel.starts_with(std::string(own) + "/")) return true;
  return false;
}

engine::testing::TreeSnapshot outsideOf(const std::string& base) {
  auto all = engine::testing::snapshotTree(base);
  std::erase_if(all, [](const auto& entry) { return recoveryOwns(entry.first); });
  return all;
}

void layOut(const std::string& base, std::uint8_t links) {
  const std::string outside = base + "outside/", w = base + "w/", upd = w + "upd/";
  for (const char* name : {"keep", "deep/inner", "run1/x.upd", ".stage/old/f", "res/a.txt", ".journal.tmp"})
    put(outside + name, name);
  put(base + "pkg/res/a.txt", "packaged");
  put(w + "prefs.json", "{}");
  if (links & 0x40) put(w + "upd.clear", "clear 1");
  if (links & 0x80) link(outside, w + "upd.removing");
  if (links & 0x01) {
    link(outside, w + "upd");
    return;
  }
  put(upd + "res/a.txt", "committed");
  put(upd + "src/app/hall/flist.json", "{}");
  put(upd + "UpdateInfo.json", "{}");
  if (links & 0x02)
    link(outside, upd + ".stage");
  else
    put(upd + ".stage/run1/res/a.txt.upd", "pending");
  if (links & 0x04) link(outside, upd + ".stage/run2");
  if (links & 0x08) link(outside, upd + "res/linked");
  if (links & 0x10) link(outside + "deep", upd + ".stage/run1/.unpacked");
  if (links & 0x20) link(outside + ".journal.tmp", upd + ".journal.tmp");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzz::Catalogue::quiet(), true);
  (void)quiet;
  if (size == 0) return 0;
  // Deep inside the scratch folder: a record that climbs out, should one
  // ever get through, still lands in it.
  const std::string base = scratch() + "journal/1/2/3/4/5/6/7/8/";
  std::error_code ec;
  fs::remove_all(base, ec);
  layOut(base, data[0]);
  const std::string_view record(reinterpret_cast<const char*>(data + 1), size - 1);
  // Through the link too, when the update folder is one: recovery must not
  // follow it either way.
  put(base + "w/upd/.journal", record);
  const auto before = outsideOf(base);
  hall::UpdateFolder folder(base + "pkg", base + "w");
  hall::UpdateJournal(folder).recover();
  fuzz::check(outsideOf(base) == before);
  return 0;
}
