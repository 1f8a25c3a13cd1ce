/*
 * Runs the guard on a hand-moved clock and a private bus, so time-outs and connection events
 * happen exactly when a test says.
 */
#include "app/hall/login/view/VerifyAnswerGuard.h"

#include <gtest/gtest.h>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/network/SocketTCP.h"
#include "engine/base/Clock.h"
#include "engine/scene/Director.h"

namespace hall {
namespace {

// The order of the members matters: the director needs the clock, and the guard needs the
// director's scheduler and the bus.
struct Guarded : ::testing::Test {
  engine::ManualClock clock;
  engine::Director director{clock};
  MsgEvent bus;
  VerifyAnswerGuard guard{director.scheduler(), bus};
  void closed(std::string_view connection, std::string_view event) {
    bus.sendMsg(MSG_SOCKET_CONNECTION_EVENT, std::string(connection), std::string(event));
  }
};

TEST_F(Guarded, AnAnswerInFlightClearsByAnswerTimeOrALostLoginConnection) {
  guard.sent();
  EXPECT_TRUE(guard.inFlight());
  guard.clear();
  EXPECT_FALSE(guard.inFlight());

  guard.sent();
  clock.advance(9.9);
  EXPECT_TRUE(guard.inFlight());
  // 9.9 s and 0.2 s make 10.1 s, just past the limit.
  clock.advance(0.2);
  EXPECT_FALSE(guard.inFlight());

  guard.sent();
  closed("LOBBY_SERVER", SocketTCP::EVENT_CLOSED);
  closed("LOGIN_SERVER", SocketTCP::EVENT_CONNECTED);
  EXPECT_TRUE(guard.inFlight()) << "only the login connection's loss clears it";
  closed("LOGIN_SERVER", SocketTCP::EVENT_CLOSED);
  EXPECT_FALSE(guard.inFlight());
}

TEST_F(Guarded, ASecondSendRestartsTheTenSeconds) {
  guard.sent();
  clock.advance(6);
  guard.sent();
  // Now 12 s after the first send but 6 s after the second, which is the one that counts; 4.1 s
  // more make 10.1 s.
  clock.advance(6);
  EXPECT_TRUE(guard.inFlight());
  clock.advance(4.1);
  EXPECT_FALSE(guard.inFlight());
}

}  // namespace
}  // namespace hall
