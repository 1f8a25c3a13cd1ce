#pragma once
// Desktop stand-in for the crash reporter of the phones. It sends nothing:
// the three calls only log (application ids masked), and once started it
// catches the fatal signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL),
// appends a crash report to "crash/crash-report.txt" in the writable path
// and lets the signal end the process as it would have.
//
// Signal dispositions belong to the process, so the report path and the
// channel of the last started reporter are kept in process-wide buffers
// that the handler reads without allocating.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace native {

class BuglyUtil {
 public:
  static constexpr std::string_view kReportFile = "crash/crash-report.txt";

  explicit BuglyUtil(std::string writablePath);

  // appId: 10 lowercase hexadecimal characters, or nothing where the
  // configuration has none. Installs the fatal-signal handlers.
  void initBugly(const std::optional<std::string>& appId);
  void setAppChannel(std::string_view channel);
  void reportException(std::string_view title, std::string_view text);
  // Who the reports are about: the account id, and named values.
  void setUserID(std::string_view id);
  void addUserValue(std::string_view key, std::string_view value);
  const std::string& userId() const { return userId_; }
  std::optional<std::string> userValue(std::string_view key) const;

  bool started() const { return started_; }
  const std::string& reportPath() const { return reportPath_; }

  // The first two characters and asterisks for the rest; "nil" for nothing.
  static std::string maskId(const std::optional<std::string>& id);

 private:
  std::string writablePath_;
  std::string reportPath_;
  bool started_ = false;
  std::string userId_;
  std::map<std::string, std::string, std::less<>> userValues_;
};

}  // namespace native
