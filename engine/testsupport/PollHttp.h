#pragma once
// Polls an HttpClient as the frame loop does until done() holds; the
// wall-clock bound only keeps a broken client from hanging the run.
#include <chrono>
#include <functional>

#include "engine/network/HttpClient.h"

namespace engine::testing {

inline bool pollUntil(HttpClient& client, const std::function<bool()>& done) {
  using namespace std::chrono_literals;
  auto deadline = std::chrono::steady_clock::now() + 15s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    client.wait(5ms);
    client.poll();
  }
  return true;
}

}  // namespace engine::testing
