#pragma once
// Files and search paths. Relative names are looked up through the search
// paths in order (the first hit wins), so a folder added in front, such as
// the writable "upd/" folder, overrides the packaged files. A relative search
// path is taken from the package root; absolute ones are used as they are.
// The static functions work on plain paths and never consult search paths.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FileUtils {
 public:
  // packageRoot: where the packaged res/ and src/ folders live.
  // writablePath: the per-user folder; created when missing; ends in "/".
  FileUtils(std::string packageRoot, std::string writablePath);

  // The package root from $HALL_PACKAGE_DIR or the build's source tree, and
  // the writable path from $HALL_WRITABLE_DIR or ~/.local/share/hallclient/.
  static std::string defaultPackageRoot();
  static std::string defaultWritablePath();

  const std::string& packageRoot() const { return packageRoot_; }
  const std::string& writablePath() const { return writablePath_; }

  void setSearchPaths(std::vector<std::string> paths);
  const std::vector<std::string>& searchPaths() const { return searchPaths_; }
  void addSearchPath(std::string path, bool front = false);
  // Drops the search paths under an absolute prefix, now and whenever one is
  // added later: a folder whose content must not be read for a while.
  void excludeSearchPaths(std::string prefix);

  // Absolute path of the first match, or "" when nothing matches. An
  // absolute name is returned when it exists.
  std::string fullPathForFilename(std::string_view name) const;
  bool exists(std::string_view name) const { return !fullPathForFilename(name).empty(); }

  std::optional<std::string> readText(std::string_view name) const;
  std::optional<std::string> readBytes(std::string_view name) const { return readText(name); }

  // Plain-path operations.
  static bool isAbsolute(std::string_view path) { return !path.empty() && path[0] == '/'; }
  static bool isFile(const std::string& path);
  static bool isDirectory(const std::string& path);
  static std::optional<std::string> readFile(const std::string& path);
  // Writes to "<path>.tmp", syncs it, renames it over the path and syncs the
  // folder, so readers and a power cut see the old file or the new one,
  // never half. The file gets the mode whatever the umask.
  [[nodiscard]] static bool writeFileAtomic(const std::string& path, std::string_view bytes, unsigned mode = 0600);
  // fsync of a folder: the names made, renamed or removed in it are on disk.
  static bool syncDirectory(const std::string& path);
  // True when no file is at the path afterwards (also when there was none).
  [[nodiscard]] static bool removeFile(const std::string& path);
  [[nodiscard]] static bool removeDirectory(const std::string& path);  // recursive
  static bool rename(const std::string& from, const std::string& to);
  // Every folder it makes is 0700 whatever the umask; existing ones keep theirs.
  static bool createDirectories(const std::string& path);
  // Names (not paths) of the entries of a folder, sorted; empty when none.
  static std::vector<std::string> listDirectory(const std::string& path);
  static std::optional<long long> fileSize(const std::string& path);

 private:
  std::string resolveSearchPath(std::string path) const;
  std::string packageRoot_;
  std::string writablePath_;
  std::vector<std::string> searchPaths_;
  std::vector<std::string> excluded_;
};

}  // namespace engine
