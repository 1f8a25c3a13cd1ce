#include "app/hall/base/log/LogUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "app/hall/base/log/NoCloudFileUploader.h"
#include "app/hall/base/util/ToolKitText.h"
#include "engine/base/Log.h"
#include "engine/base/LogSecrets.h"
#include "engine/base/WholeNumber.h"
#include "engine/platform/FileUtils.h"
#include "native/HostApi.h"
#include "native/NativeBridge.h"

namespace hall {
namespace fs = std::filesystem;
namespace {

std::string localTime(std::time_t t, const char* format) {
  std::string text = ToolKitText::changeTime(t, format);
  return text.empty() ? "0000-00-00 00:00:00" : text;
}

// True for an empty text as well. parseLogName therefore tests for an empty number itself, while
// updateLogsByDate relies on it to let "" through as the prefix that matches everything.
bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Run stamp and file number of a log file name "YYYYmmdd_HHMMSS_<n>.log".
struct LogName {
  std::string stamp;
  unsigned long long number = 0;
};

// Takes a name apart by fixed positions. "20240101_010102_12.log" has underscores at 8 and 15,
// giving the stamp "20240101_010102" and the number 12; 17 characters is the shortest base, with a
// one-digit number. Anything else yields nothing, which keeps foreign files out of pruning,
// copying and uploading.
std::optional<LogName> parseLogName(std::string_view name) {
  auto parts = ToolKitText::getPrefixAndSuffix(name);
  if (parts.suffix != "log") return std::nullopt;
  std::string_view base = parts.prefix;
  if (base.size() < 17 || base[8] != '_' || base[15] != '_') return std::nullopt;
  std::string_view day = base.substr(0, 8), time = base.substr(9, 6), number = base.substr(16);
  if (!allDigits(day) || !allDigits(time) || number.empty() || !allDigits(number)) return std::nullopt;
  LogName out;
  out.stamp = std::string(base.substr(0, 15));
  auto n = engine::parseWholeNumber<decltype(out.number)>(number);
  if (!n) return std::nullopt;
  out.number = *n;
  return out;
}

// A plain file of the folder, not a link or a folder.
bool isPlainFile(const std::string& path) {
  std::error_code ec;
  // symlink_status looks at the entry itself instead of following a link. An error gives a type
  // other than regular, so an unreadable or vanished entry counts as not plain.
  return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

}  // namespace

LogUtil::LogUtil(Options options) : options_(std::move(options)) {
  if (options_.recordsPerFile == 0) options_.recordsPerFile = 1;
  // pruneLogFolder subtracts one place for the open file from this unsigned count; with 0 the
  // subtraction would wrap round to a huge number and nothing would be pruned.
  if (options_.filesKept == 0) options_.filesKept = 1;
  // From here on the pointer is not null, since setUploader falls back in the same way;
  // updateLogsByDate uses it unchecked.
  if (!options_.uploader) options_.uploader = standIn();
  std::string root = options_.writablePath;
  if (!root.empty() && root.back() != '/') root.push_back('/');
  folder_ = root + std::string(kFolderName);
  // Taken once per run, so that the files of a run share one stamp and differ only in number. It
  // must be set before createLogFile, which builds the path from it.
  date_ = localTime(now(), "%Y%m%d_%H%M%S");
  std::error_code ec;
  // The error code is not looked at here: if the folder cannot be made, opening the file fails and
  // createLogFile gives the warning.
  fs::create_directories(folder_, ec);
  fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, ec);
  // Opened before pruning so that the new file already takes one of the filesKept places.
  createLogFile();
  pruneLogFolder();
}

LogUtil::~LogUtil() { closeLogFile(); }

CloudFileUploader* LogUtil::standIn() {
  if (!standIn_) standIn_ = std::make_unique<NoCloudFileUploader>();
  return standIn_.get();
}

std::time_t LogUtil::now() const { return options_.clock ? options_.clock() : std::time(nullptr); }

std::string LogUtil::fileName(std::string_view stamp, std::size_t fileIndex) {
  return std::string(stamp) + "_" + std::to_string(fileIndex) + ".log";
}

bool LogUtil::createLogFile() {
  closeLogFile();
  currentLineIndex_ = 1;
  const std::string path = currentFilePath();
  // O_APPEND continues a file that already has this name, and O_NOFOLLOW makes the open fail if
  // the name is a symbolic link. The mode 0600 applies only when the file is created.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    // A file left by an earlier run in the same second keeps being private.
    ::fchmod(fd, 0600);
    file_ = ::fdopen(fd, "a");
    // Without a stream nothing else would close the descriptor.
    if (!file_) ::close(fd);
  }
  if (!file_) {
    // Written before any sink of ours can see it: the console still shows it.
    engine::log::warn("log file not opened, records of this run are dropped:", path, std::strerror(errno));
    return false;
  }
  return true;
}

void LogUtil::closeLogFile() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
}

void LogUtil::flush() {
  if (file_) std::fflush(file_);
}

// Asks the engine's secret names and values first, then looks for kSecretWords anywhere in the
// text, so "m_strPwd" is caught by "pwd". Only the text is folded to lower case, so new ASCII
// words must be listed in lower case; the Chinese words are compared byte for byte.
bool LogUtil::carriesSecret(std::string_view text) {
  if (engine::log::namesSecret(text) || engine::log::carriesSecretValue(text)) return true;
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::any_of(std::begin(kSecretWords), std::end(kSecretWords), [&](std::string_view word) {
    auto hit = std::search(text.begin(), text.end(), word.begin(), word.end(),
                           [&](char a, char b) { return fold(a) == b; });
    return hit != text.end();
  });
}

// Keeps the text of the last second, so records written within one second format the time once.
// The reference is overwritten by the next call with another time.
const std::string& LogUtil::recordTime(std::time_t t) {
  if (t != lastTime_) {
    lastTime_ = t;
    lastTimeText_ = localTime(t, "%Y-%m-%d %H:%M:%S");
  }
  return lastTimeText_;
}

void LogUtil::writeRecord(std::string_view argumentText) {
  if (!file_) return;
  std::string record;
  // The prefix "[2024-01-01 01:01:02] " takes 22 characters and the newline one more, so 24 covers
  // them.
  record.reserve(argumentText.size() + 24);
  record += '[';
  record += recordTime(now());
  record += "] ";
  // One hit replaces the whole argument text, since the secret may stand anywhere around the word
  // that gave it away.
  if (carriesSecret(argumentText)) {
    record += kRedacted;
    record += '\t';
  } else {
    record += argumentText;
  }
  record += '\n';
  std::fwrite(record.data(), 1, record.size(), file_);
  // The index is the number of the next record. With a limit of 3 it reaches 4 after the third
  // record, and the next file is opened at once, before there is anything to put in it.
  if (++currentLineIndex_ > options_.recordsPerFile) {
    closeLogFile();
    ++currentFileIndex_;
    createLogFile();
  }
}

std::size_t LogUtil::pruneLogFolder() {
  struct Entry {
    LogName name;
    std::string file;
  };
  const std::string current = fileName(date_, currentFileIndex_);
  std::vector<Entry> entries;
  for (auto& file : engine::FileUtils::listDirectory(folder_)) {
    if (file == current || !isPlainFile(folder_ + file)) continue;
    if (auto name = parseLogName(file)) entries.push_back({std::move(*name), std::move(file)});
  }
  // Newest first. The stamp has a fixed width, so text order is time order;
  // file numbers compare as numbers, so a run's file 10 follows its file 9.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.name.stamp != b.name.stamp) return a.name.stamp > b.name.stamp;
    return a.name.number > b.name.number;
  });
  // The open file is the newest and takes one of the places.
  const std::size_t keep = options_.filesKept - (isOpen() ? 1 : 0);
  std::size_t removed = 0;
  // With filesKept 4 and a file open, keep is 3: the three newest entries stay and removal starts
  // at index 3. A file that could not be deleted is not counted.
  for (std::size_t i = keep; i < entries.size(); ++i)
    if (engine::FileUtils::removeFile(folder_ + entries[i].file)) ++removed;
  return removed;
}

void LogUtil::copyLogs2SDCard() {
  native::NativeBridge* bridge = options_.bridge;
  if (!bridge || bridge->targetPlatform() != native::TargetPlatform::Android) {
    engine::log::print("LogUtil: no external storage on this platform, log files stay in", folder_);
    pruneLogFolder();
    return;
  }
  // Failures of the folder and of the copies are the host's to report.
  (void)engine::FileUtils::createDirectories(options_.externalFolder);
  // Copying comes before pruning, so files about to be deleted here still get their external copy.
  for (const auto& file : engine::FileUtils::listDirectory(folder_)) {
    if (!parseLogName(file) || !isPlainFile(folder_ + file)) continue;
    (void)bridge->callAndroidStatic(native::host::android::PalvoPublicUtil, native::host::method::copyFile,
                                    {engine::Value(folder_ + file), engine::Value(options_.externalFolder + file)},
                                    native::host::sig::TextTextToNone);
  }
  pruneLogFolder();
}

std::optional<std::size_t> LogUtil::updateLogsByDate(std::string_view datePrefix, std::uint64_t accountId) {
  if (datePrefix.size() > 8 || !allDigits(datePrefix)) {
    // A refused prefix may be of any length, so at most 32 characters of it are logged.
    std::string shown(datePrefix.substr(0, 32));
    engine::log::warn("log upload refused, date is not a date prefix:", "\"" + shown + "\"");
    return std::nullopt;
  }
  // The current file goes as far as it has been written.
  flush();
  const std::string keyFolder = options_.uploader->headPath() + "logs/" + std::to_string(accountId) + "/";
  std::size_t started = 0;
  for (const auto& file : engine::FileUtils::listDirectory(folder_)) {
    if (!file.starts_with(datePrefix) || !parseLogName(file) || !isPlainFile(folder_ + file)) continue;
    // The outcome is ignored: the returned count is of uploads started, not of objects stored.
    options_.uploader->uploadFile(keyFolder + file, folder_ + file, [](bool) {});
    ++started;
  }
  return started;
}

std::optional<std::size_t> LogUtil::updateLogsByDate(long long date, std::uint64_t accountId) {
  // A negative number turns into text with a leading "-", which the digit check refuses.
  return updateLogsByDate(std::to_string(date), accountId);
}

}  // namespace hall
