#pragma once
// Frames on a manual clock with the loopback web client polled in between,
// for tests that drive an update run against HttpDevServer.
#include <chrono>
#include <functional>

#include "engine/base/Clock.h"
#include "engine/network/HttpClient.h"

namespace devserver::testing {

// Until done() holds; false after 20 s of real time.
inline bool runFramesUntil(engine::ManualClock& clock, engine::HttpClient& http, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    clock.advance(1.0 / 60);
    http.wait(std::chrono::milliseconds(2));
    http.poll();
  }
  return done();
}

}  // namespace devserver::testing
