/*
 * Posts network events through a dispatcher and checks which of them reach the helper's callback,
 * using the recorded calls and the captured log. A test records no calls until it runs listen(),
 * which lets one test look at a loss that nobody is listening for. The last test feeds the same
 * dispatcher from the desktop watcher, with a fake probe and a scheduler stepped by hand.
 */
#include "app/hall/base/network/ConnectionUtil.h"

#include <gtest/gtest.h>

#include "app/hall/base/network/DesktopNetworkWatcher.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

using Calls = std::vector<std::string>;

class ConnectionUtilTest : public ::testing::Test {
 protected:
  void post(std::string_view event) { events.dispatchCustom(event); }
  void listen() {
    util.setCallback([this](std::string_view e) { calls.emplace_back(e); });
  }

  engine::log::Capture log;
  engine::EventDispatcher events;
  // Built on events, so it must stay declared after it: members are constructed in this order and
  // destroyed in reverse.
  ConnectionUtil util{events};
  Calls calls;
};

TEST_F(ConnectionUtilTest, ReportsEachChangeOnceAndIgnoresRepeats) {
  listen();
  post(ConnectionUtil::NETWORK_DISCONNECTED_EVENT);
  post(ConnectionUtil::NETWORK_DISCONNECTED_EVENT);
  post(ConnectionUtil::NETWORK_CONNECTED_EVENT);
  post(ConnectionUtil::NETWORK_CONNECTED_EVENT);
  EXPECT_EQ(calls, (Calls{"NETWORK_DISCONNECTED_EVENT", "NETWORK_CONNECTED_EVENT"}));
  EXPECT_EQ(log.count("ConnectionUtil:onDisconnected()"), 1u);
  EXPECT_EQ(log.count("ConnectionUtil:onConnected()"), 1u);
}

TEST_F(ConnectionUtilTest, NetworkBackAtStartCallsNothing) {
  listen();
  post(ConnectionUtil::NETWORK_CONNECTED_EVENT);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(log.contains("ConnectionUtil:onConnected()"));
}

TEST_F(ConnectionUtilTest, LossWithoutCallbackLeavesTheStateConnected) {
  // With no callback set, this loss leaves the state alone, so the same event after listen() still
  // counts as a change.
  post(ConnectionUtil::NETWORK_DISCONNECTED_EVENT);
  EXPECT_TRUE(util.isConnected());
  listen();
  post(ConnectionUtil::NETWORK_DISCONNECTED_EVENT);
  EXPECT_EQ(calls, (Calls{"NETWORK_DISCONNECTED_EVENT"}));
}

TEST_F(ConnectionUtilTest, SecondInitInstallsNoSecondListener) {
  util.init();
  listen();
  post(ConnectionUtil::NETWORK_DISCONNECTED_EVENT);
  EXPECT_EQ(calls.size(), 1u);
  // The call count alone could not show a second listener, since a repeated loss is not reported
  // again.
  EXPECT_EQ(events.listenerCount(), 2u);
}

TEST_F(ConnectionUtilTest, DesktopWatcherPostsOnlyChanges) {
  engine::Scheduler scheduler;
  bool up = true;
  DesktopNetworkWatcher watcher(scheduler, events, [&] { return up; });
  listen();
  // The four checks see up, down, down, up. The watcher starts out believing up, so the second and
  // fourth post.
  scheduler.update(DesktopNetworkWatcher::kInterval);
  up = false;
  scheduler.update(DesktopNetworkWatcher::kInterval);
  scheduler.update(DesktopNetworkWatcher::kInterval);
  up = true;
  scheduler.update(DesktopNetworkWatcher::kInterval);
  EXPECT_EQ(calls, (Calls{"NETWORK_DISCONNECTED_EVENT", "NETWORK_CONNECTED_EVENT"}));
  EXPECT_EQ(log.count("ConnectionUtil:on"), 0u);
}

}  // namespace
}  // namespace hall
