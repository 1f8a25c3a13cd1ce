/*
 * Builds the update folder's paths from two base folders and decides which copy of a file the
 * application reads. The committedInUse_ flag steers both currentCopy and searchPaths, so a lookup
 * by name and a search agree on whether updated files count. safePath joins a check of the name's
 * text with noLinkOnTheWay's walk over what is really on disk.
 */
#include "app/assetmgr/UpdateFolder.h"

#include <sys/stat.h>

#include "engine/platform/FileUtils.h"
#include "engine/platform/SafePath.h"

namespace hall {
namespace {
// An empty path stays empty: a slash would turn it into the file system's root.
std::string withSlash(std::string p) {
  if (!p.empty() && p.back() != '/') p.push_back('/');
  return p;
}
}  // namespace

// root_ is built from writable_, so writable_ must stay declared before it: members are
// initialized in declaration order.
UpdateFolder::UpdateFolder(std::string packageRoot, std::string writablePath)
    : packageRoot_(withSlash(std::move(packageRoot))),
      writable_(withSlash(std::move(writablePath))),
      root_(writable_ + std::string(UpdateConfig::updateDirName)) {}

UpdateFolder::UpdateFolder(const engine::FileUtils& files) : UpdateFolder(files.packageRoot(), files.writablePath()) {}

std::optional<std::string> UpdateFolder::currentCopy(std::string_view name) const {
  if (!isConfinedName(name)) return std::nullopt;
  std::string c = committed(name);
  if (committedInUse_ && engine::FileUtils::isFile(c)) return c;
  std::string p = packaged(name);
  if (engine::FileUtils::isFile(p)) return p;
  return std::nullopt;
}

bool UpdateFolder::noLinkOnTheWay(const std::string& full) const {
  auto notLink = [](const std::string& part) {
    struct stat st{};
    // A part that does not exist passes, so a path can be checked before it is created.
    return !(::lstat(part.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  };
  // Taken without its slash, as lstat would follow a link named "upd" if asked for "upd/".
  const std::string top = root_.substr(0, root_.size() - 1);
  if (full.compare(0, top.size(), top) != 0 || !notLink(top)) return false;
  // Every prefix from "upd/" down to full itself.
  for (std::size_t pos = top.size() + 1; pos < full.size();) {
    std::size_t slash = full.find('/', pos);
    if (!notLink(full.substr(0, slash))) return false;
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  return true;
}

std::optional<std::string> UpdateFolder::safePath(std::string_view nameBelowRoot) const {
  std::string_view name = nameBelowRoot;
  // Only the check drops the last slash; the returned path keeps it.
  if (name.ends_with('/')) name.remove_suffix(1);
  if (!engine::isSafeRelativePath(name)) return std::nullopt;
  std::string full = root_ + std::string(nameBelowRoot);
  if (!noLinkOnTheWay(full)) return std::nullopt;
  return full;
}

std::vector<std::string> UpdateFolder::searchPaths() const {
  if (!committedInUse_) return {"res/", "src/"};
  return {root_ + "res/", root_ + "src/", "res/", "src/"};
}

void UpdateFolder::useCommitted(engine::FileUtils& files, bool inUse) {
  committedInUse_ = inUse;
  if (!inUse) files.excludeSearchPaths(root_);
}

bool UpdateFolder::createTopFolders() const {
  // Both ways are checked before either folder is made, so a link at "src" leaves "res/" uncreated
  // too.
  if (!noLinkOnTheWay(root_ + "res/") || !noLinkOnTheWay(root_ + "src/")) return false;
  return engine::FileUtils::createDirectories(root_ + "res/") && engine::FileUtils::createDirectories(root_ + "src/");
}

}  // namespace hall
