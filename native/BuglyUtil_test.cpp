/*
 * Checks the logging calls in this process and the crash report in forked children. Each child
 * starts the reporter, raises one signal and must die of it; the parent then reads the file they
 * all appended to.
 */
#include "native/BuglyUtil.h"

#include <gtest/gtest.h>

#include <csignal>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

namespace native {
namespace {

TEST(BuglyUtil, CallsOnlyLogWithTheApplicationIdMasked) {
  engine::testing::TempDir dir;
  BuglyUtil bugly(dir.path());
  engine::log::Capture log;
  bugly.setAppChannel("1020001001");
  bugly.reportException("bad index", "trace line 1\ntrace line 2");
  EXPECT_TRUE(log.contains("BuglyUtil:setAppChannel\t1020001001"));
  EXPECT_TRUE(log.contains("BuglyUtil:reportException\tbad index"));
  // Ten characters give two shown and eight asterisks.
  EXPECT_EQ(BuglyUtil::maskId(std::string("3000000bbb")), "30********");
  EXPECT_EQ(BuglyUtil::maskId(std::nullopt), "nil");
}

// Handlers are installed only in the children, so the test process keeps its own signal
// dispositions.
TEST(BuglyUtilDeathTest, FatalSignalWritesALocalReportAndStillEndsTheProcess) {
  // The child is a fork of this process, so it writes into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  engine::testing::TempDir dir;
  const std::string report = dir.path() + std::string(BuglyUtil::kReportFile);
  for (int sig : {SIGSEGV, SIGABRT, SIGFPE}) {
    EXPECT_EXIT(
        {
          engine::log::setConsoleEnabled(false);
          BuglyUtil bugly(dir.path());
          bugly.initBugly(std::string("3000000bbb"));
          bugly.setAppChannel("1020001001");
          std::raise(sig);
        },
        ::testing::KilledBySignal(sig), "");
  }
  auto text = engine::FileUtils::readFile(report);
  ASSERT_TRUE(text) << report;
  // One file must hold all three reports, which fails if the handler truncates instead of
  // appending. The numbers are the Linux signal numbers.
  EXPECT_NE(text->find("signal: 11 SIGSEGV\nchannel: 1020001001\nbacktrace:\n"), std::string::npos) << *text;
  EXPECT_NE(text->find("signal: 6 SIGABRT"), std::string::npos);
  EXPECT_NE(text->find("signal: 8 SIGFPE"), std::string::npos);
  // The application id must not reach the report.
  EXPECT_EQ(text->find("3000000bbb"), std::string::npos);
}

}  // namespace
}  // namespace native
