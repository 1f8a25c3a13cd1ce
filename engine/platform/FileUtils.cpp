/*
 * Finds relative names in an ordered list of folders and does the POSIX file work beneath. Search
 * paths are stored absolute and ending in "/", so a lookup joins strings, and duplicates and
 * excluded prefixes are found by comparing text. Each lookup asks the disk again, so a new file or
 * a changed list counts from the next call. Reads and writes work on descriptors, so that short
 * transfers, modes and syncing stay under control.
 */
#include "engine/platform/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace engine {
namespace {
// An empty string stays empty rather than becoming "/", the root folder.
std::string withSlash(std::string p) {
  if (!p.empty() && p.back() != '/') p.push_back('/');
  return p;
}
}  // namespace

FileUtils::FileUtils(std::string packageRoot, std::string writablePath)
    : packageRoot_(withSlash(std::move(packageRoot))), writablePath_(withSlash(std::move(writablePath))) {
  // The result is not checked: the object is built even when the folder cannot be made.
  createDirectories(writablePath_);
}

std::string FileUtils::defaultPackageRoot() {
  // A variable set to the empty string counts as unset.
  if (const char* env = std::getenv("HALL_PACKAGE_DIR"); env && *env) return withSlash(env);
#ifdef HALL_PACKAGE_DIR
  return withSlash(HALL_PACKAGE_DIR);
#else
  return withSlash(fs::current_path().string());
#endif
}

// The first variable that is not empty wins. $HALL_WRITABLE_DIR is used as it is; the other
// choices are shared places, so they get a folder of their own inside.
std::string FileUtils::defaultWritablePath() {
  if (const char* env = std::getenv("HALL_WRITABLE_DIR"); env && *env) return withSlash(env);
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return withSlash(std::string(xdg) + "/hallclient");
  if (const char* home = std::getenv("HOME"); home && *home)
    return withSlash(std::string(home) + "/.local/share/hallclient");
  return withSlash(fs::temp_directory_path().string() + "/hallclient");
}

// With the package root "/opt/pkg/", "res" becomes "/opt/pkg/res/" and "" becomes the root itself.
std::string FileUtils::resolveSearchPath(std::string path) const {
  if (!isAbsolute(path)) path = packageRoot_ + path;
  return withSlash(std::move(path));
}

void FileUtils::setSearchPaths(std::vector<std::string> paths) {
  searchPaths_.clear();
  // Going through addSearchPath keeps the exclusions in force and drops repeats, the first one
  // keeping its place.
  for (auto& p : paths) addSearchPath(std::move(p));
}

void FileUtils::excludeSearchPaths(std::string prefix) {
  // The prefix is compared with resolved paths as plain text, so it has to be absolute like them.
  // This runs before the move below empties it.
  std::erase_if(searchPaths_, [&](const std::string& p) { return p.starts_with(prefix); });
  excluded_.push_back(std::move(prefix));
}

void FileUtils::addSearchPath(std::string path, bool front) {
  std::string full = resolveSearchPath(std::move(path));
  // An exclusion holds for paths added in front too, and lasts as long as the object.
  for (const auto& prefix : excluded_)
    if (full.starts_with(prefix)) return;
  auto it = std::find(searchPaths_.begin(), searchPaths_.end(), full);
  if (it != searchPaths_.end()) {
    // Moving an existing path to the front is how updated files take over.
    if (!front) return;
    searchPaths_.erase(it);
  }
  if (front)
    searchPaths_.insert(searchPaths_.begin(), std::move(full));
  else
    searchPaths_.push_back(std::move(full));
}

std::string FileUtils::fullPathForFilename(std::string_view name) const {
  if (name.empty()) return {};
  if (isAbsolute(name)) {
    std::string p(name);
    return isFile(p) ? p : std::string();
  }
  for (const auto& dir : searchPaths_) {
    std::string p = dir + std::string(name);
    if (isFile(p)) return p;
  }
  // The package root itself is the last resort, as the engine's default path.
  std::string p = packageRoot_ + std::string(name);
  return isFile(p) ? p : std::string();
}

// The bytes come back without any conversion, which is why readBytes can share this.
std::optional<std::string> FileUtils::readText(std::string_view name) const {
  std::string p = fullPathForFilename(name);
  if (p.empty()) return std::nullopt;
  return readFile(p);
}

bool FileUtils::isFile(const std::string& path) {
  struct stat st{};
  // stat follows symbolic links, so a link to a regular file counts as one.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileUtils::isDirectory(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> FileUtils::readFile(const std::string& path) {
  // One read of the size the file says it has (a stream's copy goes through
  // its buffer in small pieces); a file that grows meanwhile, or one whose
  // size reads 0 (/proc), is read on to its end.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  std::string bytes;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.resize(std::size_t(st.st_size));
  // Bytes read so far. The buffer may be longer than this, never shorter once a pass is done.
  std::size_t have = 0;
  char more[4096];
  for (;;) {
    // Past the expected size, a small read shows the end without growing.
    bool past = have == bytes.size();
    // For a 10-byte file the first read can fill the buffer; the next goes to the small array,
    // returns 0 and ends the loop.
    ssize_t n = past ? ::read(fd, more, sizeof more) : ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    // A folder opens read-only without error and fails here, at its first read.
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (past) bytes.append(more, std::size_t(n));
    have += std::size_t(n);
  }
  ::close(fd);
  // A file cut short after fstat leaves unread zero bytes at the end of the buffer; drop them.
  bytes.resize(have);
  return bytes;
}

bool FileUtils::writeFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) {
  // The temporary file sits beside the target, so the rename stays within one filesystem and
  // replaces the target in one step.
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return false;
  // A left-over temporary file keeps its old mode through O_CREAT.
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  // write may take fewer bytes than asked, so go on from where it stopped.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a power cut could leave the new name on
  // incomplete content.
  bool ok = ::fsync(fd) == 0;
  // The file is closed even when the sync failed, and either failure counts.
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename itself lives in the folder: sync it too.
  std::string::size_type slash = path.rfind('/');
  // "a/b.txt" syncs "a", "/b.txt" syncs "/", and a bare name syncs ".". False from here means the
  // new content is already in place, but its name may not be on disk yet.
  return syncDirectory(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
}

bool FileUtils::syncDirectory(const std::string& path) {
  int dfd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  bool ok = ::fsync(dfd) == 0;
  ::close(dfd);
  return ok;
}

bool FileUtils::removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

bool FileUtils::removeDirectory(const std::string& path) {
  std::error_code ec;
  // remove_all reports no error for a missing path, so this test is what makes such a call return
  // false.
  if (!fs::is_directory(path, ec)) return false;
  fs::remove_all(path, ec);
  return !ec;
}

bool FileUtils::rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool FileUtils::createDirectories(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return true;
  // The folders made here are the user's alone, whatever the umask.
  fs::path built;
  // "/a/b/" comes apart as "/", "a", "b" and an empty last part; the first and last need no folder
  // made.
  for (const fs::path& part : fs::path(path)) {
    built /= part;
    if (part.empty() || part == "/") continue;
    // EEXIST also covers a plain file in the way; the final check catches that.
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) break;
  }
  return fs::is_directory(path, ec);
}

std::vector<std::string> FileUtils::listDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code passed in, a folder that cannot be opened gives an empty range instead of
  // an exception.
  for (const auto& e : fs::directory_iterator(path, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// An empty file gives 0; nullopt means there is no regular file to measure.
std::optional<long long> FileUtils::fileSize(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<long long>(st.st_size);
}

}  // namespace engine
