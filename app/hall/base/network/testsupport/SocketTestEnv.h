#pragma once
// A network environment for socket tests: a scheduler moved by hand in
// steps of the poll tick, a scripted resolver that answers 127.0.0.1, a
// fixed random pick and a recorded crash reporter.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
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

  // One poll tick of scheduler time.
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) scheduler.update(env.timings.tick);
  }
  // Ticks until done() holds, letting the kernel move bytes between ticks;
  // false after maxTicks.
  bool pumpUntil(const std::function<bool()>& done, int maxTicks = 200) {
    for (int i = 0; i < maxTicks; ++i) {
      if (done()) return true;
      tick();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  // Real time for bytes written by a peer to reach this side's kernel.
  static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }
};

}  // namespace hall::testing
