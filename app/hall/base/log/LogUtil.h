#pragma once
// Local log files: one series of files per run under "<writable>/logs/",
// named "<YYYYmmdd_HHMMSS of the start>_<n>.log", each holding at most
// recordsPerFile records of the form
//   "[%Y-%m-%d %H:%M:%S] " + each argument followed by a TAB + "\n".
// The application context owns the one instance of a run; its console
// mirror (ConsoleMirror.h) writes every console line as a record.
//
// Secrets never reach the files: a record is written as "[redacted]"
// instead when its text names a field that the catalogue marks secret
// (m_strCltSessionKey, m_key, ...) or carries a value such a field carried
// (engine/base/LogSecrets.h), or contains, in any case of its ASCII
// letters, one of kSecretWords ("password", "token", ...) for free text.
//
// Files and the folder are private to the user (0600 / 0700). Records are
// buffered; flush() or an upload pushes them to disk.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/hall/base/log/CloudFileUploader.h"

namespace native {
class NativeBridge;
}

namespace hall {

class LogUtil {
 public:
  using Clock = std::function<std::time_t()>;

  static constexpr std::string_view kFolderName = "logs/";
  static constexpr std::string_view kRedacted = "[redacted]";
  // Where Android keeps a copy of the log files; never pruned.
  static constexpr std::string_view kExternalFolder = "/sdcard/zxrbrevix/logs/";
  static constexpr std::string_view kSecretWords[] = {
      "password", "passwd", "pwd", "token", "loginkey", "login_key", "smscode", "sms_code",
      "verifycode", "secret", "密码", "验证码",
  };

  struct Options {
    std::string writablePath;  // the folder "logs/" goes under
    std::size_t recordsPerFile = 200000;
    std::size_t filesKept = 100;  // newest files left by pruneLogFolder
    Clock clock;                  // seconds since the epoch; the system clock when empty
    CloudFileUploader* uploader = nullptr;  // a stand-in that uploads nothing when null
    // Android's file copy goes through it; without one there is no
    // external storage.
    native::NativeBridge* bridge = nullptr;
    std::string externalFolder{kExternalFolder};
  };

  // Takes the run's stamp, creates the folder, opens file 1 and prunes the
  // folder to the newest filesKept files.
  explicit LogUtil(Options options);
  ~LogUtil();
  LogUtil(const LogUtil&) = delete;
  LogUtil& operator=(const LogUtil&) = delete;

  // One record of the arguments, in order, up to the first absent one
  // (an empty optional or a null pointer). Booleans read true and false.
  template <typename... Items>
  void writeLog(const Items&... items) {
    std::string text;
    [[maybe_unused]] bool stopped = false;
    (appendArgument(text, stopped, items), ...);
    writeRecord(text);
  }
  // One record whose argument text (each argument followed by a TAB) is
  // already built.
  void writeRecord(std::string_view argumentText);

  // Opens the current file for appending; false when it cannot be opened,
  // which leaves the run without a file and drops its records.
  bool createLogFile();
  void closeLogFile();
  void flush();
  bool isOpen() const { return file_ != nullptr; }
  // The store the log upload goes to once it exists (the stand-in until then
  // and again after null); it must outlive this writer or be unset first.
  void setUploader(CloudFileUploader* uploader) { options_.uploader = uploader ? uploader : standIn(); }

  // Deletes the oldest log files of the folder beyond filesKept, ordered
  // by run stamp and then file number; the open file and files not named as
  // log files are never touched. Returns how many were deleted.
  std::size_t pruneLogFolder();
  // Android copies every log file to the external folder through the
  // host's file copy; other builds have no external storage and say so.
  // Then prunes.
  void copyLogs2SDCard();

  // Uploads every log file whose name begins with the date prefix (at most
  // eight digits; "" means all) to headPath + "logs/<accountId>/<name>".
  // Refuses any other prefix: nothing is uploaded and nothing returned.
  std::optional<std::size_t> updateLogsByDate(std::string_view datePrefix, std::uint64_t accountId);
  std::optional<std::size_t> updateLogsByDate(long long date, std::uint64_t accountId);

  static bool carriesSecret(std::string_view text);
  static std::string fileName(std::string_view stamp, std::size_t fileIndex);

  const std::string& logFolder() const { return folder_; }
  const std::string& date() const { return date_; }
  std::size_t currentLineIndex() const { return currentLineIndex_; }
  std::size_t currentFileIndex() const { return currentFileIndex_; }
  std::string currentFilePath() const { return folder_ + fileName(date_, currentFileIndex_); }

 private:
  template <typename T>
  static void appendArgument(std::string& text, bool& stopped, const T& item) {
    if (stopped) return;
    if constexpr (std::is_same_v<T, std::nullptr_t>) {
      stopped = true;
    } else if constexpr (std::is_same_v<T, bool>) {
      text += item ? "true" : "false";
      text += '\t';
    } else if constexpr (requires { item.has_value(); *item; }) {
      if (!item.has_value())
        stopped = true;
      else
        appendArgument(text, stopped, *item);
    } else if constexpr (std::is_pointer_v<T>) {
      if (item == nullptr) {
        stopped = true;
      } else {
        appendPrinted(text, item);
      }
    } else {
      appendPrinted(text, item);
    }
  }
  template <typename T>
  static void appendPrinted(std::string& text, const T& item) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      text += std::string_view(item);
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, char>) {
      text += std::to_string(item);
    } else {
      std::ostringstream out;
      out << item;
      text += out.str();
    }
    text += '\t';
  }

  std::time_t now() const;
  const std::string& recordTime(std::time_t t);

  Options options_;
  std::unique_ptr<CloudFileUploader> standIn_;
  CloudFileUploader* standIn();
  std::string folder_;
  std::string date_;
  std::FILE* file_ = nullptr;
  std::size_t currentLineIndex_ = 1;
  std::size_t currentFileIndex_ = 1;
  std::time_t lastTime_ = -1;
  std::string lastTimeText_;
};

}  // namespace hall
