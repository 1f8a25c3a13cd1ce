#pragma once
// Writes zips for tests with libzip, including the malformed ones a hostile
// server could send: any entry name, symbolic-link entries, and (by
// patching the written names) duplicate entries.
#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace native::testing {

struct ZipItem {
  std::string name, bytes;
  bool link = false;  // a Unix symbolic link whose target is bytes
  unsigned unixMode = 0;  // the entry's Unix mode as stored; 0: libzip's own
};

inline bool writeZip(const std::string& path, const std::vector<ZipItem>& items) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return false;
  for (const auto& item : items) {
    zip_int64_t idx = -1;
    if (!item.name.empty() && item.name.back() == '/') {
      idx = zip_dir_add(z, item.name.substr(0, item.name.size() - 1).c_str(), ZIP_FL_ENC_RAW);
    } else {
      zip_source_t* src = zip_source_buffer(z, item.bytes.data(), item.bytes.size(), 0);
      idx = zip_file_add(z, item.name.c_str(), src, ZIP_FL_ENC_RAW);
      if (idx < 0) zip_source_free(src);
    }
    if (idx < 0) {
      zip_discard(z);
      return false;
    }
    const unsigned mode = item.link ? (S_IFLNK | 0777) : item.unixMode;
    if (mode)
      zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(mode) << 16);
  }
  return zip_close(z) == 0;
}

// Replaces every occurrence of a name by another of the same length in the
// written file: two entries then carry the same name.
inline bool renameInZip(const std::string& path, const std::string& from, const std::string& to) {
  if (from.size() != to.size()) return false;
  std::ifstream in(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  for (auto pos = data.find(from); pos != std::string::npos; pos = data.find(from, pos + to.size()))
    data.replace(pos, from.size(), to);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
  return static_cast<bool>(out);
}

}  // namespace native::testing
