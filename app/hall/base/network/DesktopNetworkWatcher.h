#pragma once
// The desktop build's stand-in for the phone's reachability notices: it
// checks every few seconds whether the machine has a network interface up
// (other than loopback) and posts "NETWORK_CONNECTED_EVENT" or
// "NETWORK_DISCONNECTED_EVENT" on the engine's dispatcher when that
// changes. The probe is injectable for tests.
#include <functional>

#include "engine/base/Scheduler.h"
#include "engine/event/EventDispatcher.h"

namespace hall {

class DesktopNetworkWatcher {
 public:
  using Probe = std::function<bool()>;
  static constexpr double kInterval = 2.0;

  DesktopNetworkWatcher(engine::Scheduler& scheduler, engine::EventDispatcher& events, Probe probe = hasInterfaceUp);
  ~DesktopNetworkWatcher();
  DesktopNetworkWatcher(const DesktopNetworkWatcher&) = delete;
  DesktopNetworkWatcher& operator=(const DesktopNetworkWatcher&) = delete;

  // Whether an interface other than loopback is up and has an address.
  static bool hasInterfaceUp();

 private:
  void check();

  engine::Scheduler& scheduler_;
  engine::EventDispatcher& events_;
  Probe probe_;
  bool up_ = true;  // the state the program starts believing
  engine::TimerHandle timer_;
};

}  // namespace hall
