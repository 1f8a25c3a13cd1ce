/*
 * Builds an update out of an installed tree: res/ and src/ are copied into a work tree, numbered
 * filler files are added, and both trees go to flistgen, which writes the result under the output
 * folder. A failure stops the run with a message in error and leaves what was already written.
 */
#include "tools/devserver/SlowUpdateWorld.h"

#include <cstdint>
#include <filesystem>

#include "engine/platform/FileUtils.h"
#include "tools/flistgen/Flist.h"

namespace devserver {

std::string SlowWorld::fileName(int i) { return "res/slow/part" + std::to_string(i) + ".bin"; }

bool SlowWorld::publish(const std::string& installedRoot, const std::string& out, std::string& error, int files,
                        std::size_t bytes) {
  namespace fs = std::filesystem;
  const std::string from = installedRoot.ends_with('/') ? installedRoot : installedRoot + "/";
  const std::string base = out.ends_with('/') ? out : out + "/";
  const std::string tree = base + "tree/";
  std::error_code ec;
  // fs::copy without an overwrite option fails on files that exist, so a second run into the same
  // folder needs the old tree gone.
  fs::remove_all(tree, ec);
  fs::remove_all(base + "files", ec);
  for (const char* top : {"res", "src"}) {
    fs::create_directories(tree + top, ec);
    fs::copy(from + top, tree + top, fs::copy_options::recursive, ec);
    if (ec) {
      error = "cannot copy " + from + top + ": " + ec.message();
      return false;
    }
  }
  engine::FileUtils::createDirectories(tree + "res/slow");
  std::uint32_t seed = 0x9e3779b9u;
  for (int i = 1; i <= files; ++i) {
    // Bytes that no transfer compresses away.
    std::string body(bytes, '\0');
    for (char& c : body) {
      // The seed runs on from file to file, so their contents differ, yet each run produces the
      // same bytes.
      seed = seed * 1664525u + 1013904223u;
      c = static_cast<char>(seed >> 24);
    }
    if (!engine::FileUtils::writeFileAtomic(tree + fileName(i), body)) {
      error = "cannot write " + tree + fileName(i);
      return false;
    }
  }
  return flistgen::publish({from, tree, base, /*forceUpdate=*/1, /*apkVersion=*/1}, error);
}

}  // namespace devserver
