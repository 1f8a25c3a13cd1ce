/*
 * Samples a probe on a repeating timer and posts an event when the answer differs from the last
 * one. The default probe walks the system's interface list. The timer's callback holds this
 * object, so the destructor cancels it, and the scheduler and dispatcher must outlive the watcher.
 */
#include "app/hall/base/network/DesktopNetworkWatcher.h"

#include <ifaddrs.h>
#include <net/if.h>

#include "app/hall/base/network/ConnectionUtil.h"

namespace hall {

DesktopNetworkWatcher::DesktopNetworkWatcher(engine::Scheduler& scheduler, engine::EventDispatcher& events,
                                             Probe probe)
    : scheduler_(scheduler), events_(events), probe_(std::move(probe)) {
  timer_ = scheduler_.schedule([this](float) { check(); }, kInterval);
}

DesktopNetworkWatcher::~DesktopNetworkWatcher() { scheduler_.unschedule(timer_); }

void DesktopNetworkWatcher::check() {
  bool up = probe_();
  if (up == up_) return;
  up_ = up;
  events_.dispatchCustom(up ? ConnectionUtil::NETWORK_CONNECTED_EVENT : ConnectionUtil::NETWORK_DISCONNECTED_EVENT);
}

bool DesktopNetworkWatcher::hasInterfaceUp() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return true;  // unknown: do not claim a loss
  bool up = false;
  for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
    // An interface can be listed without an address, and the family is read through that pointer
    // below.
    if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK)) continue;
    int family = i->ifa_addr->sa_family;
    up = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING) && (family == AF_INET || family == AF_INET6);
  }
  ::freeifaddrs(list);
  return up;
}

}  // namespace hall
