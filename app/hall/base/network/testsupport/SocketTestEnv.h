#pragma once
// A network environment for socket tests: a scheduler moved by hand in
// steps of the poll tick, a scripted resolver that answers 127.0.0.1, a
// fixed random pick and a recorded crash reporter.
#include <functional>
#include <string>
#include <vector>

#include "app/hall/base/network/NetworkEnv.h"
#include "engine/base/Scheduler.h"
#include "engine/testsupport/FakeResolver.h"

namespace hall::testing {

struct SocketTestEnv {
  engine::Scheduler scheduler;
  engine::testing::FakeResolver resolver;
  std::vector<std::string> reports;  // "title|text"
  int pick = 1;
  NetworkEnv env{scheduler, resolver};

  SocketTestEnv() {
    resolver.answerAddresses({{engine::AddressFamily::IPv4, "127.0.0.1"}});
    env.random = [this] { return pick; };
    env.reportException = [this](std::string_view title, std::string_view text) {
      reports.push_back(std::string(title) + "|" + std::string(text));
    };
  }

  // What pumpUntil waits for between ticks: that the other side has done
  // what it was given (a test server's DevServer::settler()). None: the
  // test thread is the peer itself and waits for its bytes to be taken
  // (TcpPeer::delivered) before it pumps.
  std::function<void()> settle;

  // One poll tick of scheduler time.
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) scheduler.update(env.timings.tick);
  }
  // Ticks until done() holds; false after maxTicks of scheduler time.
  bool pumpUntil(const std::function<bool()>& done, int maxTicks = 200) {
    for (int i = 0; i < maxTicks; ++i) {
      if (done()) return true;
      tick();
      if (done()) return true;
      if (settle) settle();
    }
    return done();
  }
};

}  // namespace hall::testing
