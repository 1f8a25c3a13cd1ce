#include "engine/base/Log.h"

#include <gtest/gtest.h>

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
