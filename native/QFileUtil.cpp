/*
 * Unpacks a zip in two passes: the whole directory is checked first, and only then is anything
 * written. checkEntries judges names, file types, duplicates and announced sizes, and list stops
 * there. Unpacking goes on to write in budgeted steps, with an EntryWriter keeping the current
 * entry open from one step to the next; uncompress just runs the steps to the end. An error ends
 * the job and replaces the result, while files written before it stay in the folder.
 */
#include "native/QFileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <utility>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SafePath.h"

namespace native {
namespace {

struct ZipCloser {
  // zip_discard closes the archive without writing anything back, which suits one opened
  // read-only.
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
    // The message belongs to ze, so it is copied into why before zip_error_fini releases it.
    why = "cannot open " + path + ": " + zip_error_strerror(&ze);
    zip_error_fini(&ze);
  }
  return ZipPtr(z);
}

UnzipResult checkEntries(zip_t* z, const QFileUtil::Accept& accept, const ZipLimits& limits) {
  zip_int64_t n = zip_get_num_entries(z, 0);
  if (n < 0) return failed("cannot read the zip's directory");
  // Checked before the loop, so the limit also bounds the work spent on examining entries.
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
    // The slash goes before the checks below, so a folder "a/" and a file "a" count as the same
    // name and are refused as a duplicate.
    if (e.directory) name.pop_back();
    if (!engine::isSafeRelativePath(name)) return failed("entry \"" + name + "\" would leave the folder");
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
      // Zips made on Unix keep the file mode in the upper 16 bits: 0xA1FF0000 shifted by 16 is
      // 0xA1FF, octal 120777, whose type bits mark a symbolic link.
      const mode_t mode = static_cast<mode_t>(attributes >> 16);
      // Permission bits without a type (Python's writestr) are a plain file.
      const mode_t type = mode & S_IFMT;
      if (S_ISLNK(mode)) return failed("entry \"" + name + "\" is a symbolic link");
      if (type != 0 && !S_ISREG(mode) && !S_ISDIR(mode)) return failed("entry \"" + name + "\" is not a plain file");
    }
    // A repeated name would otherwise fail only at O_EXCL in EntryWriter, after other files had
    // been written.
    if (!seen.insert(name).second) return failed("entry \"" + name + "\" comes twice");
    e.name = std::move(name);
    e.size = e.directory ? 0 : st.size;
    total += e.size;
    if (total > limits.maxTotalBytes) return failed("the zip inflates past " + std::to_string(limits.maxTotalBytes) + " bytes");
    std::string why;
    // The caller's filter sees an entry only after the checks above; an empty filter accepts it.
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
    // For "a/b/c" the parts are "a", "a/b" and "a/b/c" behind the base: substr counts from 0, and
    // pos only moves the search for the next slash.
    std::string part = base + relative.substr(0, slash);
    struct stat st{};
    // lstat describes a link itself and not its target, so a link to a folder fails the S_ISDIR
    // test.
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

// One entry's file, written a chunk at a time.
class EntryWriter {
 public:
  // Problems are left in why_ for the caller to read, not thrown. A folder entry is finished here
  // and opens neither fd_ nor zf_.
  EntryWriter(zip_t* z, zip_uint64_t index, const ZipEntry& e, const std::string& folder) : e_(e) {
    if (e.directory) {
      if (!makeFolders(folder, e.name)) why_ = "cannot create folder " + e.name;
      finished_ = true;
      return;
    }
    if (auto slash = e.name.rfind('/'); slash != std::string::npos && !makeFolders(folder, e.name.substr(0, slash))) {
      why_ = "cannot create the folder of " + e.name;
      return;
    }
    const std::string target = folder + e.name;
    // O_EXCL turns an existing target into an error, so unpacking does not overwrite a file.
    fd_ = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      why_ = "cannot create " + e.name;
      return;
    }
    zf_ = zip_fopen_index(z, index, 0);
    if (!zf_) why_ = "cannot read " + e.name;
  }
  ~EntryWriter() { close(); }
  EntryWriter(const EntryWriter&) = delete;
  EntryWriter& operator=(const EntryWriter&) = delete;

  // Inflates and writes up to about `budget` bytes; the count written.
  std::uint64_t write(std::uint64_t budget) {
    std::uint64_t done = 0;
    char buf[64 * 1024];
    while (!finished_ && why_.empty() && done < budget) {
      // Never more than the budget left, so a step ends where it should.
      const std::uint64_t want = std::min<std::uint64_t>(sizeof buf, budget - done);
      zip_int64_t got = zip_fread(zf_, buf, want);
      if (got < 0) {
        why_ = "cannot inflate " + e_.name;
        break;
      }
      // The end shows only as a read of 0 bytes. An entry of 100 bytes written with a budget of
      // 100 therefore stays open until the next call.
      if (got == 0) {
        finish();
        break;
      }
      written_ += static_cast<std::uint64_t>(got);
      done += static_cast<std::uint64_t>(got);
      // checkEntries could add up only announced sizes, so this test holds the real data to them.
      // It comes before the write, which keeps the excess chunk off the disk.
      if (written_ > e_.size) {
        why_ = "entry " + e_.name + " inflates past its announced size";
        break;
      }
      for (const char* p = buf; got > 0;) {
        // write may take only part of the chunk; p and got then describe the rest, and the loop
        // goes on with it.
        ssize_t w = ::write(fd_, p, static_cast<std::size_t>(got));
        if (w <= 0) {
          why_ = "cannot write " + e_.name;
          break;
        }
        p += w;
        got -= w;
      }
    }
    return done;
  }
  // Also true after an error, so the caller has to look at error() before counting the entry as
  // written.
  bool finished() const { return finished_ || !why_.empty(); }
  const std::string& error() const { return why_; }

 private:
  void finish() {
    finished_ = true;
    if (written_ != e_.size) why_ = "entry " + e_.name + " is shorter than announced";
    if (why_.empty() && ::fsync(fd_) != 0) why_ = "cannot sync " + e_.name;
    // Closing here and not in the destructor lets step still see an error from close.
    close();
  }
  void close() {
    // exchange clears the member first, so the destructor's second close() finds nothing left to
    // do.
    if (zf_) zip_fclose(std::exchange(zf_, nullptr));
    if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0 && why_.empty()) why_ = "cannot write " + e_.name;
  }

  // Refers to an element of State::r.entries, which must stay unchanged while the writer lives.
  const ZipEntry& e_;
  int fd_ = -1;
  zip_file_t* zf_ = nullptr;
  std::uint64_t written_ = 0;
  bool finished_ = false;
  std::string why_;
};

}  // namespace

UnzipResult QFileUtil::list(const std::string& zipPath, const Accept& accept, const ZipLimits& limits) {
  std::string why;
  ZipPtr z = openZip(zipPath, why);
  if (!z) return failed(why);
  return checkEntries(z.get(), accept, limits);
}

UnzipResult QFileUtil::uncompress(const std::string& zipPath, const std::string& folder, const Accept& accept,
                                  const ZipLimits& limits) {
  Unpacking u(zipPath, folder, accept, limits);
  while (!u.done()) u.step(std::numeric_limits<std::uint64_t>::max());
  return u.result();
}

struct QFileUtil::Unpacking::State {
  // Members are destroyed in reverse order, so current closes its entry before r and the archive
  // it reads from go away.
  ZipPtr z;
  std::string folder;
  UnzipResult r;
  std::size_t next = 0;  // entries keep their directory index: checkEntries took every one in order
  std::unique_ptr<EntryWriter> current;
  bool done = false;

  void fail(std::string why) {
    // The writer goes first because it refers into r, which the next line replaces. why is taken
    // by value, since step passes the writer's own error text.
    current.reset();
    r = failed(std::move(why));
    done = true;
  }
};

QFileUtil::Unpacking::Unpacking(const std::string& zipPath, const std::string& folder, const Accept& accept,
                                const ZipLimits& limits)
    : s_(std::make_unique<State>()) {
  State& s = *s_;
  s.folder = folder;
  // Paths are made by plain joining: without the slash, "out" and "a.txt" would become "outa.txt"
  // beside the folder.
  if (folder.empty() || folder.back() != '/') {
    s.fail("the target folder must end in \"/\"");
    return;
  }
  std::string why;
  s.z = openZip(zipPath, why);
  if (!s.z) {
    s.fail(why);
    return;
  }
  s.r = checkEntries(s.z.get(), accept, limits);
  if (!s.r.ok) {
    s.done = true;
    return;
  }
  struct stat st{};
  // The final slash is cut off because lstat on "out/" would follow a link named "out".
  if (::lstat(folder.substr(0, folder.size() - 1).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) s.fail("no folder " + folder);
}

// Defined here, where State is complete, because unique_ptr needs the full type to delete it.
QFileUtil::Unpacking::~Unpacking() = default;

std::uint64_t QFileUtil::Unpacking::step(std::uint64_t budget, std::uint64_t perEntry) {
  State& s = *s_;
  std::uint64_t spent = 0;
  while (!s.done && spent < budget) {
    if (!s.current) {
      if (s.next == s.r.entries.size()) {
        // The new names must survive a crash as well as the bytes.
        engine::FileUtils::syncDirectory(s.folder);
        s.done = true;
        break;
      }
      s.current = std::make_unique<EntryWriter>(s.z.get(), s.next, s.r.entries[s.next], s.folder);
      // Opening an entry costs budget too, so many small entries cannot stretch a step. With a
      // budget of 1000 and perEntry 100, ten folders end it without a byte written.
      spent += perEntry;
    }
    // perEntry may have carried spent past the budget, and the unsigned difference would then wrap
    // to a huge number.
    spent += s.current->write(budget > spent ? budget - spent : 0);
    if (!s.current->finished()) continue;
    if (!s.current->error().empty()) {
      s.fail(s.current->error());
      break;
    }
    s.current.reset();
    ++s.next;
  }
  return spent;
}

bool QFileUtil::Unpacking::done() const { return s_->done; }

// ok is already true once the constructor's check passes, so it means success only when done() is
// true.
const UnzipResult& QFileUtil::Unpacking::result() const { return s_->r; }

bool QFileUtil::uncompressDir(const std::string& zipPath, const std::string& folder) {
  UnzipResult r = uncompress(zipPath, folder);
  if (!r.ok) engine::log::error("[ERROR] QFileUtil.uncompressDir:", r.error);
  return r.ok;
}

}  // namespace native
