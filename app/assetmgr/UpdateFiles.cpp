/*
 * Creates, deletes and probes paths of the update folder through lstat, so that a symbolic link is
 * seen as itself and not as its target. makeParents and removeBelow first hold a path against the
 * UpdateFolder they are given, while removeTree takes its path as it is and reports no failure.
 * Slashes at the end are cut before lstat or removal, because a slash after a link's name makes
 * the system resolve the link.
 */
#include "app/assetmgr/UpdateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "app/assetmgr/UpdateFolder.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SafePath.h"

namespace hall::updfiles {

bool syncDir(const std::string& dir) { return engine::FileUtils::syncDirectory(dir); }

std::string parentOf(const std::string& path) {
  std::string p = path;
  while (!p.empty() && p.back() == '/') p.pop_back();
  auto slash = p.rfind('/');
  return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

bool makeParents(const UpdateFolder& folder, const std::string& full) {
  const std::string& root = folder.root();
  if (full.compare(0, root.size(), root) != 0 || !folder.noLinkOnTheWay(full)) return false;
  if (!engine::FileUtils::createDirectories(root)) return false;
  for (std::size_t slash = full.find('/', root.size()); slash != std::string::npos;
       slash = full.find('/', slash + 1)) {
    std::string part = full.substr(0, slash);
    struct stat st{};
    // A link standing where a folder belongs fails S_ISDIR. EEXIST is accepted because something
    // else may create the folder between the two calls.
    if (::lstat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
    } else if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      return false;
    }
  }
  // Checked again, since the way may have changed while the folders were made.
  return folder.noLinkOnTheWay(full);
}

void removeTree(const std::string& path) {
  std::error_code ec;
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::filesystem::remove_all(p, ec);
}

bool removeBelow(const UpdateFolder& folder, const std::string& full) {
  std::string p = full;
  while (!p.empty() && p.back() == '/') p.pop_back();
  const std::string& root = folder.root();
  // With root "w/upd/", the path "w/upd/" has been cut to "w/upd", shorter than root, so the root
  // itself is refused.
  if (p.size() <= root.size() || p.compare(0, root.size(), root) != 0) return false;
  if (!engine::isSafeRelativePath(std::string_view(p).substr(root.size()))) return false;
  if (!folder.noLinkOnTheWay(parentOf(p))) return false;
  std::error_code ec;
  std::filesystem::remove_all(p, ec);
  // remove_all sets no error for a name that was not there, so an absent name gives true.
  return !ec && !exists(p);
}

bool exists(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace hall::updfiles
