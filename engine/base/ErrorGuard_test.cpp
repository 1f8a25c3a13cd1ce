/*
 * Checks that guarded() swallows an exception and reports it, first through the default log output
 * and then through an installed handler.
 */
#include "engine/base/ErrorGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/base/Log.h"

TEST(ErrorGuard, DefaultHandlerPrintsBetweenDashesAndTheLoopGoesOn) {
  engine::log::Capture cap;
  bool after = false;
  EXPECT_FALSE(engine::guarded("schedule", [] { throw std::runtime_error("boom"); }));
  EXPECT_TRUE(engine::guarded("schedule", [&] { after = true; }));
  EXPECT_TRUE(after);
  // Two rows of dashes, the error line and a backtrace make four; the assert also protects the
  // indexing below.
  ASSERT_GE(cap.lines().size(), 4u);
  EXPECT_EQ(cap.lines().front(), std::string(40, '-'));
  EXPECT_EQ(cap.lines()[1], "ERROR: [schedule] boom\n");
  EXPECT_EQ(cap.lines().back(), std::string(40, '-'));
}

TEST(ErrorGuard, InstalledHandlerReceivesLabelAndMessage) {
  std::string seen;
  engine::setErrorHandler([&](std::string_view l, std::string_view m) { seen = std::string(l) + "|" + std::string(m); });
  engine::guarded("touch", [] { throw std::logic_error("bad"); });
  // The slot outlives this test and the lambda refers to a local string, so it must be emptied
  // before returning.
  engine::setErrorHandler({});
  EXPECT_EQ(seen, "touch|bad");
}
