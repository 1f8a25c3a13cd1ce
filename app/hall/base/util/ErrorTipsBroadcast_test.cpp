/*
 * These tests send tips over a real MsgEvent and check which ids the listeners hear and what
 * becomes of the close callback. A callback is available through takeCallback() just while its own
 * broadcast is being delivered. The cases cover a listener that takes it, one that leaves it, and
 * one that sends a second tip before taking its own.
 */
#include "app/hall/base/util/ErrorTipsBroadcast.h"

#include <gtest/gtest.h>

#include "app/hall/base/toolkit/ToolKit.h"

namespace hall {
namespace {

// Plays the hall scene: hears the tip and keeps the alert's callback.
struct TipScreen {
  // The listener captures this and tips by address, so the screen must stay where it was built and
  // tips must outlive the deliveries.
  TipScreen(MsgEvent& bus, ErrorTipsBroadcast& tips, bool takes = true) {
    bus.addMsgCallBack(owner, MSG_SHOW_ERROR_TIPS, [&tips, this, takes](std::string_view, const MsgArgs& args) {
      shown.push_back(args.at(0).asInt());
      if (takes) onClosed = tips.takeCallback();
    });
  }
  std::vector<std::int64_t> shown;
  std::function<void()> onClosed;
  MsgOwner owner;
};

TEST(ErrorTipsBroadcast, ChecksBroadcastTheirTipWithTheCallback) {
  MsgEvent bus;
  ErrorTipsBroadcast tips(bus);
  TipScreen screen(bus, tips);
  bool closed = false;
  EXPECT_FALSE(ToolKit::onEditIsPasswordOK("87654321", tips.action(), [&] { closed = true; }));
  EXPECT_EQ(screen.shown, (std::vector<std::int64_t>{1107}));
  ASSERT_TRUE(screen.onClosed);
  screen.onClosed();
  EXPECT_TRUE(closed);

  EXPECT_FALSE(ToolKit::isPhoneNumber("1380000000", tips.action()));
  EXPECT_EQ(screen.shown.back(), 228);
  // The second delivery overwrote the callback kept from the first with the empty one it took.
  EXPECT_FALSE(screen.onClosed);  // the phone check passes no callback
}

TEST(ErrorTipsBroadcast, AnUntakenCallbackGoesWithItsBroadcast) {
  MsgEvent bus;
  ErrorTipsBroadcast tips(bus);
  TipScreen silent(bus, tips, false);
  int calls = 0;
  tips.send(1104, [&] { ++calls; });
  EXPECT_EQ(silent.shown, (std::vector<std::int64_t>{1104}));
  // send() has already put back the earlier pending callback, which was empty, so nothing is left
  // to take.
  EXPECT_FALSE(tips.takeCallback());
  EXPECT_EQ(calls, 0);
}

TEST(ErrorTipsBroadcast, ATipSentByAListenerKeepsTheOuterCallback) {
  MsgEvent bus;
  ErrorTipsBroadcast tips(bus);
  std::vector<std::string> log;
  MsgOwner owner;
  bus.addMsgCallBack(owner, MSG_SHOW_ERROR_TIPS, [&](std::string_view, const MsgArgs& args) {
    // Tip 1 makes the listener send tip 2, which re-enters it. The nested call takes and runs
    // "inner"; when that send returns, the callback of tip 1 is pending again and "outer" runs
    // second.
    if (args.at(0).asInt() == 1) tips.send(2, [&] { log.push_back("inner"); });
    if (auto cb = tips.takeCallback()) cb();
  });
  tips.send(1, [&] { log.push_back("outer"); });
  EXPECT_EQ(log, (std::vector<std::string>{"inner", "outer"}));
}

}  // namespace
}  // namespace hall
