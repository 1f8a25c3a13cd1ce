/*
 * Runs the opener against a shell script in place of a browser and reads back what the script saw.
 * The script reports through a file, so the tests poll for it with a time limit instead of waiting
 * on the child, which leaves the reaping to the opener. Refusals are checked both by the return
 * value and by the absence of a child process. The fake opener is held to the same acceptance
 * rule.
 */
#include "native/UrlOpener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeUrlOpener.h"

namespace native {
namespace {

// A stand-in for xdg-open that writes its argument count, each argument,
// and whether the descriptor named in $CHECK_FD reached it.
class RecordingOpener {
 public:
  RecordingOpener() {
    script_ = dir_ / "open.sh";
    out_ = dir_ / "out.txt";
    // The script writes to a .tmp file and renames it at the end, so a reader sees either no file
    // or the whole report.
    EXPECT_TRUE(engine::FileUtils::writeFileAtomic(
        script_, "#!/bin/sh\nout='" + out_ + ".tmp'\nprintf '%s\\n' \"$#\" > \"$out\"\n"
                 "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out\"; done\n"
                 "if [ -e /proc/$$/fd/$CHECK_FD ]; then echo inherited >> \"$out\"; else echo closed >> \"$out\"; fi\n"
                 "mv \"$out\" '" + out_ + "'\n"));
    ::chmod(script_.c_str(), 0700);
  }
  const std::string& script() const { return script_; }
  // What the script wrote, once it has (bounded wait).
  std::optional<std::string> output() const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto text = engine::FileUtils::readFile(out_)) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }
  bool ran() const { return engine::FileUtils::isFile(out_); }

 private:
  engine::testing::TempDir dir_;
  std::string script_, out_;
};

// reap does not block, so it is repeated until no child is left; false after ten seconds.
bool reapAll(XdgUrlOpener& opener) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (opener.reap() != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(UrlOpener, HttpsAddressArrivesAsExactlyOneArgumentAndNothingElseIsInherited) {
  RecordingOpener recorder;
  int leaked = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC on purpose
  // Descriptors 0 to 2 are open in the child in any case, so only a number from 3 up can show that
  // the rest are closed.
  ASSERT_GE(leaked, 3);
  ::setenv("CHECK_FD", std::to_string(leaked).c_str(), 1);
  XdgUrlOpener opener(recorder.script());
  engine::log::Capture log;
  // The "&", ";", quotes and "$(id)" would be split or run by a shell; arriving unchanged shows
  // that none was involved.
  const std::string url = "https://example.com/pay?order=1&x='a';$(id)";
  ASSERT_TRUE(opener.open(url));
  auto out = recorder.output();
  ::close(leaked);
  ::unsetenv("CHECK_FD");
  ASSERT_TRUE(out);
  // One argument, the address as given, and the extra descriptor closed.
  EXPECT_EQ(*out, "1\n[" + url + "]\nclosed\n");
  EXPECT_TRUE(log.contains("https example.com"));
  // The query may be private, so no log line may hold a part of it.
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("order"), std::string::npos) << line;

  // Reaped without blocking: the child is gone, not a zombie.
  ASSERT_EQ(opener.running().size(), 1u);
  // Taken before reaping, since the opener forgets the pid afterwards.
  pid_t child = opener.running().front();
  ASSERT_TRUE(reapAll(opener));
  // Signal 0 only asks whether the process exists. A zombie would still count as existing, so
  // ESRCH shows that it was collected.
  EXPECT_EQ(::kill(child, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(UrlOpener, RefusedAddressesStartNothing) {
  RecordingOpener recorder;
  XdgUrlOpener opener(recorder.script());
  for (std::string url : {"file:///etc/passwd", "javascript:alert(1)", "http://", "http:///path", "https://@/x",
                          "https://exa mple.com", "https://example.com/a\nb", "https://example.com/\t", "-x",
                          "--help", "", "ftp://example.com", "HTTPS:example.com", "https://[]/", "https://a.com\x7f"}) {
    EXPECT_FALSE(isOpenableUrl(url)) << url;
    EXPECT_FALSE(opener.open(url)) << url;
  }
  EXPECT_TRUE(opener.running().empty());
  // No child process exists at all, so none can still run the script.
  siginfo_t info{};
  // With WNOWAIT nothing is collected by asking. ECHILD means that this process has no children,
  // which also requires earlier tests to have reaped theirs.
  EXPECT_EQ(::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_FALSE(recorder.ran());
}

TEST(UrlOpener, AcceptedForms) {
  for (std::string url : {"http://a", "https://example.com", "https://u@example.com:8443/p?q#f", "http://[::1]:80/",
                          "https://例子.cn/路径"})
    EXPECT_TRUE(isOpenableUrl(url)) << url;
  // User, password, port, path and query are all left out.
  EXPECT_EQ(describeUrl("https://u:pw@example.com:8443/p?secret"), "https example.com");
}

TEST(UrlOpener, MissingProgramIsAFailure) {
  XdgUrlOpener opener("/nonexistent/xdg-open");
  // The spawn call reports the missing file, so no pid is stored and nothing is left to reap.
  EXPECT_FALSE(opener.open("https://example.com"));
  EXPECT_TRUE(opener.running().empty());
}

TEST(FakeUrlOpener, RecordsWhatItWouldOpen) {
  FakeUrlOpener fake;
  EXPECT_TRUE(fake.open("https://example.com"));
  EXPECT_FALSE(fake.open("file:///x"));
  EXPECT_EQ(fake.opened, std::vector<std::string>{"https://example.com"});
}

}  // namespace
}  // namespace native
