#pragma once
// Everything under a folder as a comparable value: each path with its type,
// its mode and its bytes (a link's target, a file's content), links never
// followed. Two snapshots differ exactly when something under it changed.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace engine::testing {

using TreeSnapshot = std::map<std::string, std::string>;  // relative path -> "type mode bytes"

inline TreeSnapshot snapshotTree(const std::string& root, const std::string& skip = {}) {
  TreeSnapshot out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string path = it->path().string();
    std::string rel = path.substr(root.size());
    if (!skip.empty() && (rel == skip || rel.starts_with(skip + "/"))) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) it.disable_recursion_pending();
      continue;
    }
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) continue;
    std::string bytes;
    char type = '?';
    if (S_ISLNK(st.st_mode)) {
      type = 'l';
      bytes = std::filesystem::read_symlink(path, ec).string();
    } else if (S_ISDIR(st.st_mode)) {
      type = 'd';
    } else if (S_ISREG(st.st_mode)) {
      type = 'f';
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    out[rel] = std::string(1, type) + " " + std::to_string(st.st_mode & 07777) + " " + bytes;
  }
  return out;
}

}  // namespace engine::testing
