#include "native/QFileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <memory>
#include <set>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SafePath.h"

namespace native {
namespace {

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

UnzipResult failed(std::string why) {
  UnzipResult r;
  r.error = std::move(why);
  return r;
}

ZipPtr openZip(const std::string& path, std::string& why) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!z) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    why = "cannot open " + path + ": " + zip_error_strerror(&ze);
    zip_error_fini(&ze);
  }
  return ZipPtr(z);
}

UnzipResult checkEntries(zip_t* z, const QFileUtil::Accept& accept, const ZipLimits& limits) {
  zip_int64_t n = zip_get_num_entries(z, 0);
  if (n < 0) return failed("cannot read the zip's directory");
  if (static_cast<std::uint64_t>(n) > limits.maxEntries)
    return failed("the zip holds " + std::to_string(n) + " entries, more than " + std::to_string(limits.maxEntries));
  UnzipResult r;
  std::set<std::string> seen;
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0 ||
        !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
      return failed("cannot read entry " + std::to_string(i));
    // The name as stored, up to any NUL it hides.
    std::string name(st.name);
    ZipEntry e;
    e.directory = !name.empty() && name.back() == '/';
    if (e.directory) name.pop_back();
    if (!engine::isSafeRelativePath(name)) return failed("entry \"" + name + "\" would leave the folder");
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
      const mode_t mode = static_cast<mode_t>(attributes >> 16);
      // Permission bits without a type (Python's writestr) are a plain file.
      const mode_t type = mode & S_IFMT;
      if (S_ISLNK(mode)) return failed("entry \"" + name + "\" is a symbolic link");
      if (type != 0 && !S_ISREG(mode) && !S_ISDIR(mode)) return failed("entry \"" + name + "\" is not a plain file");
    }
    if (!seen.insert(name).second) return failed("entry \"" + name + "\" comes twice");
    e.name = std::move(name);
    e.size = e.directory ? 0 : st.size;
    total += e.size;
    if (total > limits.maxTotalBytes) return failed("the zip inflates past " + std::to_string(limits.maxTotalBytes) + " bytes");
    std::string why;
    if (accept && !accept(e, why)) return failed("entry \"" + e.name + "\" refused: " + why);
    r.entries.push_back(std::move(e));
  }
  r.ok = true;
  return r;
}

// mkdir of every missing folder on the way, never following a link.
bool makeFolders(const std::string& base, const std::string& relative) {
  for (std::size_t pos = 0; pos < relative.size();) {
    std::size_t slash = relative.find('/', pos);
    std::string part = base + relative.substr(0, slash);
    struct stat st{};
    if (::lstat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
    } else if (::mkdir(part.c_str(), 0755) != 0) {
      return false;
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  return true;
}

std::string extractOne(zip_t* z, zip_uint64_t index, const ZipEntry& e, const std::string& folder) {
  if (e.directory) return makeFolders(folder, e.name) ? "" : "cannot create folder " + e.name;
  if (auto slash = e.name.rfind('/'); slash != std::string::npos && !makeFolders(folder, e.name.substr(0, slash)))
    return "cannot create the folder of " + e.name;
  const std::string target = folder + e.name;
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot create " + e.name;
  zip_file_t* zf = zip_fopen_index(z, index, 0);
  std::string why;
  if (!zf) why = "cannot read " + e.name;
  std::uint64_t written = 0;
  char buf[64 * 1024];
  while (why.empty()) {
    zip_int64_t got = zip_fread(zf, buf, sizeof buf);
    if (got < 0) {
      why = "cannot inflate " + e.name;
      break;
    }
    if (got == 0) break;
    written += static_cast<std::uint64_t>(got);
    if (written > e.size) {
      why = "entry " + e.name + " inflates past its announced size";
      break;
    }
    for (const char* p = buf; got > 0;) {
      ssize_t w = ::write(fd, p, static_cast<std::size_t>(got));
      if (w <= 0) {
        why = "cannot write " + e.name;
        break;
      }
      p += w;
      got -= w;
    }
  }
  if (zf) zip_fclose(zf);
  if (why.empty() && written != e.size) why = "entry " + e.name + " is shorter than announced";
  if (why.empty() && ::fsync(fd) != 0) why = "cannot sync " + e.name;
  if (::close(fd) != 0 && why.empty()) why = "cannot write " + e.name;
  return why;
}

}  // namespace

UnzipResult QFileUtil::list(const std::string& zipPath, const Accept& accept, const ZipLimits& limits) {
  std::string why;
  ZipPtr z = openZip(zipPath, why);
  if (!z) return failed(why);
  return checkEntries(z.get(), accept, limits);
}

UnzipResult QFileUtil::uncompress(const std::string& zipPath, const std::string& folder, const Accept& accept,
                                  const ZipLimits& limits) {
  if (folder.empty() || folder.back() != '/') return failed("the target folder must end in \"/\"");
  std::string why;
  ZipPtr z = openZip(zipPath, why);
  if (!z) return failed(why);
  UnzipResult r = checkEntries(z.get(), accept, limits);
  if (!r.ok) return r;
  struct stat st{};
  if (::lstat(folder.substr(0, folder.size() - 1).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return failed("no folder " + folder);
  for (std::size_t i = 0; i < r.entries.size(); ++i) {
    // Entries keep their directory index: checkEntries took every one in order.
    if (std::string err = extractOne(z.get(), i, r.entries[i], folder); !err.empty()) return failed(err);
  }
  // The new names must survive a crash as well as the bytes.
  engine::FileUtils::syncDirectory(folder);
  return r;
}

bool QFileUtil::uncompressDir(const std::string& zipPath, const std::string& folder) {
  UnzipResult r = uncompress(zipPath, folder);
  if (!r.ok) engine::log::error("[ERROR] QFileUtil.uncompressDir:", r.error);
  return r.ok;
}

}  // namespace native
