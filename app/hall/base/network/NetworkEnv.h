#pragma once
// What every client socket shares: the scheduler that polls it, the
// resolver, the random pick among resolved addresses, the crash reporter and
// the login host's fallback addresses. Built once by whoever owns the
// connections and outliving them; tests fill it with a manual scheduler, a
// scripted resolver and a fixed pick.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Scheduler.h"
#include "engine/network/Resolver.h"

namespace hall {

struct SocketTimings {
  double tick = 0.1;               // receive poll and connect check
  double connectFailTimeout = 3;   // a connect not made by then fails
  double reconnectDelay = 5;       // automatic reconnect after a lost connection
};

struct NetworkEnv {
  engine::Scheduler& scheduler;
  engine::Resolver& resolver;
  // A whole number from 1 to 100.
  std::function<int()> random = defaultRandom();
  // Handled-exception report to the crash reporter (title, text).
  std::function<void(std::string_view title, std::string_view text)> reportException = logReport;
  // The device's public IP address, "" while unknown: getPhoneIP of the
  // device information, once the application has one.
  std::function<std::string()> getPhoneIP = [] { return std::string(); };
  // The configured login host, and the addresses used when it cannot be
  // looked up.
  std::string loginHost;
  std::vector<std::string> loginFallbackAddresses;
  SocketTimings timings;

  static std::function<int()> defaultRandom();
  // Writes the report to the log; the desktop build has no crash reporter.
  static void logReport(std::string_view title, std::string_view text);
};

}  // namespace hall
