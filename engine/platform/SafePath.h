#pragma once
// Names that outside data (a server's manifest, a zip's entries) give for
// files we write: relative, "/"-separated, without ".", ".." or empty
// segments, and without backslashes or NUL bytes, so that joined to a folder
// they can only name something inside it.
#include <string_view>

namespace engine {

constexpr bool isSafeSegment(std::string_view s) {
  if (s.empty() || s == "." || s == "..") return false;
  for (char c : s)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

constexpr bool isSafeRelativePath(std::string_view path) {
  if (path.empty()) return false;
  for (std::size_t start = 0;;) {
    std::size_t slash = path.find('/', start);
    if (!isSafeSegment(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start)))
      return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace engine
