/*
 * Logs the calls a crash reporter would take and writes a local report when a fatal signal
 * arrives. initBugly makes the report folder, copies the path into a fixed buffer and then
 * installs the handler; setAppChannel fills the channel buffer before or after that. During a
 * crash the handler touches no BuglyUtil object: it reads the two buffers, writes through put and
 * putNumber, and raises the signal again.
 */
#include "native/BuglyUtil.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace native {
namespace {

// A signal added here also needs a case in signalName, or its report says "signal".
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Read by the signal handler: fixed buffers, written only outside it.
char gReportPath[4096];
// Starts zeroed, so a crash before setAppChannel reports an empty channel.
char gChannel[128];
alignas(16) char gAltStack[64 * 1024];

// write() may take only part of the text, so the loop goes on from where it stopped; an error
// drops the rest.
void put(int fd, const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = ::write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

void putNumber(int fd, long long value) {
  char digits[24];
  int i = sizeof digits - 1;
  digits[i] = '\0';
  bool negative = value < 0;
  // Negating as unsigned keeps the smallest long long from overflowing.
  unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  do {
    // Digits fill the buffer from the end: -42 puts '2' at 22, '4' at 21 and '-' at 20, and the
    // text starts there.
    digits[--i] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && i > 1);
  if (negative) digits[--i] = '-';
  put(fd, digits + i);
}

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    default: return "signal";
  }
}

// Only async-signal-safe calls, apart from backtrace(), whose library was
// loaded when the handler was installed.
extern "C" void onFatalSignal(int sig) {
  int fd = ::open(gReportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) {
    put(fd, "---- crash ----\ntime: ");
    putNumber(fd, static_cast<long long>(::time(nullptr)));
    put(fd, "\nsignal: ");
    putNumber(fd, sig);
    put(fd, " ");
    put(fd, signalName(sig));
    put(fd, "\nchannel: ");
    put(fd, gChannel);
    put(fd, "\nbacktrace:\n");
    void* frames[64];
    int n = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, n, fd);
    ::close(fd);
  }
  // SA_RESETHAND put the default action back; SA_NODEFER lets it run now.
  ::raise(sig);
}

// Cuts a long text to size - 1 bytes, so the buffer stays terminated: gChannel holds at most 127.
void copyInto(char* buffer, std::size_t size, std::string_view text) {
  std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

void installHandlers() {
  stack_t alt{};
  alt.ss_sp = gAltStack;
  alt.ss_size = sizeof gAltStack;
  ::sigaltstack(&alt, nullptr);  // a stack overflow still gets its report
  // The first backtrace() may load a library and allocate, which a signal handler must not do.
  void* warm[1];
  ::backtrace(warm, 1);
  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  // With the default action back on entry, a second fault inside the handler ends the process
  // instead of looping.
  action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int sig : kFatalSignals) ::sigaction(sig, &action, nullptr);
}

}  // namespace

// The parts are joined without a separator, so writablePath must end in '/'.
BuglyUtil::BuglyUtil(std::string writablePath)
    : writablePath_(std::move(writablePath)), reportPath_(writablePath_ + std::string(kReportFile)) {}

std::string BuglyUtil::maskId(const std::optional<std::string>& id) {
  if (!id) return "nil";
  // Showing two characters would reveal such a short id whole.
  if (id->size() <= 2) return std::string(id->size(), '*');
  return id->substr(0, 2) + std::string(id->size() - 2, '*');
}

void BuglyUtil::initBugly(const std::optional<std::string>& appId) {
  engine::log::print("BuglyUtil:initBugly", maskId(appId));
  const std::string folder = reportPath_.substr(0, reportPath_.rfind('/'));
  // The handler's open() can create the file but not its folder.
  if (!engine::FileUtils::createDirectories(folder)) {
    engine::log::error("[ERROR] BuglyUtil: no folder for crash reports:", folder);
    return;
  }
  // The path must be in place before a handler can run.
  copyInto(gReportPath, sizeof gReportPath, reportPath_);
  installHandlers();
  started_ = true;
}

void BuglyUtil::setAppChannel(std::string_view channel) {
  engine::log::print("BuglyUtil:setAppChannel", channel);
  copyInto(gChannel, sizeof gChannel, channel);
}

void BuglyUtil::reportException(std::string_view title, std::string_view text) {
  engine::log::print("BuglyUtil:reportException", title, std::to_string(text.size()) + " characters");
}

void BuglyUtil::setUserID(std::string_view id) {
  userId_ = std::string(id);
  engine::log::print("BuglyUtil:setUserID");
}

void BuglyUtil::addUserValue(std::string_view key, std::string_view value) {
  // A repeated key replaces its earlier value.
  userValues_[std::string(key)] = std::string(value);
  engine::log::print("BuglyUtil:addUserValue", key, std::to_string(value.size()) + " bytes");
}

std::optional<std::string> BuglyUtil::userValue(std::string_view key) const {
  auto it = userValues_.find(key);
  if (it == userValues_.end()) return std::nullopt;
  return it->second;
}

}  // namespace native
