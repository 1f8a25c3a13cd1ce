/*
 * Tests the log through its public calls: joining of items, order of sinks, writes from several
 * threads, and a sink that changes the sink list while it is being called. The sinks refer to
 * local variables, so each has to be removed before its test ends.
 */
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <thread>

namespace lg = engine::log;

TEST(Log, PrintJoinsItemsAndReachesEverySinkInOrder) {
  std::vector<std::string> order;
  int a = lg::addSink([&](lg::Level, std::string_view l) { order.push_back("a:" + std::string(l)); });
  int b = lg::addSink([&](lg::Level, std::string_view l) { order.push_back("b:" + std::string(l)); });
  lg::print("read the cmd id: ", 11061);
  lg::removeSink(a);
  lg::print("x");
  lg::removeSink(b);
  EXPECT_EQ(order, (std::vector<std::string>{"a:read the cmd id: \t11061", "b:read the cmd id: \t11061", "b:x"}));
}

// Test servers log from their own threads while the test thread logs and
// adds and removes captures; every line must land and no sink may run after
// its removal returned.
TEST(Log, LinesFromManyThreadsAllLandWhileSinksComeAndGo) {
  // Keeps the 8,200 lines of this test off stdout.
  lg::setConsoleEnabled(false);
  constexpr int kThreads = 4;
  constexpr int kLines = 2000;
  lg::Capture all;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) lg::print("writer", t, i);
    });
  for (int i = 0; i < 200; ++i) {
    lg::Capture brief;
    lg::print("main", i);
    // Sinks run before print() returns, so the line is already there.
    EXPECT_GE(brief.count("main"), 1u);
  }
  // The total is final only once every writer has ended.
  for (auto& w : writers) w.join();
  lg::setConsoleEnabled(true);
  EXPECT_EQ(all.count("writer"), std::size_t(kThreads * kLines));
  EXPECT_EQ(all.count("main"), 200u);
}

TEST(Log, ASinkMayLogAndRemoveItself) {
  lg::Capture cap;
  // Captured by reference, because addSink returns the id only after the lambda is made.
  int id = 0;
  id = lg::addSink([&](lg::Level, std::string_view l) {
    if (l == "first") {
      lg::removeSink(id);
      lg::print("from the sink");
    }
  });
  lg::print("first");
  lg::print("second");
  // cap was added first, so it receives "first" before the other sink logs its own line.
  EXPECT_EQ(cap.lines(), (std::vector<std::string>{"first", "from the sink", "second"}));
}
