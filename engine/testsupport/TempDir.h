/*
 * Makes a uniquely named folder with mkdtemp and deletes it with its contents when the object goes
 * out of scope.
 */
#pragma once
// A fresh folder per test under $HALL_TEST_TMP (or /tmp), removed afterwards.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace engine::testing {

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("HALL_TEST_TMP");
    std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(root);
    std::string tmpl = (root / "t-XXXXXX").string();
    // mkdtemp writes the unique suffix over the X's in tmpl itself, so tmpl already holds the real
    // name when the slash is added. On failure the path stays empty and the destructor removes
    // nothing.
    path_ = ::mkdtemp(tmpl.data()) ? tmpl + "/" : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Ends in "/".
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

}  // namespace engine::testing
